// One fleet run: modules started as the scheduler allows, each child's
// result lines read as they come, the live table or plain lines kept up,
// a record appended as each module ends, and the stop signals obeyed:
// the first Ctrl-C starts nothing new and lets running modules finish, a
// second one (or SIGTERM, SIGHUP) ends them. Returns the exit status.
#pragma once

#include "audit_record.h"
#include "module_list.h"

#include <vector>

struct FleetPlan {
    int jobs = 1;
    std::vector<ModuleAddress> modules;
    RunFacts facts;
    QString moduleflash;   // the program's path
    int record = -1;       // the record file's handle; -1 for none
    int stopSignals = -1;  // the stop signals' handle
    bool liveTable = false;
};

int runFleet(const FleetPlan& plan);
