// The audit record of one module: one JSON object on one line (JSON Lines),
// made from what the run knew when the module ended. Times are UTC, ISO 8601
// with milliseconds. Fields that do not apply are null, never left out, so
// every line has the same shape.
#pragma once

#include "firmware_identity.h"
#include "module_list.h"
#include "module_outcome.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

struct RunFacts {
    bool versionOnly = false;
    std::optional<FirmwareIdentity> firmware;  // none for an inventory pass
    QString moduleflashVersion;
};

struct ModuleRecordFacts {
    ModuleAddress module;
    QDateTime started;  // invalid when the module was never started
    QDateTime ended;
    ModuleProgress progress;
    ModuleResult result;
};

// The line to append, line feed included.
QByteArray auditRecordLine(const RunFacts& run, const ModuleRecordFacts& facts);
QString utcTimestamp(const QDateTime& time);
