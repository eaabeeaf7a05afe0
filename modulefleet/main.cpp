// modulefleet: updates (or, with --version-only, takes the inventory of) a
// site's network modules in one run, running moduleflash once per module,
// several at once. It reads each run's result lines, shows a live table on
// a terminal or plain lines elsewhere, appends a JSON audit record per
// module, and ends with a summary and an exit status a script can trust.
// Everything that can be refused is refused before the first module starts.
#include "firmware_identity.h"
#include "fleet_command_line.h"
#include "fleet_platform.h"
#include "fleet_run.h"
#include "fleet_summary.h"
#include "module_list.h"
#include "moduleflash_program.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

namespace {

int refuse(const QString& why) {
    std::fprintf(stderr, "modulefleet: %s\n", why.toLocal8Bit().constData());
    return exitBadInput;
}

// The list's text from the file, or from standard input when no file is named.
bool readList(const QString& path, QString& text, QString& error) {
    QFile file;
    const bool opened = path.isEmpty() ? file.open(stdin, QIODevice::ReadOnly)
                                       : (file.setFileName(path), file.open(QIODevice::ReadOnly));
    if (!opened) {
        error = QStringLiteral("cannot read the module list %1: %2").arg(path, file.errorString());
        return false;
    }
    text = QString::fromUtf8(file.readAll());
    return true;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);

    // 1. The command line: options into one value, or a clear refusal.
    const FleetCommandLine line = readFleetCommandLine(QCoreApplication::arguments().mid(1));
    switch (line.request) {
    case FleetCommandLine::Request::Help: std::fputs(fleetUsage().toLocal8Bit().constData(), stdout); return 0;
    case FleetCommandLine::Request::Version: std::printf("modulefleet %s\n", MODULEFLEET_VERSION); return 0;
    case FleetCommandLine::Request::Refused:
        return refuse(line.error + QStringLiteral(" (modulefleet --help for usage)"));
    case FleetCommandLine::Request::Run: break;
    }
    const FleetOptions& options = line.options;

    // 2. The module list, whole: a bad line starts nothing.
    QString listText;
    QString error;
    if (!readList(options.listPath, listText, error)) return refuse(error);
    const ModuleList list = parseModuleList(listText);
    const QString listName = options.listPath.isEmpty() ? QStringLiteral("standard input") : options.listPath;
    if (!list.error.isEmpty()) return refuse(listName + QStringLiteral(": ") + list.error);
    if (list.modules.empty()) return refuse(listName + QStringLiteral(": no modules listed"));

    // 3. The firmware, named, sized and hashed for the records. moduleflash
    // reads a path only up to its first "=", so such a path is refused here.
    FleetPlan plan;
    plan.jobs = options.jobs;
    plan.modules = list.modules;
    plan.facts.versionOnly = options.versionOnly;
    if (!options.versionOnly) {
        if (options.firmwarePath.contains(QLatin1Char('=')))
            return refuse(QStringLiteral("a firmware path cannot contain \"=\": ") + options.firmwarePath);
        plan.facts.firmware = identifyFirmware(options.firmwarePath, error);
        if (!plan.facts.firmware) return refuse(error);
    }

    // 4. moduleflash, beside this program or on PATH, and its version.
    plan.moduleflash = locateModuleflash();
    if (plan.moduleflash.isEmpty())
        return refuse(QStringLiteral("moduleflash not found beside modulefleet nor on PATH"));
    plan.facts.moduleflashVersion = moduleflashVersion(plan.moduleflash);

    // 5. The record, opened for appending before anything starts.
    if (!options.recordPath.isEmpty()) {
        plan.record = fleet_platform::openRecord(options.recordPath, error);
        if (plan.record < 0) return refuse(error);
    }

    // 6. Stop signals into the run's loop, then the run itself.
    plan.stopSignals = fleet_platform::installStopSignals(error);
    if (plan.stopSignals < 0) return refuse(error);
    plan.liveTable = fleet_platform::outputIsTerminal();
    return runFleet(plan);
}
