#include "posix_sysfs.h"

#include "device_tables.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>

namespace {

// The UART type sysfs gives a ttyS* where no UART answered.
constexpr char kNoUart[] = "0";
// The udev property that keeps ModemManager off a device.
constexpr char kIgnoreProperty[] = "E:ID_MM_DEVICE_IGNORE=1";

// Empty when the path does not exist; callers take empty as "no record".
std::string resolved(const std::string& path) {
    char buffer[PATH_MAX];
    return realpath(path.c_str(), buffer) != nullptr ? std::string(buffer) : std::string();
}

// With no slash, rfind gives npos and npos + 1 wraps to 0, so the whole string comes back.
std::string lastName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

std::string parentOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The first line of a small attribute file; empty when it cannot be read.
std::string firstLine(const std::string& path) {
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line;
}

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The USB device the interface hangs from: the nearest directory above with
// a vendor id, no higher than the root's sys directory.
void readUsbIds(const std::string& sysDirectory, const std::string& device, SysfsDevice& facts) {
    // The walk ends on leaving or reaching the resolved sys directory. In the test tree, from
    // .../usb1/1-1/1-1:1.0/ttyUSB0 it tries ttyUSB0, then 1-1:1.0, then finds 1-1/idVendor.
    for (std::string directory = device; startsWith(directory, sysDirectory) && directory != sysDirectory;
         directory = parentOf(directory)) {
        std::string vendor = firstLine(directory + "/idVendor");
        if (!vendor.empty()) {
            facts.usbVendor = vendor;
            facts.usbProduct = firstLine(directory + "/idProduct");
            return;
        }
    }
}

std::optional<bool> readModemManagerIgnore(const std::string& root, unsigned major, unsigned minor) {
    std::ifstream record(root + "/run/udev/data/c" + std::to_string(major) + ":" + std::to_string(minor));
    // No record file gives unset; a record without the exact ignore line gives false.
    if (!record) {
        return std::nullopt;
    }
    for (std::string line; std::getline(record, line);) {
        if (line == kIgnoreProperty) {
            return true;
        }
    }
    return false;
}

}  // namespace

SysfsDevice readSysfsDevice(const std::string& root, unsigned major, unsigned minor) {
    SysfsDevice facts;
    facts.modemManagerIgnores = readModemManagerIgnore(root, major, minor);
    std::string sysDirectory = resolved(root + "/sys");
    std::string ttyDirectory = resolved(root + "/sys/dev/char/" + std::to_string(major) + ":" + std::to_string(minor));
    // Without both paths resolved, known stays false and only the udev answer is returned.
    if (sysDirectory.empty() || ttyDirectory.empty()) {
        return facts;
    }
    facts.known = true;
    std::string device = resolved(ttyDirectory + "/device");
    std::string driverDirectory = device.empty() ? std::string() : resolved(device + "/driver");
    // .../bus/BUS/drivers/DRIVER; past the serial core's devices to the
    // UART's own driver.
    std::string bus = lastName(parentOf(parentOf(driverDirectory)));
    // In the test tree, the port's serial-base driver leads up to the controller's, also
    // serial-base, and then to pnp's driver serial. A driver link that does not resolve empties
    // driverDirectory and ends the loop.
    for (std::string above = device; !driverDirectory.empty() && isSerialCoreBus(bus);) {
        above = parentOf(above);
        driverDirectory = resolved(above + "/driver");
        bus = lastName(parentOf(parentOf(driverDirectory)));
    }
    if (driverDirectory.empty()) {
        return facts;
    }
    facts.driver = lastName(driverDirectory);
    facts.kind = kindOfDriver(facts.driver, bus);
    readUsbIds(sysDirectory, device, facts);
    if (driverHasLatencyTimer(facts.driver)) {
        std::string timer = firstLine(device + "/latency_timer");
        // Only all-digit values of at most five digits pass, so stoul can neither throw nor
        // overflow an unsigned.
        if (!timer.empty() && timer.find_first_not_of("0123456789") == std::string::npos && timer.size() < 6) {
            facts.latencyTimerMs = static_cast<unsigned>(std::stoul(timer));
            // Named without the root, as the machine has it, so advice built from it works there.
            facts.latencyTimerPath = "/sys/class/tty/" + lastName(ttyDirectory) + "/device/latency_timer";
        }
    }
    return facts;
}

std::vector<std::string> presentSerialDevices(const std::string& root) {
    std::vector<std::string> names;
    const std::string classDirectory = root + "/sys/class/tty";
    DIR* directory = opendir(classDirectory.c_str());
    if (directory == nullptr) {
        return names;
    }
    while (dirent* entry = readdir(directory)) {
        std::string name = entry->d_name;
        bool usb = startsWith(name, "ttyACM") || startsWith(name, "ttyUSB");
        // A ttyS entry is kept only when its type reads other than "0"; an unreadable type gives
        // empty and drops it.
        std::string uartType = startsWith(name, "ttyS") ? firstLine(classDirectory + "/" + name + "/type") : "";
        bool uart = !uartType.empty() && uartType != kNoUart;
        if (usb || uart) {
            names.push_back(name);
        }
    }
    closedir(directory);
    // readdir order is unspecified; sorting fixes the order, e.g. ttyACM3 before ttyS1.
    std::sort(names.begin(), names.end());
    return names;
}
