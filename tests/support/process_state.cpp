#include "process_state.h"

#include <algorithm>
#include <fstream>
#include <poll.h>
#include <sys/syscall.h>

namespace test_support {

namespace {

// /proc gives no notice of a change, so the file is read again after this.
constexpr int kProbeIntervalMs = 1;

std::string procFile(pid_t pid, const std::string& name) { return "/proc/" + std::to_string(pid) + "/" + name; }

template <class Condition>
bool awaitTrue(Condition condition, const Deadline& deadline) {
    for (;;) {
        if (condition()) return true;
        if (deadline.expired()) return false;
        poll(nullptr, 0, kProbeIntervalMs);
    }
}

// The system call the process is blocked in and its first argument; call
// -1 while it runs, is blocked outside a system call or is gone.
struct BlockedCall {
    long call = -1;
    std::string firstArgument;
};

BlockedCall blockedCall(pid_t pid) {
    std::ifstream syscallFile(procFile(pid, "syscall"));
    BlockedCall blocked;
    syscallFile >> blocked.call >> blocked.firstArgument;
    if (!syscallFile) blocked.call = -1;
    return blocked;
}

// The signal mask /proc/PID/status shows for `field` ("SigPnd", "ShdPnd").
unsigned long long statusMask(pid_t pid, const std::string& field) {
    std::ifstream status(procFile(pid, "status"));
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0) return std::stoull(line.substr(field.size() + 1), nullptr, 16);
    }
    return 0;
}

}  // namespace

char processState(pid_t pid) {
    std::ifstream stat(procFile(pid, "stat"));
    // getline, not a buffer iterator: a process that ends mid-read fails the
    // read (ESRCH), which the stream turns into an empty line, not a throw.
    std::string text;
    std::getline(stat, text);
    // The command name may hold blanks and parentheses: the state follows the last ')'.
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos || close + 2 >= text.size()) return 'X';
    return text[close + 2];
}

bool awaitState(pid_t pid, const std::string& states, const Deadline& deadline) {
    return awaitTrue([&] { return states.find(processState(pid)) != std::string::npos; }, deadline);
}

bool awaitSystemCall(pid_t pid, std::initializer_list<long> calls, const Deadline& deadline) {
    bool gone = false;
    const bool blocked = awaitTrue(
        [&] {
            gone = processState(pid) == 'X';
            return gone || std::find(calls.begin(), calls.end(), blockedCall(pid).call) != calls.end();
        },
        deadline);
    return blocked && !gone;
}

bool awaitTimedSleep(pid_t pid, const Deadline& deadline) {
    return awaitSystemCall(pid, {SYS_nanosleep, SYS_clock_nanosleep}, deadline);
}

bool awaitDescriptorWait(pid_t pid, const Deadline& deadline) {
    return awaitSystemCall(pid, {SYS_poll, SYS_ppoll, SYS_select, SYS_pselect6}, deadline);
}

bool awaitKeyboardRead(pid_t pid, const Deadline& deadline) {
    return awaitTrue(
        [&] {
            const BlockedCall blocked = blockedCall(pid);
            return blocked.call == SYS_read && blocked.firstArgument == "0x0";
        },
        deadline);
}

bool awaitSignalTaken(pid_t pid, int signalNumber, const Deadline& deadline) {
    const unsigned long long bit = 1ULL << (signalNumber - 1);
    return awaitTrue([&] { return ((statusMask(pid, "SigPnd") | statusMask(pid, "ShdPnd")) & bit) == 0; }, deadline);
}

pid_t awaitChild(pid_t pid, const Deadline& deadline) {
    pid_t child = -1;
    awaitTrue(
        [&] {
            std::ifstream children(procFile(pid, "task/" + std::to_string(pid) + "/children"));
            return static_cast<bool>(children >> child);
        },
        deadline);
    return child;
}

std::vector<pid_t> childrenOf(pid_t pid) {
    std::ifstream file(procFile(pid, "task/" + std::to_string(pid) + "/children"));
    std::vector<pid_t> children;
    for (pid_t child; file >> child;) children.push_back(child);
    return children;
}

bool awaitChildrenWaiting(pid_t pid, std::size_t count, const Deadline& deadline) {
    return awaitTrue(
        [&] {
            const std::vector<pid_t> children = childrenOf(pid);
            // A zero budget looks once at each child.
            return children.size() == count && std::all_of(children.begin(), children.end(), [](pid_t child) {
                return awaitDescriptorWait(child, Deadline(std::chrono::milliseconds(0)));
            });
        },
        deadline);
}

}  // namespace test_support
