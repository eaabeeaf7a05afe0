// How a fleet run is paced and stopped: never more moduleflash children
// than --jobs allows, and Ctrl-C once (finish what runs, start nothing
// more) or twice (end what runs), each module recorded as it ended.
// Emulators that hold their reply to the version query keep each child
// waiting for as long as the test needs; a line on an emulator's input
// lets its reply go.
#include "fleet_rig.h"

#include "process_state.h"

#include <csignal>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

namespace fleet_e2e {
namespace {

using test_support::awaitChildrenWaiting;
using test_support::childrenOf;
using test_support::Deadline;

const std::vector<std::string> holdVersionReply{"--hold", "1"};

// As the terminal does: Ctrl-C goes to the whole foreground group.
void pressCtrlC(test_support::ChildProcess& fleet) {
    for (pid_t child : childrenOf(fleet.pid())) ::kill(child, SIGINT);
    fleet.sendSignal(SIGINT);
}

void release(ModuleRig& module) { module.module().writeInput("\n"); }

TEST(FleetControl, NeverMoreChildrenThanJobs) {
    FleetRig site;
    for (int i = 0; i < 5; ++i) site.addModule(Link::Tcp, holdVersionReply);
    site.writeFile("site.txt", site.list());
    site.writeFile("fw.bin", module_e2e::firmwareOfSize(3000));
    const auto fleet = site.start({"--jobs", "2", "fw.bin", "site.txt"});
    fleet->closeInput();

    // Each module is released once two children wait; the next one starts
    // only after one has ended.
    for (auto& module : site.modules()) {
        const std::size_t left = site.modules().size() - std::size_t(&module - &site.modules()[0]);
        ASSERT_TRUE(awaitChildrenWaiting(fleet->pid(), std::min<std::size_t>(2, left), Deadline(20s)))
            << childrenOf(fleet->pid()).size() << " children";
        release(*module);
    }
    const FleetResult result = FleetRig::finish(*fleet);
    EXPECT_TRUE(result.status.exitedWith(0)) << result.status.describe() << result.output;
    EXPECT_NE(result.output.find("5 modules: 5 updated\n"), std::string::npos) << result.output;
}

TEST(FleetControl, FirstCtrlCLetsRunningModulesFinishAndStartsNoMore) {
    FleetRig site;
    ModuleRig& running = site.addModule(Link::Tcp, holdVersionReply);
    ModuleRig& next = site.addModule(Link::Tcp);
    ModuleRig& last = site.addModule(Link::Serial);
    site.writeFile("site.txt", site.list());
    const std::string firmware = module_e2e::firmwareOfSize(3000);
    site.writeFile("fw.bin", firmware);
    const auto fleet = site.start({"--jobs", "1", "--record", "audit.jsonl", "fw.bin", "site.txt"});
    fleet->closeInput();

    ASSERT_TRUE(awaitChildrenWaiting(fleet->pid(), 1, Deadline(20s)));
    pressCtrlC(*fleet);
    ASSERT_TRUE(fleet->readUntil("Stopping: running modules finish", Deadline(10s))) << fleet->output();
    release(running);
    const FleetResult result = FleetRig::finish(*fleet);

    EXPECT_TRUE(result.status.exitedWith(130)) << result.status.describe();
    EXPECT_EQ(running.firmwareReceived(), firmware);
    const auto records = site.records("audit.jsonl");
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records.at(site.listLine(running)).value("outcome").toString(), "updated");
    for (ModuleRig* untouched : {&next, &last}) {
        const QJsonObject& record = records.at(site.listLine(*untouched));
        EXPECT_EQ(record.value("outcome").toString(), "not started");
        EXPECT_TRUE(record.value("started").isNull());
        untouched->module().sendSignal(SIGTERM);
        untouched->expectModuleEnded();
        EXPECT_TRUE(untouched->commandsReceived().empty());
    }
    EXPECT_NE(result.output.find("3 modules: 1 updated, 2 not started\n"), std::string::npos) << result.output;
}

// On a terminal: the table, and the Ctrl-C key itself, which the line
// discipline sends to the whole foreground group, children included.
TEST(FleetControl, CtrlCKeyOnATerminalLetsTheRunningModuleFinish) {
    FleetRig site;
    ModuleRig& running = site.addModule(Link::Tcp, holdVersionReply);
    site.addModule(Link::Tcp);
    site.writeFile("site.txt", site.list());
    site.writeFile("fw.bin", module_e2e::firmwareOfSize(3000));
    const auto fleet = site.startOnConsole({"--jobs", "1", "fw.bin", "site.txt"});

    ASSERT_TRUE(awaitChildrenWaiting(fleet->pid(), 1, Deadline(20s)));
    ASSERT_TRUE(fleet->readUntil("1 running, 1 waiting, 0 ended  (Ctrl-C: start no more)", Deadline(10s)))
        << fleet->transcript();
    fleet->sendKeys("\x03");
    ASSERT_TRUE(fleet->readUntil("Stopping: running modules finish", Deadline(10s))) << fleet->transcript();
    release(running);
    const auto status = fleet->waitForExit(Deadline(30s));
    EXPECT_TRUE(status.exitedWith(130)) << status.describe();
    const std::string& shown = fleet->transcript();
    EXPECT_NE(shown.find("\x1b[2K" + site.listLine(running) + "  updated"), std::string::npos) << shown;
    EXPECT_NE(shown.find("2 modules: 1 updated, 1 not started"), std::string::npos) << shown;
    site.modules()[1]->module().sendSignal(SIGTERM);
    for (auto& module : site.modules()) module->expectModuleEnded();
}

TEST(FleetControl, SecondCtrlCEndsRunningModulesAndRecordsThemInterrupted) {
    FleetRig site;
    for (int i = 0; i < 2; ++i) site.addModule(Link::Tcp, holdVersionReply);
    site.writeFile("site.txt", site.list());
    site.writeFile("fw.bin", module_e2e::firmwareOfSize(3000));
    const auto fleet = site.start({"--record", "audit.jsonl", "fw.bin", "site.txt"});
    fleet->closeInput();

    ASSERT_TRUE(awaitChildrenWaiting(fleet->pid(), 2, Deadline(20s)));
    const std::vector<pid_t> children = childrenOf(fleet->pid());
    pressCtrlC(*fleet);
    ASSERT_TRUE(fleet->readUntil("Stopping:", Deadline(10s))) << fleet->output();
    pressCtrlC(*fleet);
    const FleetResult result = FleetRig::finish(*fleet, 20s);

    EXPECT_TRUE(result.status.exitedWith(130)) << result.status.describe();
    const auto records = site.records("audit.jsonl");
    ASSERT_EQ(records.size(), 2u);
    for (const auto& [module, record] : records) {
        EXPECT_EQ(record.value("outcome").toString(), "interrupted") << module;
        EXPECT_EQ(record.value("step_reached").toInt(), 0) << module;
        EXPECT_FALSE(record.value("ended").isNull());
    }
    // No child outlives the run: each one was reaped.
    for (pid_t child : children) EXPECT_NE(::kill(child, 0), 0) << child;
    // A held reply waits for its line even with the peer gone.
    for (auto& module : site.modules()) {
        release(*module);
        module->expectModuleEnded();
    }
}

TEST(FleetControl, StopSignalsEndRunningModulesAtOnce) {
    for (const int signo : {SIGTERM, SIGHUP}) {
        FleetRig site;
        site.addModule(Link::Tcp, holdVersionReply);
        site.writeFile("site.txt", site.list());
        site.writeFile("fw.bin", "firmware");
        const auto fleet = site.start({"--record", "audit.jsonl", "fw.bin", "site.txt"});
        fleet->closeInput();
        ASSERT_TRUE(awaitChildrenWaiting(fleet->pid(), 1, Deadline(20s)));
        fleet->sendSignal(signo);
        const FleetResult result = FleetRig::finish(*fleet, 20s);
        EXPECT_TRUE(result.status.exitedWith(128 + signo)) << signo << ": " << result.status.describe();
        const auto records = site.records("audit.jsonl");
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records.begin()->second.value("outcome").toString(), "interrupted");
        release(*site.modules()[0]);
        site.modules()[0]->expectModuleEnded();
    }
}

TEST(FleetControl, ChildrenDoNotOutliveAKilledFleet) {
    // The orphaned children come to this process, which can then see what ended them.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    FleetRig site;
    for (int i = 0; i < 2; ++i) site.addModule(Link::Tcp, holdVersionReply);
    site.writeFile("site.txt", site.list());
    site.writeFile("fw.bin", "firmware");
    const auto fleet = site.start({"fw.bin", "site.txt"});
    fleet->closeInput();
    ASSERT_TRUE(awaitChildrenWaiting(fleet->pid(), 2, Deadline(20s)));
    const std::vector<pid_t> children = childrenOf(fleet->pid());
    fleet->sendSignal(SIGKILL);
    fleet->waitForExit(Deadline(10s));
    // Left alone, moduleflash would give up on the held reply and exit by itself.
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << child << " status " << status;
    }
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
    for (auto& module : site.modules()) {
        release(*module);
        module->expectModuleEnded();
    }
}

}  // namespace
}  // namespace fleet_e2e
