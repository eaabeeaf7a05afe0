// The end of a run: counts by outcome, the modules that did not make it
// with their messages (for an inventory pass, every module's version), and
// the exit status a script can trust:
//   0   every module updated (or, with --version-only, every version read)
//   1   some module failed or gave no answer
//   2   bad input, or no moduleflash could be started at all
//   130 interrupted before every module was done (143 SIGTERM, 129 SIGHUP)
#pragma once

#include "fleet_view.h"

#include <QString>

#include <vector>

constexpr int exitAllDone = 0;
constexpr int exitSomeFailed = 1;
constexpr int exitBadInput = 2;
constexpr int exitSignalBase = 128;

QString summaryText(const std::vector<ModuleView>& modules, bool versionOnly);

// `stopSignal` is the signal that stopped the run, 0 if none did;
// `nothingStarted` is true when every start of moduleflash failed.
int fleetExitStatus(const std::vector<ModuleView>& modules, int stopSignal, bool nothingStarted);
