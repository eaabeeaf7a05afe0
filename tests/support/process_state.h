// What a running process is doing, as /proc shows it: its state (the third
// field of /proc/PID/stat), the system call it is blocked in (the first
// field of /proc/PID/syscall), its pending signals, its children. A test
// waits on them, with a deadline, for a moment that the process shows by no
// output, such as a pause, a wait for a key or a stop by a signal.
#pragma once

#include "deadline.h"

#include <initializer_list>
#include <string>
#include <vector>
#include <sys/types.h>

namespace test_support {

// The state letter of /proc/PID/stat ('R', 'S', 'T', 'Z', ...); 'X' (dead)
// once the process is gone.
char processState(pid_t pid);

// Waits until the state is one of `states` ("ZX": ended).
bool awaitState(pid_t pid, const std::string& states, const Deadline& deadline);

// Waits until the process is blocked in one of `calls` (SYS_ numbers);
// false at the deadline or when the process is gone.
bool awaitSystemCall(pid_t pid, std::initializer_list<long> calls, const Deadline& deadline);

// Waits until the process is asleep in a timed pause (nanosleep or
// clock_nanosleep).
bool awaitTimedSleep(pid_t pid, const Deadline& deadline);

// Waits until the process waits on a descriptor (poll, ppoll, select,
// pselect6), as a program waiting for a reply or a key does.
bool awaitDescriptorWait(pid_t pid, const Deadline& deadline);

// Waits until the process is blocked in a read of its standard input.
bool awaitKeyboardRead(pid_t pid, const Deadline& deadline);

// Waits until `signalNumber` is no longer pending for the process.
bool awaitSignalTaken(pid_t pid, int signalNumber, const Deadline& deadline);

// Waits for the first child of the process; -1 at the deadline.
pid_t awaitChild(pid_t pid, const Deadline& deadline);

// The processes `pid` has started and not yet reaped (the children of its
// main thread, which is where a single-threaded program forks); empty when
// it is gone.
std::vector<pid_t> childrenOf(pid_t pid);
// Waits until the process has exactly `count` children, each waiting on a
// descriptor (for a reply, say); false at the deadline.
bool awaitChildrenWaiting(pid_t pid, std::size_t count, const Deadline& deadline);

}  // namespace test_support
