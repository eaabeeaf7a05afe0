// Lock files that Linux serial programs use to announce a held port: a file
// named "LCK.." and the port's name in the lock directory, holding the
// holder's PID. Readers take the first number of the file, written either as
// "%10d\n" or as the first of the lines "PID\nAPPNAME\nHOSTNAME\n"; a lock
// whose PID is no running process is stale and anyone may remove it. Some
// readers also drop a lock whose APPNAME is not the holder's process name,
// so this program writes the three-line form with its own.
//
// The names and texts are plain functions; taking and dropping the locks work
// on the directories they are given, so they can be tried on any directory.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// Lock name of a device path: "LCK.." and the path without its "/dev/", each
// further "/" written as "_" ("/dev/pts/3" gives "LCK..pts_3", a path outside
// /dev keeps its leading "_").
std::string portLockName(const std::string& devicePath);
// The lock names to look for and take for the port at `devicePath`: the name
// as given, its directories resolved (so a by-id link counts as itself), and
// the device it leads to, as other programs name it; each once.
std::vector<std::string> portLockNames(const std::string& devicePath);
// Where serial programs keep lock files.
const std::vector<std::string>& portLockDirectories();
// The directories that exist, each once however many names lead to it (on
// most systems one of the usual two is a link to the other).
std::vector<std::string> distinctDirectories(const std::vector<std::string>& directories);
// The PID that a lock's text names; 0 when its first line is no positive
// decimal number.
pid_t portLockHolder(const std::string& text);
// The three-line text of a lock held by `pid`.
std::string portLockText(pid_t pid, const std::string& appName, const std::string& hostName);

// Who writes the locks.
struct PortLockOwner {
    pid_t pid;
    std::string appName;
    std::string hostName;
};
// This process, named as its executable is.
PortLockOwner currentLockOwner();

// Looks in each directory for a lock of each name. A lock whose holder is
// running (another process) makes the port busy: false, with nothing left
// behind. Otherwise each stale lock is removed and one of ours is written in
// its place, atomically (a complete file linked to its name); `taken` gets
// the paths written. A directory where nothing can be written is passed over.
bool takePortLocks(const std::vector<std::string>& directories, const std::vector<std::string>& names,
    const PortLockOwner& owner, std::vector<std::string>& taken);
// Removes the locks that takePortLocks wrote.
void dropPortLocks(std::vector<std::string>& taken);
