// The command line: accepted forms in any order, and each refusal with its reason.
#include "fleet_command_line.h"

#include "qt_print.h"

#include <gtest/gtest.h>

namespace {

using Request = FleetCommandLine::Request;

// Splits on spaces and drops empty pieces, so "" becomes an empty argument list; an argument that
// is itself empty cannot be written this way, hence the explicit list in the last test.
FleetCommandLine read(const QString& words) { return readFleetCommandLine(words.split(' ', Qt::SkipEmptyParts)); }

TEST(FleetCommandLine, AcceptedLines) {
    struct Case {
        const char* words;
        int jobs;
        bool versionOnly;
        const char* record;
        const char* firmware;
        const char* list;
    };
    // When a field is not given, jobs is 4 and the paths are empty; a list of "-" leaves listPath
    // empty like no list at all, and "--" ends the options so "-odd-name.bin" is the firmware
    // file. Both "--jobs 8" and "--jobs=1" forms are read, in any position.
    const Case cases[] = {
        {"fw.bin", 4, false, "", "fw.bin", ""},
        {"fw.bin -", 4, false, "", "fw.bin", ""},
        {"fw.bin site.txt", 4, false, "", "fw.bin", "site.txt"},
        {"--jobs 8 fw.bin site.txt", 8, false, "", "fw.bin", "site.txt"},
        {"fw.bin --jobs=1 site.txt --record log.jsonl", 1, false, "log.jsonl", "fw.bin", "site.txt"},
        {"--record=a.jsonl --jobs 64 fw.bin", 64, false, "a.jsonl", "fw.bin", ""},
        {"--version-only", 4, true, "", "", ""},
        {"--version-only site.txt --jobs 2", 2, true, "", "", "site.txt"},
        {"-- -odd-name.bin", 4, false, "", "-odd-name.bin", ""},
    };
    for (const Case& c : cases) {
        const FleetCommandLine line = read(QString::fromLatin1(c.words));
        // ASSERT stops at a refused line, since its options would not be meaningful to compare.
        ASSERT_EQ(line.request, Request::Run) << c.words << ": " << line.error.toStdString();
        EXPECT_EQ(line.options.jobs, c.jobs) << c.words;
        EXPECT_EQ(line.options.versionOnly, c.versionOnly) << c.words;
        EXPECT_EQ(line.options.recordPath, QString::fromLatin1(c.record)) << c.words;
        EXPECT_EQ(line.options.firmwarePath, QString::fromLatin1(c.firmware)) << c.words;
        EXPECT_EQ(line.options.listPath, QString::fromLatin1(c.list)) << c.words;
    }
}

TEST(FleetCommandLine, RefusedLinesSayWhy) {
    struct Case {
        const char* words;
        const char* error;
    };
    // Errors are matched by prefix. Jobs must lie in 1 to 64, and "-3", "four" and an empty
    // "--jobs=" all fail as not a number, while an empty "--record=" gets its own "needs a file
    // name" reason. With --version-only the only operand is the list, so a firmware file plus a
    // list is one operand too many.
    const Case cases[] = {
        {"", "the firmware file is missing"},
        {"--jobs 4", "the firmware file is missing"},
        {"--jobs 0 fw.bin", "--jobs needs a number from 1 to 64, not \"0\""},
        {"--jobs 65 fw.bin", "--jobs needs a number from 1 to 64"},
        {"--jobs -3 fw.bin", "--jobs needs a number"},
        {"--jobs four fw.bin", "--jobs needs a number"},
        {"--jobs= fw.bin", "--jobs needs a number"},
        {"fw.bin --jobs", "--jobs needs a value"},
        {"fw.bin --record", "--record needs a value"},
        {"--record= fw.bin", "--record needs a file name"},
        {"--version-only=yes", "--version-only takes no value"},
        {"--force fw.bin", "unknown option --force"},
        {"fw.bin a.txt b.txt", "too many operands"},
        {"--version-only fw.bin site.txt", "too many operands"},
        {"fw.bin --help", "unknown option --help"},
    };
    for (const Case& c : cases) {
        const FleetCommandLine line = read(QString::fromLatin1(c.words));
        EXPECT_EQ(line.request, Request::Refused) << c.words;
        EXPECT_TRUE(line.error.startsWith(QString::fromLatin1(c.error)))
            << c.words << " gave " << line.error.toStdString();
    }
}

TEST(FleetCommandLine, HelpAndVersionOnlyAsTheOneWord) {
    EXPECT_EQ(read("--help").request, Request::Help);
    EXPECT_EQ(read("--version").request, Request::Version);
    // A single empty argument is refused rather than taken as no arguments.
    EXPECT_EQ(readFleetCommandLine({QString()}).request, Request::Refused);
}

}  // namespace
