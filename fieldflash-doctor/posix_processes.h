// One pass over the process table (/proc) for what concerns a port: the
// processes that have the device open, the one that holds the other end of
// a pseudo-terminal, the session whose controlling terminal it is, and
// whether ModemManager runs.
#pragma once

#include "port_facts.h"

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

struct ProcessScan {
    bool readable = false;  // the process table could be read at all
    std::vector<ProcessRef> openers;
    bool partial = false;  // some processes' descriptors could not be looked into
    std::optional<ProcessRef> sessionLeader;
    std::optional<ProcessRef> farEnd;
    bool modemManagerRunning = false;
};

// Looks at every process but this one for the character device `device`.
ProcessScan scanProcesses(dev_t device);

// The process's name as the kernel keeps it; empty when it is gone.
std::string processName(long pid);
