// What one module's run came to, folded from moduleflash's result lines as
// they arrive. Progress (the step reached, the bytes still to send) feeds
// the live table; the outcome is settled once the child has ended.
//   updated:     the end of the upload and the restart both confirmed
//   version read: (inventory pass) the module reported its version
//   failed:      the first line with value -1 names the step and the message
//   no answer:   moduleflash ended without a usable result
//   interrupted: ended by modulefleet on a second Ctrl-C or a stop signal
//   not started: the run was stopped before this module's turn
#pragma once

#include "result_line.h"

#include <QString>

#include <optional>

enum class Outcome { Pending, Updated, VersionRead, Failed, NoAnswer, Interrupted, NotStarted };

struct ModuleProgress {
    bool versionOnly = false;
    std::optional<int> stepReached;      // the step of the latest line
    std::optional<QString> version;      // as reported before the update
    std::optional<qint64> firmwareSize;  // as moduleflash read the file
    std::optional<qint64> bytesRemaining;
    std::optional<ResultLine> failure;  // the first line with value -1
    bool uploadConfirmed = false;       // step 4 value 0
    bool restarted = false;             // step 8 value 0
};

// How the child process ended, in portable terms.
struct ChildEnd {
    bool exited = false;
    int exitCode = 0;
    int signal = 0;
    bool endedByUs = false;  // modulefleet stopped it
};

struct ModuleResult {
    Outcome outcome = Outcome::Pending;
    std::optional<int> failedStep;
    QString message;  // the failure's message, or why there was no answer
};

void addResultLine(ModuleProgress& progress, const ResultLine& line);
ModuleResult settleOutcome(const ModuleProgress& progress, const ChildEnd& end);

// "updated", "version read", "failed", "no answer", "interrupted", "not started".
QString outcomeName(Outcome outcome);
// A short name for the stage a step code reports, for the table.
QString stepName(int step);
