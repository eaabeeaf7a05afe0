// Stop signals through a self-pipe: the handler only writes the signal's
// number as one byte to a non-blocking pipe (async-signal-safe, and never
// blocks even if the main loop lags), and the main loop reads it beside
// the children's pipes. A full pipe drops the byte: the loop has plenty
// queued already. SIGPIPE is ignored so that a closed output never ends
// the run before its records are written.
#include "fleet_platform.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace fleet_platform {

namespace {

int signalPipeWrite = -1;

void onStopSignal(int signo) {
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signo);
    [[maybe_unused]] const ssize_t written = ::write(signalPipeWrite, &byte, 1);
    errno = savedErrno;
}

}  // namespace

int installStopSignals(QString& error) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        error = QStringLiteral("cannot set up the signal pipe: ") + QString::fromLocal8Bit(std::strerror(errno));
        return -1;
    }
    signalPipeWrite = ends[1];
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int signo : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signo, &action, nullptr);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, nullptr);
    return ends[0];
}

std::vector<int> takeStopSignals(int handle) {
    std::vector<int> signals;
    unsigned char bytes[64];
    ssize_t got;
    while ((got = ::read(handle, bytes, sizeof bytes)) > 0 || (got < 0 && errno == EINTR))
        for (ssize_t i = 0; i < got; ++i) signals.push_back(bytes[i]);
    return signals;
}

int interruptSignal() { return SIGINT; }

}  // namespace fleet_platform
