// moduleflash.exe under Wine against the module emulator, driven from the
// Linux side. Every scenario runs twice on fresh emulators, once with the
// Linux moduleflash and once with the Windows build, and the two must write
// the same result lines and leave the same firmware in the module. The
// serial runs reach the emulator's pseudo-terminal through a COM port of the
// Wine prefix, so they cross the Windows serial device.
#include "com_link.h"
#include "module_rig.h"
#include "wine_setup.h"

#include "child_process.h"
#include "file_io.h"
#include "temp_dir.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <iostream>

using namespace module_e2e;
using namespace wine_e2e;

namespace {

// COM9 is never linked (see com_link.cpp): a port that does not exist.
const std::string kMissingComPort = "COM9";
const std::string kRestarted = resultLine(8, 0, "Device restarted correctly");

std::vector<std::string> windowsCommand() { return {"wine", MODULEFLASH_EXE}; }

void runUnderWine(ModuleRig& rig) {
    rig.setUpdaterCommand(windowsCommand());
    for (const auto& [name, value] : wineEnvironment()) rig.setUpdaterVariable(name, value);
}

// A Windows program's text streams end their lines with CR LF; the lines
// without the CR, or a failure for the first line that lacks it.
std::vector<std::string> withoutCarriageReturns(const std::vector<std::string>& lines) {
    std::vector<std::string> stripped;
    for (const std::string& line : lines) {
        EXPECT_TRUE(!line.empty() && line.back() == '\r') << "line without CR LF: " << line;
        stripped.push_back(line.substr(0, line.empty() ? 0 : line.size() - 1));
    }
    return stripped;
}

struct Scenario {
    const char* name;
    Link link;
    std::vector<std::string> moduleOptions;
    long fileSize;  // -1: no FileIn word at all
    std::vector<std::string> words;
    std::string lastLine;  // what both builds must end with
};

void PrintTo(const Scenario& scenario, std::ostream* out) { *out << scenario.name; }

struct Outcome {
    UpdaterRun run;
    std::string firmware;
};

Outcome runScenario(const Scenario& scenario, bool windows) {
    ModuleRig rig;
    if (windows) runUnderWine(rig);
    rig.startModule(scenario.link, scenario.moduleOptions);
    std::vector<std::string> words = scenario.words;
    if (scenario.fileSize >= 0)
        words.push_back("FileIn=" + rig.writeFirmware("fw.bin", firmwareOfSize(std::size_t(scenario.fileSize))));
    std::unique_ptr<ComLink> com;
    std::vector<std::string> connection = rig.connectionWords();
    if (windows && scenario.link == Link::Serial) {
        com = std::make_unique<ComLink>(rig.address());
        connection = {"ConnectionType=ComPort", "ComPort=" + com->name()};
    }
    connection.insert(connection.end(), words.begin(), words.end());
    Outcome outcome{rig.runUpdater(connection, 120s), ""};
    rig.expectModuleEnded();
    outcome.firmware = rig.firmwareReceived();
    return outcome;
}

class ModuleUnderWine : public testing::TestWithParam<Scenario> {};

TEST_P(ModuleUnderWine, WritesTheLinuxBuildsLinesAndDeliversTheSameFirmware) {
    const Scenario& scenario = GetParam();
    const Outcome linux = runScenario(scenario, false);
    const Outcome windows = runScenario(scenario, true);

    ASSERT_FALSE(linux.run.lines.empty());
    EXPECT_EQ(linux.run.lines.back(), scenario.lastLine);
    EXPECT_TRUE(windows.run.status.exitedWith(0)) << windows.run.status.describe();
    EXPECT_EQ(windows.run.standardOutput, "");
    EXPECT_EQ(withoutCarriageReturns(windows.run.lines), linux.run.lines);
    // Compared whole, shown by size: the bytes themselves say little.
    EXPECT_TRUE(windows.firmware == linux.firmware)
        << "firmware received: " << windows.firmware.size() << " bytes, from Linux " << linux.firmware.size();
    if (scenario.lastLine == kRestarted) {
        EXPECT_TRUE(windows.firmware == firmwareOfSize(std::size_t(scenario.fileSize)))
            << "firmware received: " << windows.firmware.size() << " bytes";
    }
}

INSTANTIATE_TEST_SUITE_P(Scenarios, ModuleUnderWine,
    testing::Values(Scenario{"TcpUpdate", Link::Tcp, {}, 5000, {}, kRestarted},
        Scenario{"TcpVersionOnly", Link::Tcp, {"--version", "WL-9.9.1"}, 100, {"FirmwareVersionGetOnly"},
            resultLine(2, 0, "Current firmware version: WL-9.9.1")},
        Scenario{"TcpChecksumRequired", Link::Tcp, {"--checksum-required"}, 3000, {}, kRestarted},
        Scenario{"TcpMissingFile", Link::Tcp, {}, -1, {}, resultLine(1, -1, "File not exists!!!")},
        Scenario{"SerialUpdate", Link::Serial, {}, 3000, {}, kRestarted},
        Scenario{"SerialFragmentedReplies", Link::Serial, {"--fragment"}, 2100, {}, kRestarted},
        // The reads end at their time-out: the version query fails, no hang.
        Scenario{"SerialSilentModule", Link::Serial, {"--silent", "1"}, 100, {},
            resultLine(2, -1, "Unable to get current firmware version!!!")}),
    [](const testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });

// Runs moduleflash.exe alone, with these words; its lines without CR.
std::vector<std::string> windowsLinesAlone(const std::vector<std::string>& words) {
    ModuleRig rig;
    runUnderWine(rig);
    const UpdaterRun run = rig.runUpdater(words, 60s);
    EXPECT_TRUE(run.status.exitedWith(0)) << run.status.describe();
    return withoutCarriageReturns(run.lines);
}

TEST(ModuleUnderWineAlone, RefusedConnectionIsAConnectionError) {
    // A bound socket that does not listen: connections to its port are refused.
    const int bound = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(bound, reinterpret_cast<sockaddr*>(&address), length), 0);
    ASSERT_EQ(getsockname(bound, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::string port = std::to_string(ntohs(address.sin_port));

    EXPECT_EQ(windowsLinesAlone({"ConnectionType=Tcp", "RemoteAddress=127.0.0.1", "RemoteSocket=" + port}),
        std::vector<std::string>{resultLine(0, -1, "Connection error!!!")});
    close(bound);
}

TEST(ModuleUnderWineAlone, MissingComPortCannotBeOpened) {
    EXPECT_EQ(windowsLinesAlone({"ConnectionType=ComPort", "ComPort=" + kMissingComPort}),
        std::vector<std::string>{resultLine(0, -1, "Unable to open serial port!!!")});
}

// Without a console the result lines still reach standard error: a file
// gets the same bytes as the pipe of every other run.
TEST(ModuleUnderWineAlone, ResultLinesReachAFileAsAPipe) {
    ModuleRig rig;
    runUnderWine(rig);
    rig.setUpdaterCommand({"/bin/sh", "-c", "exec \"$@\" 2>stderr.txt", "sh", "wine", MODULEFLASH_EXE});
    const UpdaterRun toFile = rig.runUpdater({"ConnectionType=Tcp"}, 60s);
    EXPECT_TRUE(toFile.status.exitedWith(0)) << toFile.status.describe();
    EXPECT_EQ(test_support::readFile(rig.path("stderr.txt")), "\"0|-1|Connection error!!!\"\r\n");
    EXPECT_EQ(
        windowsLinesAlone({"ConnectionType=Tcp"}), std::vector<std::string>{resultLine(0, -1, "Connection error!!!")});
}

// The figure for the README, run by hand (it is no test of speed):
//   module_wine_e2e_tests --gtest_also_run_disabled_tests --gtest_filter='*FourMebibyte*'
// The emulator's log of 4000 commands would fill a pipe that nobody reads
// during the run, so it goes nowhere here.
TEST(ModuleUnderWineBench, DISABLED_FourMebibyteTcpUpload) {
    test_support::TempDir work;
    const std::string file = work.file("fw.bin");
    test_support::writeFile(file, firmwareOfSize(std::size_t(4) << 20));
    for (const bool windows : {false, true}) {
        test_support::ChildProcess module(
            {{"/bin/sh", "-c", "exec \"$@\" 2>/dev/null", "sh", MODULE_EMULATOR, "--tcp"}, work.path(), {}});
        const auto port = module.readLine(test_support::Deadline(5s));
        ASSERT_TRUE(port);
        std::vector<std::string> argv = windows ? windowsCommand() : std::vector<std::string>{MODULEFLASH};
        for (const std::string word : {"ConnectionType=Tcp", "RemoteAddress=127.0.0.1"}) argv.push_back(word);
        argv.push_back("RemoteSocket=" + *port);
        argv.push_back("FileIn=" + file);
        const test_support::Deadline clock(300s);
        test_support::ChildProcess updater(
            {argv, work.path(), windows ? wineEnvironment() : decltype(wineEnvironment()){}});
        EXPECT_TRUE(updater.waitForExit(clock).exitedWith(0));
        const auto elapsed = clock.elapsed();
        EXPECT_NE(updater.errorOutput().find(kRestarted), std::string::npos) << updater.errorOutput();
        // The start-up alone: a run that writes only the usage block.
        const test_support::Deadline startClock(60s);
        test_support::ChildProcess usage({windows ? windowsCommand() : std::vector<std::string>{MODULEFLASH},
            work.path(), windows ? wineEnvironment() : decltype(wineEnvironment()){}});
        EXPECT_TRUE(usage.waitForExit(startClock).exitedWith(0));
        std::cout << (windows ? "moduleflash.exe under Wine" : "moduleflash on Linux") << ": 4 MiB over TCP in "
                  << elapsed.count() << " ms; start-up alone " << startClock.elapsed().count() << " ms\n";
    }
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new WineSetup);
    return RUN_ALL_TESTS();
}
