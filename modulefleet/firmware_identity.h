// The firmware file as the audit record names it: the name given, its size
// and its SHA-256. Read once before anything starts, so a file that cannot
// be read stops the run before any module is touched.
#pragma once

#include <QString>

#include <optional>

struct FirmwareIdentity {
    QString name;  // as given on the command line
    qint64 size = 0;
    QString sha256;  // lower-case hex
};

// Nothing, with `error` set, when the file is missing, not a regular file or unreadable.
std::optional<FirmwareIdentity> identifyFirmware(const QString& path, QString& error);
