#include "job_shell.h"

#include "process_state.h"

#include <csignal>

namespace panel_e2e {

namespace {

// The shell prints each status as "<st:N>"; the command that asks for it
// does not contain the marker, so the terminal's echo of it never matches.
const std::string kStatusCommand = "printf '<%s:%s>\\n' st $?";
const std::string kStatusMarker = "<st:";

}  // namespace

JobShell::JobShell(const std::string& workingDirectory)
    : shell_(test_support::LaunchPlan{{"bash", "--norc", "--noprofile", "--noediting", "-i"}, workingDirectory,
          {{"HISTFILE", ""}, {"PS1", "$ "}}}) {}

JobShell::~JobShell() {
    for (pid_t job : jobs_) kill(job, SIGKILL);
}

void JobShell::type(const std::string& commandLine) { shell_.sendKeys(commandLine + "\n"); }

void JobShell::press(const std::string& keys) { shell_.sendKeys(keys); }

int JobShell::lastStatus(const test_support::Deadline& deadline) {
    type(kStatusCommand);
    if (!shell_.readUntil(kStatusMarker, deadline) || !shell_.readUntil(">", deadline)) return -1;
    const std::string& shown = shell_.transcript();
    auto start = shown.rfind(kStatusMarker) + kStatusMarker.size();
    return std::stoi(shown.substr(start, shown.find('>', start) - start));
}

pid_t JobShell::newJob(const test_support::Deadline& deadline) {
    pid_t job = test_support::awaitChild(shell_.pid(), deadline);
    if (job > 0) jobs_.push_back(job);
    return job;
}

}  // namespace panel_e2e
