// A site's update and inventory end to end: each module's outcome, its
// record, the firmware the good modules received, the summary and the exit
// status; and bad input that must start nothing.
#include "fleet_rig.h"

#include "file_io.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

namespace fleet_e2e {
namespace {

using module_e2e::firmwareOfSize;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(FleetUpdate, EachModuleGetsItsOutcomeRecordAndFirmware) {
    FleetRig site;
    ModuleRig& plain = site.addModule(Link::Tcp);
    ModuleRig& demanding = site.addModule(Link::Tcp, {"--checksum-required", "--version", "WL-3.0.1"});
    ModuleRig& serial = site.addModule(Link::Serial);
    ModuleRig& silent = site.addModule(Link::Tcp, {"--silent", "1"});
    // Command 5 is the first raw chunk: its reply comes with a wrong checksum.
    ModuleRig& badChecksum = site.addModule(Link::Tcp, {"--bad-checksum", "5"});
    const std::string refused = "tcp 127.0.0.1 " + FleetRig::refusedTcpPort();
    site.writeFile("site.txt", "# hall\n" + site.list() + "\n" + refused + "  # gone\n");
    const std::string firmware = firmwareOfSize(5000);
    site.writeFile("fw.bin", firmware);

    const FleetResult result = site.run({"--record", "audit.jsonl", "fw.bin", "site.txt"});
    EXPECT_TRUE(result.status.exitedWith(1)) << result.status.describe() << result.errorOutput;
    EXPECT_EQ(result.errorOutput, "");

    for (ModuleRig* good : {&plain, &demanding, &serial}) EXPECT_EQ(good->firmwareReceived(), firmware);
    EXPECT_EQ(silent.firmwareReceived(), "");
    for (const auto& module : site.modules()) module->expectModuleEnded();

    struct Expected {
        std::string module;
        const char* outcome;
        int failedStep;  // -1: none
        const char* message;
        const char* version;
    };
    const Expected expected[] = {
        {site.listLine(plain), "updated", -1, nullptr, "WL-4.2.17"},
        {site.listLine(demanding), "updated", -1, nullptr, "WL-3.0.1"},
        {site.listLine(serial), "updated", -1, nullptr, "WL-4.2.17"},
        {site.listLine(silent), "failed", 2, "Unable to get current firmware version!!!", nullptr},
        {site.listLine(badChecksum), "failed", 6, "Unable to send firmware packet!!! OK", "WL-4.2.17"},
        {refused, "failed", 0, "Connection error!!!", nullptr},
    };
    const auto records = site.records("audit.jsonl");
    ASSERT_EQ(records.size(), std::size(expected));
    const QString sha256 =
        QCryptographicHash::hash(QByteArray::fromStdString(firmware), QCryptographicHash::Sha256).toHex();
    for (const Expected& e : expected) {
        ASSERT_EQ(records.count(e.module), 1u) << e.module;
        const QJsonObject& record = records.at(e.module);
        EXPECT_EQ(record.value("outcome").toString(), e.outcome) << e.module;
        if (e.failedStep < 0)
            EXPECT_TRUE(record.value("failed_step").isNull()) << e.module;
        else
            EXPECT_EQ(record.value("failed_step").toInt(-9), e.failedStep) << e.module;
        if (e.message)
            EXPECT_TRUE(record.value("message").toString().startsWith(e.message)) << e.module;
        else
            EXPECT_TRUE(record.value("message").isNull()) << e.module;
        EXPECT_EQ(record.value("version_reported").toString(), e.version ? e.version : "") << e.module;
        EXPECT_EQ(record.value("firmware_file").toString(), "fw.bin");
        EXPECT_EQ(record.value("firmware_size").toInt(), 5000);
        EXPECT_EQ(record.value("firmware_sha256").toString(), sha256);
        EXPECT_EQ(record.value("moduleflash_version").toString(), "0.0.1.0");
        const QDateTime started = QDateTime::fromString(record.value("started").toString(), Qt::ISODateWithMs);
        const QDateTime ended = QDateTime::fromString(record.value("ended").toString(), Qt::ISODateWithMs);
        EXPECT_EQ(started.timeSpec(), Qt::UTC) << e.module;
        EXPECT_LE(started, ended) << e.module;
    }

    // Plain lines (the output is a pipe), then the summary with the failures.
    EXPECT_TRUE(contains(result.output, site.listLine(plain) + ": updated")) << result.output;
    EXPECT_TRUE(contains(result.output, "6 modules: 3 updated, 3 failed\n")) << result.output;
    EXPECT_TRUE(contains(result.output, "  " + refused + ": failed at step 0 (connect): Connection error!!!"))
        << result.output;
    EXPECT_EQ(result.output.find('\x1b'), std::string::npos) << "no terminal codes in a pipe";
}

TEST(FleetUpdate, InventoryPassReadsVersionsFromAListOnStandardInput) {
    FleetRig site;
    ModuleRig& older = site.addModule(Link::Tcp, {"--version", "WL-4.1.0"});
    ModuleRig& newer = site.addModule(Link::Serial, {"--version", "WL-4.2.17"});
    const auto fleet = site.start({"--version-only", "--record", "inventory.jsonl", "-"});
    fleet->writeInput(site.list());
    fleet->closeInput();
    const FleetResult result = FleetRig::finish(*fleet);

    EXPECT_TRUE(result.status.exitedWith(0)) << result.status.describe() << result.errorOutput;
    EXPECT_TRUE(contains(result.output, "2 modules: 2 version read\n  " + site.listLine(older) +
                                            ": version WL-4.1.0\n  " + site.listLine(newer) + ": version WL-4.2.17\n"))
        << result.output;
    const auto records = site.records("inventory.jsonl");
    ASSERT_EQ(records.size(), 2u);
    const QJsonObject& record = records.at(site.listLine(older));
    EXPECT_EQ(record.value("mode").toString(), "version-only");
    EXPECT_EQ(record.value("outcome").toString(), "version read");
    EXPECT_EQ(record.value("version_reported").toString(), "WL-4.1.0");
    EXPECT_TRUE(record.value("firmware_file").isNull());
    // Only the version was asked: no update command reached either module.
    for (ModuleRig* module : {&older, &newer}) {
        module->expectModuleEnded();
        EXPECT_EQ(module->commandsReceived(), std::vector<std::string>{"atFirmwareVersionGet"});
    }
}

TEST(FleetUpdate, ARecordThatCannotBeWrittenIsSaid) {
    FleetRig site;
    ModuleRig& module = site.addModule(Link::Tcp);
    site.writeFile("site.txt", site.list());
    site.writeFile("fw.bin", "firmware");
    const FleetResult result = site.run({"--record", "/dev/full", "fw.bin", "site.txt"});
    EXPECT_TRUE(result.status.exitedWith(0)) << result.status.describe();
    EXPECT_EQ(result.errorOutput,
        "modulefleet: the record of " + site.listLine(module) + " was not written: No space left on device\n");
    EXPECT_EQ(module.firmwareReceived(), "firmware");
}

TEST(FleetUpdate, BadInputStartsNothing) {
    FleetRig site;
    ModuleRig& module = site.addModule(Link::Tcp);
    site.writeFile("fw.bin", "firmware");
    site.writeFile("site.txt", site.list());
    site.writeFile("bad.txt", site.list() + "# spare\nserial ttyUSB0 ttyUSB1\n");
    site.writeFile("empty.txt", "# nothing here yet\n");
    site.writeFile("fw=2.bin", "firmware");
    const std::string noModuleflash = site.path("no-such-dir");

    struct Case {
        std::vector<std::string> arguments;
        std::string error;
        std::string pathVariable;
    };
    const Case cases[] = {
        {{"--record", "audit.jsonl", "fw.bin", "bad.txt"}, "modulefleet: bad.txt: line 3: expected \"serial PORT\"\n",
            {}},
        {{"fw.bin", "empty.txt"}, "modulefleet: empty.txt: no modules listed\n", {}},
        {{"--jobs", "0", "fw.bin", "site.txt"}, "modulefleet: --jobs needs a number from 1 to 64", {}},
        {{"missing.bin", "site.txt"}, "modulefleet: firmware file not found: missing.bin\n", {}},
        {{".", "site.txt"}, "modulefleet: firmware is not a regular file: .\n", {}},
        {{"fw.bin", "missing.txt"}, "modulefleet: cannot read the module list missing.txt", {}},
        {{"fw=2.bin", "site.txt"}, "modulefleet: a firmware path cannot contain \"=\": fw=2.bin\n", {}},
        {{"fw.bin", "site.txt"}, "modulefleet: moduleflash not found beside modulefleet nor on PATH\n", noModuleflash},
        {{"--record", "no-such-dir/audit.jsonl", "fw.bin", "site.txt"}, "modulefleet: cannot open the record", {}},
    };
    for (const Case& c : cases) {
        const auto fleet = site.start(c.arguments, c.pathVariable);
        const FleetResult result = FleetRig::finish(*fleet, 20s);
        EXPECT_TRUE(result.status.exitedWith(2)) << c.error << result.status.describe();
        EXPECT_EQ(result.errorOutput.rfind(c.error, 0), 0u) << result.errorOutput;
        EXPECT_EQ(result.output, "") << c.error;
    }
    EXPECT_FALSE(test_support::fileExists(site.path("audit.jsonl")));
    // Stopped by the test: it never saw a connection.
    module.module().sendSignal(SIGTERM);
    module.expectModuleEnded();
    EXPECT_TRUE(module.commandsReceived().empty());
    EXPECT_FALSE(contains(module.moduleLog(), "signature accepted")) << module.moduleLog();
}

}  // namespace
}  // namespace fleet_e2e
