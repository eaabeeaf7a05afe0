// Only the first failure counts: moduleflash stops at its first failed
// stage, and a checksum complaint (step 7, value 0) that precedes it is
// information, not the failure itself. A success is never read from the
// exit status, which moduleflash keeps at 0 on every path.
#include "module_outcome.h"

#include <iterator>

namespace {

// These step codes match positions in stepName's names: 1 "file", 2 "version", 4 "confirm", 6
// "upload", 8 "restart".
constexpr int fileStep = 1;
constexpr int versionStep = 2;
constexpr int confirmStep = 4;
constexpr int packetStep = 6;
constexpr int restartStep = 8;

const QString versionPrefix = QStringLiteral("Current firmware version: ");
const QString sizePrefix = QStringLiteral("File in size: ");

}  // namespace

// The step reached follows every line, even after a failure. Every other field stops changing once
// a failure is held, so later lines cannot make a failed module look done.
void addResultLine(ModuleProgress& progress, const ResultLine& line) {
    progress.stepReached = line.step;
    if (line.value == -1) {
        if (!progress.failure) progress.failure = line;
        return;
    }
    if (progress.failure) return;
    // The version and the size are the message's text after a fixed prefix. A size that is not a
    // number becomes 0, as toLongLong gives on failure. Any step 6 value of 0 or more is taken as
    // the bytes remaining, for example 4096.
    if (line.step == versionStep && line.value == 0 && line.message.startsWith(versionPrefix))
        progress.version = line.message.mid(versionPrefix.size());
    else if (line.step == fileStep && line.value == 0 && line.message.startsWith(sizePrefix))
        progress.firmwareSize = line.message.mid(sizePrefix.size()).toLongLong();
    else if (line.step == packetStep && line.value >= 0)
        progress.bytesRemaining = line.value;
    else if (line.step == confirmStep && line.value == 0)
        progress.uploadConfirmed = true;
    else if (line.step == restartStep && line.value == 0)
        progress.restarted = true;
}

// The checks run in this order: failure, then done, then ended by modulefleet, then no answer. A
// module that confirmed its upload and restart before being killed therefore counts as updated,
// not interrupted.
ModuleResult settleOutcome(const ModuleProgress& progress, const ChildEnd& end) {
    ModuleResult result;
    if (progress.failure) {
        result.outcome = Outcome::Failed;
        result.failedStep = progress.failure->step;
        result.message = progress.failure->message;
        return result;
    }
    // An update needs both the confirm and the restart line. A confirmed upload with no restart
    // line is not done.
    const bool done =
        progress.versionOnly ? progress.version.has_value() : progress.uploadConfirmed && progress.restarted;
    if (done) {
        result.outcome = progress.versionOnly ? Outcome::VersionRead : Outcome::Updated;
        return result;
    }
    if (end.endedByUs) {
        result.outcome = Outcome::Interrupted;
        result.message = QStringLiteral("stopped by modulefleet");
        return result;
    }
    result.outcome = Outcome::NoAnswer;
    // A signal is named before the exit code. A child that exited with 0 and gave no result gets
    // the plain message.
    if (end.signal != 0)
        result.message = QStringLiteral("moduleflash ended by signal %1 without a result").arg(end.signal);
    else if (end.exitCode != 0)
        result.message = QStringLiteral("moduleflash ended with status %1 without a result").arg(end.exitCode);
    else
        result.message = QStringLiteral("moduleflash ended without a result");
    return result;
}

QString outcomeName(Outcome outcome) {
    switch (outcome) {
    case Outcome::Pending: return QStringLiteral("pending");
    case Outcome::Updated: return QStringLiteral("updated");
    case Outcome::VersionRead: return QStringLiteral("version read");
    case Outcome::Failed: return QStringLiteral("failed");
    case Outcome::NoAnswer: return QStringLiteral("no answer");
    case Outcome::Interrupted: return QStringLiteral("interrupted");
    case Outcome::NotStarted: return QStringLiteral("not started");
    }
    // Reached only for a value outside the enum, which gives an empty name.
    return QString();
}

QString stepName(int step) {
    static const char* const names[] = {
        "connect", "file", "version", "checksum", "confirm", "initialise", "upload", "reply check", "restart"};
    // Codes outside 0 to 8 show as numbers, for example stepName(12) gives "step 12" and
    // stepName(-1) gives "step -1".
    if (step < 0 || step >= int(std::size(names))) return QStringLiteral("step %1").arg(step);
    return QString::fromLatin1(names[step]);
}
