// The lock files that serial programs leave in the lock directories to
// announce a held port: "LCK.." and the port's name under /dev with each "/"
// as "_", holding the holder's PID as text ("%10d\n", or the first of the
// lines "PID\nNAME\nHOST\n") or, from older programs, as a binary int. A lock
// whose PID is no running process is stale: it holds nothing.
#pragma once

#include "port_facts.h"

#include <string>
#include <vector>

// The lock file name of a device path ("/dev/pts/3" gives "LCK..pts_3").
std::string lockFileName(const std::string& devicePath);
// The PID a lock's contents name; 0 when they name none.
long lockHolder(const std::string& contents);

// The locks found for the port at `devicePath`, under the name as given
// (with its directories resolved, so a by-id name counts as itself) and the
// device it leads to.
std::vector<PortLock> findPortLocks(const std::string& devicePath);
