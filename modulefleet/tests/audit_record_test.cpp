// The audit record as JSON: every field named, nulls where a field does not
// apply, times in UTC, and a message from a module kept on one line.
#include "audit_record.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "qt_print.h"

#include <gtest/gtest.h>

namespace {

ModuleAddress tcpModule() {
    ModuleAddress module;
    module.address = QStringLiteral("10.0.0.5");
    module.tcpPort = 3000;
    return module;
}

// Checks the record is exactly one newline-terminated line, so a newline in a module's message
// must have been escaped inside the JSON string. On a parse error it still returns the document's
// (empty) object, so the caller's comparison fails and prints the line instead of crashing.
QJsonObject parsed(const QByteArray& line) {
    EXPECT_TRUE(line.endsWith('\n'));
    EXPECT_EQ(line.count('\n'), 1) << line.constData();
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << line.constData();
    return document.object();
}

// An update run (versionOnly false) that carries the firmware file, its size 3000 and its hash
// "ab12", plus the moduleflash version; every one of these must appear in the record, and "mode"
// reads "update".
TEST(AuditRecord, FailedUpdateCarriesEveryFieldOnOneLine) {
    const RunFacts run{false, FirmwareIdentity{QStringLiteral("fw/wl-5.0.bin"), 3000, QStringLiteral("ab12")},
        QStringLiteral("0.0.1.0")};
    ModuleRecordFacts facts;
    facts.module = tcpModule();
    // Milliseconds are kept: 14:07:01.250 UTC is written "2026-12-13T14:07:01.250Z".
    facts.started = QDateTime(QDate(2026, 12, 13), QTime(14, 7, 1, 250), Qt::UTC);
    // A local time is written as UTC.
    facts.ended = QDateTime(QDate(2026, 12, 13), QTime(15, 7, 9, 5), Qt::OffsetFromUTC, 3600);
    facts.progress.version = QStringLiteral("WL-4.2.17");
    facts.progress.stepReached = 6;
    // The message holds a newline and a double quote; the expected field is the same text, so JSON
    // escaping must keep it on one line and give it back unchanged.
    facts.result = ModuleResult{Outcome::Failed, 6, QStringLiteral("Unable to send firmware packet!!! ER\nR\"")};

    const QJsonObject record = parsed(auditRecordLine(run, facts));
    const QJsonObject expected{
        {"started", "2026-12-13T14:07:01.250Z"},
        {"ended", "2026-12-13T14:07:09.005Z"},
        {"module", "tcp 10.0.0.5 3000"},
        {"connection", "tcp"},
        {"address", "10.0.0.5"},
        {"port", 3000},
        {"mode", "update"},
        {"version_reported", "WL-4.2.17"},
        {"firmware_file", "fw/wl-5.0.bin"},
        {"firmware_size", 3000},
        {"firmware_sha256", "ab12"},
        {"step_reached", 6},
        {"outcome", "failed"},
        {"failed_step", 6},
        {"message", "Unable to send firmware packet!!! ER\nR\""},
        {"moduleflash_version", "0.0.1.0"},
    };
    EXPECT_EQ(record, expected) << QJsonDocument(record).toJson().constData();
}

// An inventory run with default facts: the mode turns into "version-only" and a NotStarted result
// leaves every time, firmware, step and message field without a value.
TEST(AuditRecord, FieldsThatDoNotApplyAreNull) {
    RunFacts inventory;
    inventory.versionOnly = true;
    ModuleRecordFacts facts;
    facts.module.connection = Connection::Serial;
    facts.module.address = QStringLiteral("ttyUSB0");
    facts.result = ModuleResult{Outcome::NotStarted, std::nullopt, QString()};

    const QJsonObject record = parsed(auditRecordLine(inventory, facts));
    EXPECT_EQ(record.value("mode"), QJsonValue("version-only"));
    EXPECT_EQ(record.value("connection"), QJsonValue("serial"));
    EXPECT_EQ(record.value("outcome"), QJsonValue("not started"));
    // Each field must be present with a null, not left out, so a reader of the record sees every
    // name on every line.
    for (const char* field : {"started", "ended", "port", "version_reported", "firmware_file", "firmware_size",
             "firmware_sha256", "step_reached", "failed_step", "message", "moduleflash_version"}) {
        EXPECT_TRUE(record.contains(field)) << field;
        EXPECT_TRUE(record.value(field).isNull()) << field;
    }
}

}  // namespace
