// fieldflash-doctor.exe under Wine: a COM port that Wine maps to a
// pseudo-terminal is listed and found, whatever the case of its name; a
// name that is no COM port blocks, with the ports present listed.
#include "child_process.h"
#include "wine_setup.h"

#include <pty.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using test_support::ChildProcess;
using test_support::Deadline;
using wine_e2e::WineSetup;

namespace {

// Wine lists the COM ports that its registry maps to devices when its
// server starts.
constexpr char kPortsKey[] = "HKLM\\Software\\Wine\\Ports";

// A Wine tool run to its end, its output in the Wine log.
bool wineTool(std::vector<std::string> argv) {
    std::vector<std::string> shell{"/bin/sh", "-c", "exec \"$@\" >>\"$WINE_E2E_LOG\" 2>&1", "sh"};
    shell.insert(shell.end(), argv.begin(), argv.end());
    auto environment = wine_e2e::wineEnvironment();
    environment.emplace_back("WINE_E2E_LOG", wine_e2e::wineLog());
    ChildProcess tool({shell, "", environment});
    return tool.waitForExit(Deadline(120s)).exitedWith(0);
}

struct DoctorRun {
    test_support::ExitStatus status;
    std::string output;
};

DoctorRun runDoctor(const std::string& port) {
    ChildProcess run({{"wine", FIELDFLASH_DOCTOR_EXE, port}, "", wine_e2e::wineEnvironment()});
    DoctorRun result{run.waitForExit(Deadline(120s)), run.output()};
    return result;
}

TEST(DoctorUnderWine, AComPortIsFoundAndAMissingOneIsNot) {
    int master = -1;
    int slave = -1;
    char name[64] = {};
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    close(slave);
    ASSERT_TRUE(wineTool({"wine", "reg", "add", kPortsKey, "/v", "COM9", "/d", name, "/f"}));
    // The server that serves the next runs reads the mapping.
    wineTool({"wineserver", "-k"});
    ASSERT_TRUE(wineTool({"wineserver", "-w"}));
    ASSERT_TRUE(wineTool({"wineserver", "-p"}));

    for (const char* port : {"COM9", "com9"}) {
        DoctorRun found = runDoctor(port);
        EXPECT_TRUE(found.status.exitedWith(0)) << found.status.describe() << "\n" << found.output;
        EXPECT_NE(found.output.find("ok     COM9 is a serial port of this machine.\r\n"), std::string::npos)
            << found.output;
        EXPECT_NE(found.output.find("COM9 is usable."), std::string::npos) << found.output;
    }
    DoctorRun missing = runDoctor("COM8");
    EXPECT_TRUE(missing.status.exitedWith(1)) << missing.status.describe() << "\n" << missing.output;
    EXPECT_NE(missing.output.find("BLOCKS There is no COM8"), std::string::npos) << missing.output;
    EXPECT_NE(missing.output.find("COM9"), std::string::npos) << "the ports present are not listed:\n"
                                                              << missing.output;
    close(master);
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new WineSetup);
    return RUN_ALL_TESTS();
}
