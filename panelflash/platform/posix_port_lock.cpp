#include "platform/posix_port_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {

constexpr char kLockPrefix[] = "LCK..";
constexpr char kDevicePrefix[] = "/dev/";
// More than any lock's first line with its PID.
constexpr size_t kLockReadSize = 128;
// A lock that appears between our look and our link is looked at again,
// this many times.
constexpr int kLinkAttempts = 2;

bool isRunning(pid_t pid) { return kill(pid, 0) == 0 || errno == EPERM; }

// The path with its directories resolved and its last name kept.
std::string withDirectoriesResolved(const std::string& path) {
    size_t slash = path.rfind('/');
    char directory[PATH_MAX];
    if (slash == std::string::npos || realpath(path.substr(0, slash + 1).c_str(), directory) == nullptr) {
        return path;
    }
    std::string resolved = directory;
    return (resolved == "/" ? std::string() : resolved) + path.substr(slash);
}

bool sameDirectory(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

enum class Existing { none, live, stale };

// What stands at `path`: no lock, a lock of another running process, or one
// that anyone may remove (its holder gone, its text unreadable).
Existing lookAt(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return errno == ENOENT ? Existing::none : Existing::stale;
    }
    char buffer[kLockReadSize];
    ssize_t length = read(fd, buffer, sizeof buffer);
    close(fd);
    pid_t holder = portLockHolder(length > 0 ? std::string(buffer, static_cast<size_t>(length)) : std::string());
    return holder > 0 && holder != getpid() && isRunning(holder) ? Existing::live : Existing::stale;
}

bool writeAll(int fd, const std::string& text) {
    size_t written = 0;
    while (written < text.size()) {
        ssize_t taken = write(fd, text.data() + written, text.size() - written);
        if (taken < 0 && errno == EINTR) {
            continue;
        }
        if (taken <= 0) {
            return false;
        }
        written += static_cast<size_t>(taken);
    }
    return true;
}

// A complete lock file under a temporary name next to `path`; empty when the
// directory takes no file.
std::string writeTemporary(const std::string& path, const std::string& text) {
    std::string temporary = path + ".XXXXXX";
    int fd = mkstemp(&temporary[0]);
    if (fd < 0) {
        return std::string();
    }
    // Readable by every other serial program, whatever its user.
    bool written = fchmod(fd, 0644) == 0 && writeAll(fd, text);
    close(fd);
    if (!written) {
        unlink(temporary.c_str());
        return std::string();
    }
    return temporary;
}

enum class Placed { ours, busy, skipped };

// Links our complete lock to `path`: the link never replaces a lock that
// another process placed first, and no reader ever sees half of ours.
Placed placeLock(const std::string& path, const std::string& text) {
    for (int attempt = 0; attempt < kLinkAttempts; ++attempt) {
        Existing existing = lookAt(path);
        if (existing == Existing::live) {
            return Placed::busy;
        }
        if (existing == Existing::stale) {
            unlink(path.c_str());
        }
        std::string temporary = writeTemporary(path, text);
        if (temporary.empty()) {
            return Placed::skipped;
        }
        int linked = link(temporary.c_str(), path.c_str());
        int linkError = errno;
        unlink(temporary.c_str());
        if (linked == 0) {
            return Placed::ours;
        }
        if (linkError != EEXIST) {
            return Placed::skipped;
        }
    }
    return lookAt(path) == Existing::live ? Placed::busy : Placed::skipped;
}

}  // namespace

std::string portLockName(const std::string& devicePath) {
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

std::vector<std::string> portLockNames(const std::string& devicePath) {
    std::vector<std::string> names = {portLockName(withDirectoriesResolved(devicePath))};
    char device[PATH_MAX];
    if (realpath(devicePath.c_str(), device) != nullptr && portLockName(device) != names.front()) {
        names.push_back(portLockName(device));
    }
    return names;
}

const std::vector<std::string>& portLockDirectories() {
    static const std::vector<std::string> directories = {"/var/lock", "/run/lock"};
    return directories;
}

std::vector<std::string> distinctDirectories(const std::vector<std::string>& directories) {
    std::vector<std::string> distinct;
    std::vector<struct stat> seen;
    for (const std::string& directory : directories) {
        struct stat status {};
        if (stat(directory.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
            continue;
        }
        bool known = false;
        for (const struct stat& earlier : seen) {
            known = known || sameDirectory(earlier, status);
        }
        if (!known) {
            seen.push_back(status);
            distinct.push_back(directory);
        }
    }
    return distinct;
}

pid_t portLockHolder(const std::string& text) {
    size_t position = text.find_first_not_of(' ');
    if (position == std::string::npos) {
        return 0;
    }
    long long pid = 0;
    size_t digits = 0;
    for (; position < text.size() && text[position] >= '0' && text[position] <= '9'; ++position, ++digits) {
        pid = pid * 10 + (text[position] - '0');
        if (pid > INT_MAX) {
            return 0;
        }
    }
    bool lineEnds = position == text.size() || text[position] == '\n';
    return digits > 0 && lineEnds ? static_cast<pid_t>(pid) : 0;
}

std::string portLockText(pid_t pid, const std::string& appName, const std::string& hostName) {
    return std::to_string(pid) + "\n" + appName + "\n" + hostName + "\n";
}

PortLockOwner currentLockOwner() {
    PortLockOwner owner{getpid(), program_invocation_short_name, std::string()};
    char executable[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", executable, sizeof executable - 1);
    if (length > 0) {
        std::string path(executable, static_cast<size_t>(length));
        owner.appName = path.substr(path.rfind('/') + 1);
    }
    char host[HOST_NAME_MAX + 1] = {};
    if (gethostname(host, sizeof host - 1) == 0) {
        owner.hostName = host;
    }
    return owner;
}

bool takePortLocks(const std::vector<std::string>& directories, const std::vector<std::string>& names,
    const PortLockOwner& owner, std::vector<std::string>& taken) {
    std::string text = portLockText(owner.pid, owner.appName, owner.hostName);
    for (const std::string& directory : distinctDirectories(directories)) {
        for (size_t index = 0; index < names.size(); ++index) {
            bool repeated = false;
            for (size_t earlier = 0; earlier < index; ++earlier) {
                repeated = repeated || names[earlier] == names[index];
            }
            if (repeated) {
                continue;
            }
            std::string path = directory + "/" + names[index];
            Placed placed = placeLock(path, text);
            if (placed == Placed::busy) {
                dropPortLocks(taken);
                return false;
            }
            if (placed == Placed::ours) {
                taken.push_back(path);
            }
        }
    }
    return true;
}

void dropPortLocks(std::vector<std::string>& taken) {
    for (const std::string& path : taken) {
        unlink(path.c_str());
    }
    taken.clear();
}
