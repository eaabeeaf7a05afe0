// The Windows backend: the COM ports that the system's device names list
// (COM1 to COM256), and whether PORT is one of them. Nothing is opened.
#include "platform.h"

#include <windows.h>

#include <cwctype>

namespace {

constexpr int kLastComPort = 256;
// The prefix that panelflash puts before a port name.
constexpr char kDevicePrefix[] = "\\\\.\\";
// Room for the targets QueryDosDeviceW writes for one name.
constexpr DWORD kTargetChars = 1024;

bool sameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t index = 0; index < a.size(); ++index) {
        if (std::towupper(static_cast<unsigned char>(a[index])) !=
            std::towupper(static_cast<unsigned char>(b[index]))) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string platformDevicePath(const std::string& port) {
    const std::string prefix = kDevicePrefix;
    return port.compare(0, prefix.size(), prefix) == 0 ? port.substr(prefix.size()) : port;
}

PortFacts platformGatherFacts(const std::string& port, const std::string&) {
    PortFacts facts;
    facts.given = port;
    facts.path = platformDevicePath(port);
    wchar_t target[kTargetChars];
    for (int number = 1; number <= kLastComPort; ++number) {
        std::string name = "COM" + std::to_string(number);
        std::wstring wide(name.begin(), name.end());
        if (QueryDosDeviceW(wide.c_str(), target, kTargetChars) == 0) {
            continue;
        }
        facts.presentPorts.push_back(PresentPort{name, {}});
        if (sameName(name, facts.path)) {
            facts.exists = true;
            facts.isDevice = true;
            facts.kind = DeviceKind::comPort;
            facts.path = name;
        }
    }
    return facts;
}
