// A run that was asked to stop but still got every module done reports as
// done: the stop cost nothing, and the status says what the modules got.
#include "fleet_summary.h"

#include <QMap>

// Modules are counted by their result's outcome, whatever their slot state.
QString summaryText(const std::vector<ModuleView>& modules, bool versionOnly) {
    // Counts are listed in this fixed order, not the enum's. Pending has no place here, so a
    // pending module adds to the header's total but is never named. Example: 3 updated and 1
    // failed gives "4 modules: 3 updated, 1 failed".
    const Outcome order[] = {Outcome::Updated, Outcome::VersionRead, Outcome::Failed, Outcome::NoAnswer,
        Outcome::Interrupted, Outcome::NotStarted};
    QMap<Outcome, int> counts;
    for (const ModuleView& module : modules) ++counts[module.result.outcome];

    QStringList parts;
    for (Outcome outcome : order)
        if (counts.value(outcome) > 0)
            parts << QStringLiteral("%1 %2").arg(counts.value(outcome)).arg(outcomeName(outcome));
    QString text = QStringLiteral("%1 module%2: %3\n")
                       .arg(modules.size())
                       .arg(modules.size() == 1 ? "" : "s")
                       .arg(parts.isEmpty() ? QStringLiteral("none done") : parts.join(QStringLiteral(", ")));
    for (const ModuleView& module : modules) {
        const Outcome outcome = module.result.outcome;
        // In an inventory pass each version read gets its own line. Otherwise only modules that
        // neither updated nor read a version get a line, with endedLine's reason.
        if (versionOnly && outcome == Outcome::VersionRead)
            text += QStringLiteral("  %1\n").arg(versionLine(module));
        else if (outcome != Outcome::Updated && outcome != Outcome::VersionRead)
            text += QStringLiteral("  ") + endedLine(module) + QLatin1Char('\n');
    }
    return text;
}

int fleetExitStatus(const std::vector<ModuleView>& modules, int stopSignal, bool nothingStarted) {
    if (nothingStarted) return exitBadInput;
    bool allDone = true;
    bool cutShort = false;
    for (const ModuleView& module : modules) {
        const Outcome outcome = module.result.outcome;
        allDone = allDone && (outcome == Outcome::Updated || outcome == Outcome::VersionRead);
        cutShort = cutShort || outcome == Outcome::Interrupted || outcome == Outcome::NotStarted;
    }
    // A signal shows in the status only when some module was interrupted or never started. SIGINT
    // (2) with one module interrupted gives 128 + 2 = 130, while the same stop after every module
    // finished falls through to 0 or 1.
    if (stopSignal != 0 && cutShort) return exitSignalBase + stopSignal;
    return allDone ? exitAllDone : exitSomeFailed;
}
