// The POSIX backend: the port's facts from the device node, the process
// table, the lock directories, sysfs and udev's database. The port itself is
// opened once, read-only, non-blocking and never as a controlling terminal,
// only to read its line settings, and closed at once; a port that a live
// lock announces is not opened at all, as other serial programs expect, and
// neither is a device of no serial kind.
#include "platform.h"

#include "device_tables.h"
#include "posix_locks.h"
#include "posix_processes.h"
#include "posix_sysfs.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr char kDeviceDirectory[] = "/dev/";
constexpr char kStableNameDirectory[] = "/dev/serial/by-id";

struct SpeedValue {
    speed_t code;
    unsigned long baud;
};

constexpr SpeedValue kSpeeds[] = {
    {B50, 50},
    {B75, 75},
    {B110, 110},
    {B134, 134},
    {B150, 150},
    {B200, 200},
    {B300, 300},
    {B600, 600},
    {B1200, 1200},
    {B1800, 1800},
    {B2400, 2400},
    {B4800, 4800},
    {B9600, 9600},
    {B19200, 19200},
    {B38400, 38400},
    {B57600, 57600},
    {B115200, 115200},
    {B230400, 230400},
    {B460800, 460800},
    {B500000, 500000},
    {B576000, 576000},
    {B921600, 921600},
    {B1000000, 1000000},
};

unsigned long baudOf(speed_t code) {
    for (const SpeedValue& speed : kSpeeds) {
        if (speed.code == code) {
            return speed.baud;
        }
    }
    return 0;
}

// The by-id names that lead to the device.
std::vector<std::string> stableNamesOf(dev_t device) {
    std::vector<std::string> names;
    DIR* directory = opendir(kStableNameDirectory);
    if (directory == nullptr) {
        return names;
    }
    while (dirent* entry = readdir(directory)) {
        std::string path = std::string(kStableNameDirectory) + "/" + entry->d_name;
        struct stat status {};
        if (entry->d_name[0] != '.' && stat(path.c_str(), &status) == 0 && S_ISCHR(status.st_mode) &&
            status.st_rdev == device) {
            names.push_back(path);
        }
    }
    closedir(directory);
    return names;
}

std::vector<PresentPort> presentPorts(const std::string& systemRoot) {
    std::vector<PresentPort> ports;
    for (const std::string& name : presentSerialDevices(systemRoot)) {
        PresentPort port{kDeviceDirectory + name, {}};
        struct stat status {};
        if (stat(port.path.c_str(), &status) == 0 && S_ISCHR(status.st_mode)) {
            port.stableNames = stableNamesOf(status.st_rdev);
        }
        ports.push_back(port);
    }
    return ports;
}

bool processHasGroup(gid_t group) {
    if (getegid() == group) {
        return true;
    }
    int count = getgroups(0, nullptr);
    std::vector<gid_t> groups(count > 0 ? static_cast<size_t>(count) : 0);
    count = getgroups(static_cast<int>(groups.size()), groups.data());
    for (int index = 0; index < count; ++index) {
        if (groups[static_cast<size_t>(index)] == group) {
            return true;
        }
    }
    return false;
}

// Who may use the device, from its group and the group database, for a user
// whose access was refused.
GroupFacts groupFacts(const struct stat& status) {
    GroupFacts facts;
    facts.groupCanReadWrite = (status.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
    facts.processHasGroup = processHasGroup(status.st_gid);
    const passwd* user = getpwuid(getuid());
    facts.userName = user != nullptr ? user->pw_name : std::to_string(getuid());
    bool primary = user != nullptr && user->pw_gid == status.st_gid;
    const group* entry = getgrgid(status.st_gid);
    facts.name = entry != nullptr ? entry->gr_name : std::to_string(status.st_gid);
    facts.userListed = primary;
    for (char** member = entry != nullptr ? entry->gr_mem : nullptr; member != nullptr && *member != nullptr;
         ++member) {
        facts.userListed = facts.userListed || facts.userName == *member;
    }
    return facts;
}

// Reads the line settings without changing anything; notes an open refused
// as busy (a terminal in exclusive mode).
void readLine(PortFacts& facts) {
    int fd = open(facts.path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        facts.exclusive = errno == EBUSY;
        return;
    }
    termios line{};
    if (tcgetattr(fd, &line) == 0) {
        facts.line = LineFacts{baudOf(cfgetospeed(&line)), (line.c_lflag & ICANON) == 0, (line.c_cflag & CRTSCTS) != 0,
            (line.c_iflag & (IXON | IXOFF)) != 0};
    }
    close(fd);
}

}  // namespace

std::string platformDevicePath(const std::string& port) {
    return !port.empty() && port[0] == '/' ? port : kDeviceDirectory + port;
}

PortFacts platformGatherFacts(const std::string& port, const std::string& systemRoot) {
    PortFacts facts;
    facts.given = port;
    facts.path = platformDevicePath(port);
    struct stat status {};
    if (stat(facts.path.c_str(), &status) != 0) {
        facts.presentPorts = presentPorts(systemRoot);
        return facts;
    }
    facts.exists = true;
    facts.isDevice = S_ISCHR(status.st_mode);
    if (!facts.isDevice) {
        return facts;
    }
    const unsigned majorNumber = major(status.st_rdev);
    const unsigned minorNumber = minor(status.st_rdev);
    SysfsDevice sysfs = readSysfsDevice(systemRoot, majorNumber, minorNumber);
    facts.kind = sysfs.kind != DeviceKind::unknown ? sysfs.kind : kindOfDeviceNumber(majorNumber, minorNumber);
    facts.driver = sysfs.driver;
    facts.usbVendor = sysfs.usbVendor;
    facts.usbProduct = sysfs.usbProduct;
    facts.latencyTimerMs = sysfs.latencyTimerMs;
    facts.latencyTimerPath = sysfs.latencyTimerPath;
    facts.modemManagerIgnores = sysfs.modemManagerIgnores;
    facts.stableNames = stableNamesOf(status.st_rdev);

    if (access(facts.path.c_str(), R_OK | W_OK) == 0) {
        facts.access = Access::granted;
    } else if (errno == EACCES || errno == EPERM) {
        facts.access = Access::refused;
        facts.group = groupFacts(status);
    }

    facts.locks = findPortLocks(facts.path);
    ProcessScan scan = scanProcesses(status.st_rdev);
    if (scan.readable) {
        facts.holdersChecked = true;
        facts.openers = scan.openers;
        facts.openersPartial = scan.partial;
        facts.controllingSession = scan.sessionLeader;
        facts.farEnd = scan.farEnd;
        facts.modemManagerRunning = scan.modemManagerRunning;
    }

    bool announced = false;
    for (const PortLock& lock : facts.locks) {
        announced = announced || lock.live;
    }
    // A device of no serial kind is not opened: opening some devices does
    // something (the pseudo-terminal multiplexer makes a new terminal).
    if (!announced && facts.access != Access::refused && facts.kind != DeviceKind::unknown) {
        readLine(facts);
    }
    return facts;
}
