// Result lines as moduleflash writes them on its standard error, folded
// into a module's progress and outcome.
#include "module_outcome.h"

#include "qt_print.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Lines that do not parse, such as "garbage", are skipped as a real reader skips them; versionOnly
// is set before folding, since settleOutcome judges a version-only pass differently.
ModuleProgress fold(const std::vector<const char*>& lines, bool versionOnly = false) {
    ModuleProgress progress;
    progress.versionOnly = versionOnly;
    for (const char* line : lines) {
        const auto parsed = parseResultLine(QByteArray(line));
        if (parsed) addResultLine(progress, *parsed);
    }
    return progress;
}

// Fields are exited, exit code, signal, and a last flag that is set in the interrupted cases
// below.
const ChildEnd exitedNormally{true, 0, 0, false};

// Steps arrive as 0, 2, 1, 3, 5, 6, 6, 4, 8, not in numeric order; step 6's value is the bytes
// remaining, and the "File in size" message gives the firmware size.
const std::vector<const char*> wholeUpdate = {
    R"("0|0|Connected")",
    R"("2|0|Current firmware version: WL-4.2.17")",
    R"("1|0|File in size: 3000")",
    R"("3|0|Crc enabled correctly")",
    R"("5|0|Firmware upload initialized correctly")",
    R"("6|952|Firmware packet sent, remaining: 952")",
    R"("6|0|Firmware packet sent, remaining: 0")",
    R"("4|0|Firmware confirmed from device")",
    R"("8|0|Device restarted correctly")",
};

TEST(ResultLine, ReadsFieldsAndUndoesTheDebugStreamEscapes) {
    struct Case {
        const char* line;
        int step;
        int value;
        const char* message;
    };
    const Case cases[] = {
        {R"("6|-1|Unable to send firmware packet!!! ERR|42\n")", 6, -1, "Unable to send firmware packet!!! ERR|42\n"},
        {R"("2|0|Current firmware version: say \"hi\" \\ \t\u001b[2J")", 2, 0,
            "Current firmware version: say \"hi\" \\ \t\x1b[2J"},
        {"\"1|0|File in size: 0\"\r", 1, 0, "File in size: 0"},
        {R"("7|0|odd \q escape")", 7, 0, "odd \\q escape"},
    };
    for (const Case& c : cases) {
        const auto line = parseResultLine(QByteArray(c.line));
        ASSERT_TRUE(line) << c.line;
        EXPECT_EQ(line->step, c.step) << c.line;
        EXPECT_EQ(line->value, c.value) << c.line;
        EXPECT_EQ(line->message, QString::fromUtf8(c.message)) << c.line;
    }
    // Refused: empty, no quotes, a missing closing quote, a step that is not a number, and a line
    // without quotes.
    for (const char* notALine : {"", "QSocketNotifier: warning", "\"6|-1|no closing quote", "\"x|0|m\"", "6|0|m"})
        EXPECT_FALSE(parseResultLine(QByteArray(notALine))) << notALine;
}

TEST(ModuleOutcome, WholeUpdateIsUpdatedAndKeepsTheVersionAndProgress) {
    const ModuleProgress progress = fold(wholeUpdate);
    EXPECT_EQ(progress.version, QStringLiteral("WL-4.2.17"));
    EXPECT_EQ(progress.firmwareSize, 3000);
    EXPECT_EQ(progress.bytesRemaining, 0);
    EXPECT_EQ(progress.stepReached, 8);
    const ModuleResult result = settleOutcome(progress, exitedNormally);
    EXPECT_EQ(result.outcome, Outcome::Updated);
    EXPECT_FALSE(result.failedStep);
}

TEST(ModuleOutcome, FirstFailureLineNamesStepAndMessage) {
    struct Case {
        std::vector<const char*> lines;
        int step;
        const char* message;
    };
    // A value of -1 marks a failure, and the first such line decides the step and message: in the
    // last case the step-1 failure stands despite a later restart success and a later failure. A
    // step-7 checksum line with value 0 is not a failure.
    const Case cases[] = {
        {{R"("0|-1|Connection error!!!")"}, 0, "Connection error!!!"},
        {{R"("0|0|Connected")", R"("2|-1|Unable to get current firmware version!!!")"}, 2,
            "Unable to get current firmware version!!!"},
        // The checksum complaint is information; the failure is the line after it.
        {{R"("0|0|Connected")", R"("2|0|Current firmware version: A")", R"("1|0|File in size: 10")",
             R"("3|0|Crc enabled correctly")", R"("5|0|Firmware upload initialized correctly")",
             R"("7|0|Binary parse, Crc ERROR, crc is: 999, should be: 187")",
             R"("6|-1|Unable to send firmware packet!!! OK999")"},
            6, "Unable to send firmware packet!!! OK999"},
        // The restart failed after a confirmed upload: not updated.
        {{R"("4|0|Firmware confirmed from device")", R"("8|-1|Unable to restart the device!!!")"}, 8,
            "Unable to restart the device!!!"},
        {{R"("1|-1|File not exists!!!")", R"("8|0|Device restarted correctly")", R"("4|-1|later")"}, 1,
            "File not exists!!!"},
    };
    for (const Case& c : cases) {
        const ModuleResult result = settleOutcome(fold(c.lines), exitedNormally);
        EXPECT_EQ(result.outcome, Outcome::Failed) << c.message;
        EXPECT_EQ(result.failedStep, c.step) << c.message;
        EXPECT_EQ(result.message, QString::fromLatin1(c.message));
    }
}

// The version read at step 2 stays in the progress though step 3 then fails.
TEST(ModuleOutcome, VersionKeptWhenTheUpdateFailsLater) {
    const ModuleProgress progress = fold({R"("0|0|Connected")", R"("2|0|Current firmware version: WL-4.2.17")",
        R"("1|0|File in size: 10")", R"("3|-1|Unable to enable crc!!!")"});
    EXPECT_EQ(progress.version, QStringLiteral("WL-4.2.17"));
    EXPECT_EQ(settleOutcome(progress, exitedNormally).failedStep, 3);
}

TEST(ModuleOutcome, NoConclusionIsNoAnswerOrInterrupted) {
    // Every line of the update but the restart: the run never concluded.
    std::vector<const char*> cutShort(wholeUpdate.begin(), wholeUpdate.end() - 1);
    struct Case {
        std::vector<const char*> lines;
        ChildEnd end;
        Outcome outcome;
        const char* message;
    };
    // Without a conclusion the message gives the signal or the exit status; 127 is the status the
    // child exits with when exec fails. Only a child ended with the last flag set counts as
    // interrupted, and a finished update wins over the stop.
    const Case cases[] = {
        {{}, exitedNormally, Outcome::NoAnswer, "moduleflash ended without a result"},
        {{"garbage"}, ChildEnd{false, 0, 11, false}, Outcome::NoAnswer,
            "moduleflash ended by signal 11 without a result"},
        {cutShort, ChildEnd{true, 127, 0, false}, Outcome::NoAnswer,
            "moduleflash ended with status 127 without a result"},
        {cutShort, ChildEnd{false, 0, 15, true}, Outcome::Interrupted, "stopped by modulefleet"},
        // Done before the stop reached it: the module is updated all the same.
        {wholeUpdate, ChildEnd{false, 0, 15, true}, Outcome::Updated, ""},
    };
    for (const Case& c : cases) {
        const ModuleResult result = settleOutcome(fold(c.lines), c.end);
        EXPECT_EQ(result.outcome, c.outcome) << c.message;
        EXPECT_EQ(result.message, QString::fromLatin1(c.message));
    }
}

// A version-only pass needs the version line, not just the connection; and without versionOnly the
// same version line alone is no update.
TEST(ModuleOutcome, InventoryPassIsDoneOnceTheVersionIsRead) {
    const ModuleProgress read = fold({R"("0|0|Connected")", R"("2|0|Current firmware version: WL-4.2.17")"}, true);
    EXPECT_EQ(settleOutcome(read, exitedNormally).outcome, Outcome::VersionRead);
    const ModuleProgress connectedOnly = fold({R"("0|0|Connected")"}, true);
    EXPECT_EQ(settleOutcome(connectedOnly, exitedNormally).outcome, Outcome::NoAnswer);
    // Without --version-only the same lines are not an update.
    EXPECT_EQ(settleOutcome(fold({R"("2|0|Current firmware version: A")"}), exitedNormally).outcome, Outcome::NoAnswer);
}

}  // namespace
