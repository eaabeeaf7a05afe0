// The lock files that serial programs leave in the lock directories to
// announce a held port, looked for by the very rules panelflash takes and
// honours them with (names, directories, the holder a text names), so the
// check calls a lock live exactly when panelflash would refuse the port. A
// lock whose PID is no running process, or that names none, is stale: it
// holds nothing.
#pragma once

#include "port_facts.h"

#include <string>
#include <vector>

// The locks found for the port at `devicePath`.
std::vector<PortLock> findPortLocks(const std::string& devicePath);
