#include "posix_locks.h"

#include "posix_processes.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

constexpr char kLockPrefix[] = "LCK..";
constexpr char kDevicePrefix[] = "/dev/";
// The directories serial programs use; often one is a link to the other.
constexpr const char* kLockDirectories[] = {"/var/lock", "/run/lock"};
// More than any lock's first line.
constexpr size_t kLockReadSize = 128;

bool isRunning(long pid) { return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM; }

std::string withDirectoriesResolved(const std::string& path) {
    size_t slash = path.rfind('/');
    char directory[PATH_MAX];
    if (slash == std::string::npos || realpath(path.substr(0, slash + 1).c_str(), directory) == nullptr) {
        return path;
    }
    std::string resolved = directory;
    return (resolved == "/" ? std::string() : resolved) + path.substr(slash);
}

bool readLock(const std::string& path, std::string& contents) {
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return false;
    }
    char buffer[kLockReadSize];
    ssize_t length = read(fd, buffer, sizeof buffer);
    close(fd);
    contents.assign(buffer, length > 0 ? static_cast<size_t>(length) : 0);
    return true;
}

}  // namespace

std::string lockFileName(const std::string& devicePath) {
    std::string name = devicePath;
    if (name.compare(0, sizeof kDevicePrefix - 1, kDevicePrefix) == 0) {
        name.erase(0, sizeof kDevicePrefix - 1);
    }
    for (char& character : name) {
        if (character == '/') {
            character = '_';
        }
    }
    return kLockPrefix + name;
}

long lockHolder(const std::string& contents) {
    size_t position = contents.find_first_not_of(' ');
    size_t end = position == std::string::npos ? position : contents.find_first_not_of("0123456789", position);
    if (position != std::string::npos && end != position) {
        bool lineEnds = end == std::string::npos || contents[end] == '\n';
        std::string digits = contents.substr(position, end == std::string::npos ? std::string::npos : end - position);
        if (!lineEnds || digits.size() > 10) {
            return 0;
        }
        long long pid = std::stoll(digits);
        return pid <= INT_MAX ? static_cast<long>(pid) : 0;
    }
    // The binary form: exactly the bytes of one int, as the holder wrote it.
    // PIDs stay below 2^22, so it always holds a zero byte, which no text
    // lock does.
    int binary = 0;
    if (contents.size() == sizeof binary && contents.find('\0') != std::string::npos) {
        std::memcpy(&binary, contents.data(), sizeof binary);
        return binary > 0 ? binary : 0;
    }
    return 0;
}

std::vector<PortLock> findPortLocks(const std::string& devicePath) {
    std::vector<std::string> names = {lockFileName(withDirectoriesResolved(devicePath))};
    char device[PATH_MAX];
    if (realpath(devicePath.c_str(), device) != nullptr && lockFileName(device) != names.front()) {
        names.push_back(lockFileName(device));
    }
    std::vector<PortLock> locks;
    std::vector<struct stat> seen;
    for (const char* directory : kLockDirectories) {
        struct stat status {};
        if (stat(directory, &status) != 0) {
            continue;
        }
        bool known = false;
        for (const struct stat& earlier : seen) {
            known = known || (earlier.st_dev == status.st_dev && earlier.st_ino == status.st_ino);
        }
        if (known) {
            continue;
        }
        seen.push_back(status);
        for (const std::string& name : names) {
            PortLock lock;
            lock.path = std::string(directory) + "/" + name;
            std::string contents;
            if (!readLock(lock.path, contents)) {
                continue;
            }
            lock.holderPid = lockHolder(contents);
            lock.live = lock.holderPid > 0 && isRunning(lock.holderPid);
            lock.holderName = lock.live ? processName(lock.holderPid) : std::string();
            locks.push_back(lock);
        }
    }
    return locks;
}
