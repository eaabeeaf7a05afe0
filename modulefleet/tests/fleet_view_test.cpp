// The live table, the plain lines and the summary with its exit status.
#include "fleet_summary.h"
#include "fleet_view.h"

#include <csignal>

#include "qt_print.h"

#include <gtest/gtest.h>

namespace {

// Step 6 with 2048 of 6144 bytes left: the table shows the 2048 both while running and after the
// module has failed.
ModuleProgress uploading() {
    ModuleProgress progress;
    progress.stepReached = 6;
    progress.version = QStringLiteral("WL-4.2.17");
    progress.firmwareSize = 6144;
    progress.bytesRemaining = 2048;
    return progress;
}

const ModuleProgress midUpload = uploading();
const ModuleProgress nothingYet;

// Progress is passed by pointer, so the ModuleProgress objects above must outlive each view; the
// result defaults to empty and the elapsed time to 0 ms.
ModuleView module(const char* label, SlotState state, const ModuleProgress* progress, ModuleResult result = {},
    qint64 elapsedMs = 0) {
    return ModuleView{QString::fromLatin1(label), state, progress, result, elapsedMs};
}

TEST(FleetView, TableShowsStepBytesLeftAndElapsedPerModule) {
    const std::vector<ModuleView> modules{
        module("tcp 10.0.0.5 3000", SlotState::Running, &midUpload, {}, 12345),
        module("serial ttyUSB0", SlotState::Waiting, &nothingYet),
        module("serial ttyUSB1", SlotState::Done, &nothingYet, ModuleResult{Outcome::NotStarted, std::nullopt, {}}),
        module("tcp 10.0.0.6 3000", SlotState::Done, &midUpload,
            ModuleResult{Outcome::Failed, 2, QStringLiteral("Unable to get current firmware version!!!")}, 7600),
    };
    // Elapsed milliseconds are shown to a tenth of a second (12345 is "12.3 s", 7600 is "7.6 s");
    // waiting and not-started rows show "-" for bytes and nothing for elapsed, and the status text
    // is the last line.
    const QStringList lines = renderTable(modules, QStringLiteral("status"), 100, 24);
    const QStringList expected{
        "MODULE             STEP                       BYTES LEFT  ELAPSED",
        "tcp 10.0.0.5 3000  6 upload                         2048  12.3 s",
        "serial ttyUSB0     waiting                             -  ",
        "serial ttyUSB1     not started                         -  ",
        "tcp 10.0.0.6 3000  failed at 2 version              2048  7.6 s",
        "status",
    };
    EXPECT_EQ(lines, expected);
}

// 31 modules on a 20-column, 10-row screen: every line stays under 20 characters and the list is
// cut to the row count.
TEST(FleetView, TableFitsTheScreen) {
    std::vector<ModuleView> modules;
    for (int i = 0; i < 30; ++i) modules.push_back(module("tcp 10.0.0.5 3000", SlotState::Done, &nothingYet));
    modules[3].state = SlotState::Running;
    modules[29].state = SlotState::Waiting;
    modules.push_back(module("tcp h 1", SlotState::Running, &midUpload, {}, 0));
    const QStringList lines = renderTable(modules, QStringLiteral("a status line longer than the screen"), 20, 10);
    EXPECT_LE(lines.size(), 10);
    for (const QString& line : lines) EXPECT_LT(line.size(), 20) << line.toStdString();
    // The two running modules come straight after the header, ahead of the done ones before them
    // in the list.
    EXPECT_TRUE(lines[1].startsWith("tcp 10.0.0.5 3000"));
    EXPECT_TRUE(lines[2].startsWith("tcp h 1"));
    // The rest is summed up and cut at 19 characters: 1 waiting and 28 done (30, less the running
    // one and the waiting one) gives "... 1 waiting, 28 d".
    EXPECT_EQ(lines[3], QStringLiteral("... 1 waiting, 28 d"));
}

TEST(FleetView, RedrawGoesBackOverTheLinesDrawnLast) {
    // Each line is drawn as carriage return, erase line, text and newline, and the frame ends by
    // erasing below the cursor; when 2 lines were drawn last, the frame first moves the cursor up
    // 2.
    EXPECT_EQ(redrawFrame(0, {"a", "b"}), QByteArray("\r\x1b[2Ka\n\r\x1b[2Kb\n\x1b[J"));
    EXPECT_EQ(redrawFrame(2, {"c"}), QByteArray("\r\x1b[2A\r\x1b[2Kc\n\x1b[J"));
}

// Control characters from the module become spaces: ESC and the newline in the version, and ESC
// and BEL in the message, which is why "!!!  ]0;x  (1.0 s)" has double spaces.
TEST(FleetView, TextFromAModuleCannotDriveTheTerminal) {
    ModuleProgress progress;
    progress.version = QStringLiteral("WL\x1b[2J\n4.2");
    const ModuleView shown = module("tcp h 1", SlotState::Done, &progress,
        ModuleResult{Outcome::Failed, 6, QStringLiteral("Unable to send firmware packet!!! \x1b]0;x\x07")}, 1000);
    EXPECT_EQ(versionLine(shown), QStringLiteral("tcp h 1: version WL [2J 4.2"));
    EXPECT_EQ(endedLine(shown),
        QStringLiteral("tcp h 1: failed at step 6 (upload): Unable to send firmware packet!!!  ]0;x  (1.0 s)"));
    for (const QString& line : renderTable({shown}, QString(), 200, 24)) EXPECT_FALSE(line.contains(QChar(0x1b)));
}

// The summary lists only failures, naming step 0 as "connect". Exit statuses: 0 when all updated,
// 1 when any failed, 130 or 143 (128 plus SIGINT's 2 or SIGTERM's 15) when a stop left modules not
// started or interrupted, 0 when a Ctrl-C left nothing undone, and 2 when no moduleflash started.
TEST(FleetSummary, CountsListsFailuresAndGivesTheExitStatus) {
    const ModuleResult updated{Outcome::Updated, std::nullopt, QString()};
    const ModuleResult failed{Outcome::Failed, 0, QStringLiteral("Connection error!!!")};
    const ModuleResult interrupted{Outcome::Interrupted, std::nullopt, QStringLiteral("stopped by modulefleet")};
    const ModuleResult notStarted{Outcome::NotStarted, std::nullopt, QString()};
    const auto done = [&](const char* label, ModuleResult result) {
        return module(label, SlotState::Done, &midUpload, result, 1500);
    };

    const std::vector<ModuleView> mixed{done("tcp a 1", updated), done("tcp b 1", failed), done("tcp c 1", updated)};
    EXPECT_EQ(summaryText(mixed, false),
        QStringLiteral(
            "3 modules: 2 updated, 1 failed\n  tcp b 1: failed at step 0 (connect): Connection error!!! (1.5 s)\n"));
    struct Case {
        const char* what;
        std::vector<ModuleView> modules;
        int stopSignal;
        bool nothingStarted;
        int status;
    };
    const Case cases[] = {
        {"all updated", {done("a", updated), done("b", updated)}, 0, false, 0},
        {"one failed", mixed, 0, false, 1},
        {"Ctrl-C, modules left", {done("a", updated), done("b", notStarted)}, SIGINT, false, 130},
        {"Ctrl-C twice", {done("a", interrupted)}, SIGINT, false, 130},
        {"SIGTERM", {done("a", interrupted)}, SIGTERM, false, 143},
        {"Ctrl-C that cost nothing", {done("a", updated)}, SIGINT, false, 0},
        {"no moduleflash started", {done("a", failed)}, 0, true, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fleetExitStatus(c.modules, c.stopSignal, c.nothingStarted), c.status) << c.what;
}

// An inventory summary lists every module: a read version without a time, and a module with no
// answer with its message and elapsed time.
TEST(FleetSummary, InventoryListsEveryVersion) {
    const std::vector<ModuleView> modules{
        module("tcp a 1", SlotState::Done, &midUpload, ModuleResult{Outcome::VersionRead, std::nullopt, QString()}),
        module("tcp b 1", SlotState::Done, &nothingYet,
            ModuleResult{Outcome::NoAnswer, std::nullopt, QStringLiteral("moduleflash ended without a result")}, 2000),
    };
    EXPECT_EQ(summaryText(modules, true),
        QStringLiteral("2 modules: 1 version read, 1 no answer\n  tcp a 1: version WL-4.2.17\n"
                       "  tcp b 1: no answer: moduleflash ended without a result (2.0 s)\n"));
}

}  // namespace
