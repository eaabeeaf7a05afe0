// The one seam between modulefleet and the operating system: child
// processes and their pipes, the stop signals, the terminal, the record
// file. Everything above it is portable Qt; each backend implements all of
// it (posix_*.cpp on Linux). Handles are plain ints owned by the caller.
#pragma once

#include "module_outcome.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace fleet_platform {

// A started child: its id and the read end of the pipe on the stream asked for.
struct Child {
    long id = -1;
    int pipe = -1;
};

enum class CapturedStream { StandardOutput, StandardError };

// Starts `program` with `arguments`, standard input from the null device,
// the captured stream on a pipe and the other one on the null device. The
// child ignores the terminal's interrupt key (the fleet decides when a run
// ends) and is ended if modulefleet dies first.
std::optional<Child> startChild(
    const QString& program, const QStringList& arguments, CapturedStream captured, QString& error);
// Appends what the pipe holds now; false once it is at its end (and closes it).
bool readAvailable(int& pipe, QByteArray& into);
// Asks the child to end (hard: at once, no cleanup).
void stopChild(const Child& child, bool hard);
// How the child ended; nothing while it still runs, unless `wait` is set.
std::optional<ChildEnd> reapChild(const Child& child, bool wait = false);
void closeHandle(int& handle);

// Waits until one of `handles` can be read or `timeoutMs` pass (-1: no
// limit); gives the readable ones.
std::vector<int> waitReadable(const std::vector<int>& handles, int timeoutMs);

// SIGINT, SIGTERM and SIGHUP are turned into bytes on a handle that the
// main loop waits on. The handle, or -1 with `error` set.
int installStopSignals(QString& error);
// The signals that came since the last call, in order.
std::vector<int> takeStopSignals(int handle);
int interruptSignal();  // the terminal's interrupt key (Ctrl-C)

bool outputIsTerminal();
struct ScreenSize {
    int columns = 80;
    int rows = 24;
};
ScreenSize screenSize();
// Writes all of `bytes` to standard output or standard error (a closed
// output is not an error).
void writeOutput(const QByteArray& bytes);
void writeError(const QByteArray& bytes);

// Opens the record for appending (created 0644 when new); -1 with `error` set.
int openRecord(const QString& path, QString& error);
// One whole line in one write, so concurrent writers never interleave lines.
bool appendRecord(int record, const QByteArray& line, QString& error);

}  // namespace fleet_platform
