/*
 * Finds the lock files that name a port by trying each lock name in each distinct lock directory.
 * A file is read without following a link and without blocking. Its holder counts as live when
 * that PID still exists, and the holder's name is read only for a live lock.
 */
#include "posix_locks.h"

#include "platform/posix_port_lock.h"
#include "posix_processes.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace {

// More than any lock's first line.
constexpr size_t kLockReadSize = 128;

// Signal 0 sends nothing. EPERM means the process exists but may not be signalled by this user, so
// it still counts as running.
bool isRunning(pid_t pid) { return kill(pid, 0) == 0 || errno == EPERM; }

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

std::vector<PortLock> findPortLocks(const std::string& devicePath) {
    std::vector<PortLock> locks;
    for (const std::string& directory : distinctDirectories(portLockDirectories())) {
        for (const std::string& name : portLockNames(devicePath)) {
            PortLock lock;
            lock.path = directory + "/" + name;
            std::string contents;
            if (!readLock(lock.path, contents)) {
                continue;
            }
            lock.holderPid = portLockHolder(contents);
            lock.live = lock.holderPid > 0 && isRunning(lock.holderPid);
            lock.holderName = lock.live ? processName(lock.holderPid) : std::string();
            locks.push_back(lock);
        }
    }
    return locks;
}
