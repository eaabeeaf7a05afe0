// The hash is fed in blocks, so a large file is never held whole here.
#include "firmware_identity.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

std::optional<FirmwareIdentity> identifyFirmware(const QString& path, QString& error) {
    const QFileInfo info(path);
    if (!info.exists()) {
        error = QStringLiteral("firmware file not found: ") + path;
        return std::nullopt;
    }
    if (!info.isFile()) {
        error = QStringLiteral("firmware is not a regular file: ") + path;
        return std::nullopt;
    }
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file)) {
        error = QStringLiteral("cannot read the firmware file %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    return FirmwareIdentity{path, file.size(), QString::fromLatin1(hash.result().toHex())};
}
