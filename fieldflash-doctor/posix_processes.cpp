#include "posix_processes.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace {

constexpr char kModemManager[] = "ModemManager";
// The pseudo-terminal multiplexer, whose descriptors are the far ends of
// pseudo-terminals, and the major of the terminals whose index is their
// minor.
constexpr unsigned kMultiplexerMajor = 5;
constexpr unsigned kMultiplexerMinor = 2;
constexpr unsigned kPseudoTerminalMajor = 136;
// How the kernel names a far end's terminal in the descriptor's details.
constexpr char kTerminalIndexField[] = "tty-index:";

// The device number as /proc/PID/stat writes a controlling terminal (tty_nr).
unsigned long long procTerminalNumber(dev_t device) {
    unsigned long long majorNumber = major(device);
    unsigned long long minorNumber = minor(device);
    return (minorNumber & 0xff) | (majorNumber << 8) | ((minorNumber & ~0xffULL) << 12);
}

// Whether the process leads a session whose controlling terminal is
// `terminal`: its session id is its own PID.
bool leadsSessionOn(const std::string& pid, unsigned long long terminal) {
    std::ifstream file("/proc/" + pid + "/stat");
    std::string record;
    std::getline(file, record);
    // After the name in parentheses (which may hold anything): state, parent,
    // group, session, terminal.
    size_t close = record.rfind(')');
    long session = 0;
    unsigned long long tty = 0;
    return close != std::string::npos &&
           std::sscanf(record.c_str() + close + 1, " %*c %*d %*d %ld %llu", &session, &tty) == 2 && tty == terminal &&
           std::to_string(session) == pid;
}

enum class Holding { no, yes, farEnd, unreadable };

// Whether the multiplexer descriptor `fd` of the process is the far end of
// the pseudo-terminal numbered `index`.
bool isFarEnd(const std::string& pid, const char* fd, unsigned index) {
    std::ifstream details("/proc/" + pid + "/fdinfo/" + fd);
    for (std::string field; details >> field;) {
        unsigned value = 0;
        if (field == kTerminalIndexField && details >> value) {
            return value == index;
        }
    }
    return false;
}

Holding holdsDevice(const std::string& pid, dev_t device) {
    const std::string directory = "/proc/" + pid + "/fd";
    DIR* descriptors = opendir(directory.c_str());
    if (descriptors == nullptr) {
        return errno == ENOENT ? Holding::no : Holding::unreadable;
    }
    Holding holding = Holding::no;
    const bool pseudoTerminal = major(device) == kPseudoTerminalMajor;
    while (dirent* entry = readdir(descriptors)) {
        struct stat status {};
        if (entry->d_name[0] == '.' || stat((directory + "/" + entry->d_name).c_str(), &status) != 0 ||
            !S_ISCHR(status.st_mode)) {
            continue;
        }
        if (status.st_rdev == device) {
            holding = Holding::yes;
            break;
        }
        if (pseudoTerminal && status.st_rdev == makedev(kMultiplexerMajor, kMultiplexerMinor) &&
            isFarEnd(pid, entry->d_name, minor(device))) {
            holding = Holding::farEnd;
        }
    }
    closedir(descriptors);
    return holding;
}

bool isPid(const char* name) {
    return name[0] >= '1' && name[0] <= '9' && std::strspn(name, "0123456789") == std::strlen(name);
}

}  // namespace

std::string processName(long pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(file, name);
    return name;
}

ProcessScan scanProcesses(dev_t device) {
    ProcessScan scan;
    DIR* processes = opendir("/proc");
    if (processes == nullptr) {
        return scan;
    }
    scan.readable = true;
    const std::string self = std::to_string(getpid());
    const unsigned long long terminal = procTerminalNumber(device);
    while (dirent* entry = readdir(processes)) {
        if (!isPid(entry->d_name) || self == entry->d_name) {
            continue;
        }
        const std::string pid = entry->d_name;
        const long number = std::stol(pid);
        std::string name = processName(number);
        if (name.empty()) {
            continue;  // ended meanwhile
        }
        scan.modemManagerRunning = scan.modemManagerRunning || name == kModemManager;
        if (!scan.sessionLeader && leadsSessionOn(pid, terminal)) {
            scan.sessionLeader = ProcessRef{number, name};
        }
        Holding holding = holdsDevice(pid, device);
        if (holding == Holding::yes) {
            scan.openers.push_back(ProcessRef{number, name});
        } else if (holding == Holding::farEnd && !scan.farEnd) {
            scan.farEnd = ProcessRef{number, name};
        }
        scan.partial = scan.partial || holding == Holding::unreadable;
    }
    closedir(processes);
    return scan;
}
