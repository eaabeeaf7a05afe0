// modulefleet's command line, read into one value: no option globals. The
// reader is pure; a refused line comes back with the reason to print.
//   modulefleet [--jobs N] [--record FILE] FIRMWARE [LIST]
//   modulefleet --version-only [--jobs N] [--record FILE] [LIST]
// LIST absent or "-" means standard input.
#pragma once

#include <QString>
#include <QStringList>

struct FleetOptions {
    int jobs = 4;
    bool versionOnly = false;
    QString recordPath;  // empty: no record
    QString firmwarePath;
    QString listPath;  // empty: standard input
};

struct FleetCommandLine {
    enum class Request { Run, Help, Version, Refused };
    Request request = Request::Refused;
    FleetOptions options;
    QString error;
};

constexpr int maxJobs = 64;

// `arguments` are the words after the program's name.
FleetCommandLine readFleetCommandLine(const QStringList& arguments);
QString fleetUsage();
