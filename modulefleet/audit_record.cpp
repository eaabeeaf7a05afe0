// QJsonDocument writes the object compactly on one line and escapes every
// control character, so a message quoted from a module cannot break a line.
#include "audit_record.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

QJsonValue orNull(const QString& text) { return text.isEmpty() ? QJsonValue() : QJsonValue(text); }

}  // namespace

QString utcTimestamp(const QDateTime& time) {
    if (!time.isValid()) return QString();
    return time.toUTC().toString(Qt::ISODateWithMs);
}

QByteArray auditRecordLine(const RunFacts& run, const ModuleRecordFacts& facts) {
    QJsonObject record;
    record[QStringLiteral("started")] = orNull(utcTimestamp(facts.started));
    record[QStringLiteral("ended")] = orNull(utcTimestamp(facts.ended));
    record[QStringLiteral("module")] = facts.module.label();
    record[QStringLiteral("connection")] =
        facts.module.connection == Connection::Tcp ? QStringLiteral("tcp") : QStringLiteral("serial");
    record[QStringLiteral("address")] = facts.module.address;
    record[QStringLiteral("port")] =
        facts.module.connection == Connection::Tcp ? QJsonValue(facts.module.tcpPort) : QJsonValue();
    record[QStringLiteral("mode")] = run.versionOnly ? QStringLiteral("version-only") : QStringLiteral("update");
    record[QStringLiteral("version_reported")] =
        facts.progress.version ? QJsonValue(*facts.progress.version) : QJsonValue();
    record[QStringLiteral("firmware_file")] = run.firmware ? QJsonValue(run.firmware->name) : QJsonValue();
    record[QStringLiteral("firmware_size")] = run.firmware ? QJsonValue(double(run.firmware->size)) : QJsonValue();
    record[QStringLiteral("firmware_sha256")] = run.firmware ? QJsonValue(run.firmware->sha256) : QJsonValue();
    record[QStringLiteral("step_reached")] =
        facts.progress.stepReached ? QJsonValue(*facts.progress.stepReached) : QJsonValue();
    record[QStringLiteral("outcome")] = outcomeName(facts.result.outcome);
    record[QStringLiteral("failed_step")] =
        facts.result.failedStep ? QJsonValue(*facts.result.failedStep) : QJsonValue();
    record[QStringLiteral("message")] = orNull(facts.result.message);
    record[QStringLiteral("moduleflash_version")] = orNull(run.moduleflashVersion);
    return QJsonDocument(record).toJson(QJsonDocument::Compact) + '\n';
}
