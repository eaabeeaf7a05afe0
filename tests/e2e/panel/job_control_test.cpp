// The updater run as a technician's shell runs programs: stopped with
// Ctrl-Z, moved to the background and back, killed as a job, cut off from
// its shell, and with its console a pipe that closes early. Each time it ends
// or stops as the shell expects, and leaves the port and the terminal as it
// found them.
#include "child_process.h"
#include "job_shell.h"
#include "panel_rig.h"
#include "port_watch.h"
#include "process_state.h"

#include <csignal>
#include <gtest/gtest.h>
#include <termios.h>

using namespace panel_e2e;
using test_support::awaitKeyboardRead;
using test_support::awaitSignalTaken;
using test_support::awaitState;
using test_support::processState;
using test_support::sameLineDiscipline;

namespace {

// A status as the shell reports it: 128 plus the signal.
constexpr int kStoppedByTstp = 128 + SIGTSTP;
constexpr char kCtrlZ[] = "\x1a";
// A kill character no terminal starts with (Ctrl-B), as `stty kill ^B` sets it.
constexpr cc_t kChangedKillCharacter = 0x02;

bool inKeyMode(const termios& settings) { return (settings.c_lflag & (ICANON | ECHO)) == 0; }

bool keyModeBecomes(ConsoleProcess& console, bool wanted, const Deadline& deadline) {
    while (inKeyMode(console.currentSettings()) != wanted) {
        if (deadline.expired()) return false;
        console.readUntil("\x01", Deadline(1ms));  // drains the console while it waits
    }
    return true;
}

std::string updaterCommand(const std::vector<std::string>& arguments) {
    std::string line = std::string("'") + PANELFLASH + "'";
    for (const auto& argument : arguments) line += " " + argument;
    return line;
}

}  // namespace

TEST(JobControl, KillEndsAStoppedRunAndGivesThePortAndTheTerminalBack) {
    for (bool background : {false, true}) {
        SCOPED_TRACE(background ? "started in the background" : "stopped by Ctrl-Z at the file prompt");
        PanelRig rig;
        rig.startPanel({});
        PortWatch watch(rig.port());
        ASSERT_TRUE(watch.valid());
        JobShell shell(rig.directory());
        if (background) {
            // Its read of the file number stops it (SIGTTIN), holding the port.
            shell.type(updaterCommand({"KALDOR640", rig.port()}) + " &");
        } else {
            shell.type(updaterCommand({"KALDOR640", rig.port()}));
            ASSERT_TRUE(shell.console().readUntil(kPickPrompt, Deadline(10s))) << shell.console().transcript();
            shell.press(kCtrlZ);
        }
        pid_t job = shell.newJob(Deadline(5s));
        ASSERT_GT(job, 0);
        ASSERT_TRUE(awaitState(job, "T", Deadline(10s))) << shell.console().transcript();
        ASSERT_TRUE(watch.exclusive());

        shell.type("kill %1");
        ASSERT_TRUE(awaitState(job, "ZX", Deadline(10s))) << "state " << processState(job);
        // The shell learns how its jobs ended when it next waits for a child
        // (a program run in the foreground) and reports it before its prompt.
        shell.type("/bin/true");
        EXPECT_TRUE(shell.console().readUntil("Terminated", Deadline(10s))) << shell.console().transcript();
        EXPECT_FALSE(watch.exclusive()) << "the killed run left the port exclusive";
        EXPECT_TRUE(sameLineDiscipline(shell.console().settingsAtStart(), shell.console().currentSettings()));
    }
}

TEST(JobControl, CtrlZStopsTheRunAsTheDefaultWouldAndFgAfterBgTakesKeyModeBack) {
    PanelRig rig;
    JobShell shell(rig.directory());
    ConsoleProcess& console = shell.console();
    shell.type(updaterCommand({}));  // no arguments: an error, then a key wait
    ASSERT_TRUE(console.readUntil("Error: system control", Deadline(10s))) << console.transcript();
    pid_t job = shell.newJob(Deadline(5s));
    ASSERT_GT(job, 0);
    ASSERT_TRUE(awaitKeyboardRead(job, Deadline(10s)));
    ASSERT_TRUE(inKeyMode(console.currentSettings()));

    shell.press(kCtrlZ);
    ASSERT_TRUE(awaitState(job, "T", Deadline(10s)));
    EXPECT_EQ(shell.lastStatus(Deadline(10s)), kStoppedByTstp) << console.transcript();
    EXPECT_TRUE(sameLineDiscipline(console.settingsAtStart(), console.currentSettings())) << "stopped in key mode";

    // Changed while the run is stopped: the settings to restore at its exit.
    shell.type("stty kill ^B");
    // In the background its key wait stops it again; `fg` continues it.
    shell.type("bg");
    EXPECT_EQ(shell.lastStatus(Deadline(10s)), 0);
    ASSERT_TRUE(awaitState(job, "T", Deadline(10s)));
    shell.type("fg");
    EXPECT_TRUE(keyModeBecomes(console, true, Deadline(10s))) << "back in the foreground without key mode";

    shell.press("\r");
    ASSERT_TRUE(awaitState(job, "ZX", Deadline(10s))) << "one key did not end the run";
    EXPECT_EQ(shell.lastStatus(Deadline(10s)), 0);
    termios atEnd = console.currentSettings();
    EXPECT_TRUE(sameLineDiscipline(console.settingsAtStart(), atEnd));
    EXPECT_EQ(atEnd.c_cc[VKILL], kChangedKillCharacter) << "the exit restored the settings from before the stop";
}

TEST(JobControl, AnOrphanedRunIgnoresSigtstpAsTheDefaultWould) {
    PanelRig rig;
    JobShell shell(rig.directory());
    ConsoleProcess& console = shell.console();
    // A session of its own: no process of the shell's session is its parent.
    shell.type("setsid sh -c 'printf \"<%s:%s>\\n\" pid $$; exec " + updaterCommand({}) + "'");
    ASSERT_TRUE(console.readUntil("<pid:", Deadline(10s)));
    ASSERT_TRUE(console.readUntil(">", Deadline(5s)));
    const std::string& shown = console.transcript();
    auto at = shown.rfind("<pid:") + 5;
    pid_t run = std::stoi(shown.substr(at, shown.find('>', at) - at));
    ASSERT_TRUE(awaitKeyboardRead(run, Deadline(10s)));

    kill(run, SIGTSTP);
    ASSERT_TRUE(awaitSignalTaken(run, SIGTSTP, Deadline(5s)));
    EXPECT_TRUE(awaitKeyboardRead(run, Deadline(5s))) << "state " << processState(run);
    EXPECT_NE(processState(run), 'T') << "an orphaned run stopped";

    kill(run, SIGTERM);
    EXPECT_TRUE(awaitState(run, "ZX", Deadline(5s))) << "state " << processState(run);
    if (processState(run) == 'T') kill(run, SIGKILL);
    EXPECT_TRUE(sameLineDiscipline(console.settingsAtStart(), console.currentSettings()));
}

TEST(JobControl, AConsolePipeThatClosesEarlyDoesNotCutTheUploadShort) {
    PanelRig rig;
    rig.makeImage("KALDOR640", kMainPartSize, "kaldor640.bim");
    rig.startPanel({});
    // The file is picked from the pipe; its end answers every later key wait.
    test_support::ChildProcess pipeline({{"bash", "-c",
                                             "printf '1\\n' | " + updaterCommand({"KALDOR640", rig.port()}) +
                                                 " | head -c 300 >/dev/null; printf '<st:%s>' \"${PIPESTATUS[1]}\""},
        rig.directory(), {}});
    EXPECT_TRUE(pipeline.readUntil("<st:1>", Deadline(60s))) << pipeline.output() << pipeline.errorOutput();
    rig.stopPanel();
    EXPECT_TRUE(rig.flash() == rig.imageBody("kaldor640.bim")) << "the panel was left half written";
}
