// Standard output on POSIX: whether it is a terminal, its size, and whole
// writes that go on after a partial write or an interrupted one.
#include "fleet_platform.h"

#include <cerrno>
#include <sys/ioctl.h>
#include <unistd.h>

namespace fleet_platform {

bool outputIsTerminal() { return ::isatty(STDOUT_FILENO) == 1; }

ScreenSize screenSize() {
    ScreenSize size;
    winsize window{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &window) == 0 && window.ws_col > 0 && window.ws_row > 0) {
        size.columns = window.ws_col;
        size.rows = window.ws_row;
    }
    return size;
}

namespace {

void writeAll(int fd, const QByteArray& bytes) {
    const char* next = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, next, size_t(left));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        next += written;
        left -= written;
    }
}

}  // namespace

void writeOutput(const QByteArray& bytes) { writeAll(STDOUT_FILENO, bytes); }
void writeError(const QByteArray& bytes) { writeAll(STDERR_FILENO, bytes); }

}  // namespace fleet_platform
