// Children on POSIX: fork and exec with the pipes made close-on-exec, so a
// child never holds another child's pipe open. In the child, between fork
// and exec, only async-signal-safe calls run: the argument vector is built
// before the fork.
// The terminal sends Ctrl-C to its whole foreground process group; the
// child ignores SIGINT (the disposition survives exec, and moduleflash sets
// no handler of its own) so that the first Ctrl-C lets running updates
// finish. It stays in the group so that Ctrl-Z stops it with the fleet.
// PR_SET_PDEATHSIG ends it if modulefleet dies without cleaning up.
#include "fleet_platform.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fleet_platform {

namespace {

constexpr int execFailedStatus = 127;

void closeQuietly(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// Runs in the forked child: only async-signal-safe calls.
[[noreturn]] void becomeProgram(
    const char* path, char* const* argv, int nullFd, int pipeWrite, CapturedStream captured, pid_t parent) {
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The parent may have died before the line above took effect.
    if (::getppid() != parent) ::_exit(execFailedStatus);
    struct sigaction defaults {};
    defaults.sa_handler = SIG_DFL;
    for (int signo : {SIGTERM, SIGHUP, SIGPIPE}) ::sigaction(signo, &defaults, nullptr);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGINT, &ignore, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);

    const bool errorCaptured = captured == CapturedStream::StandardError;
    if (::dup2(nullFd, STDIN_FILENO) < 0 || ::dup2(errorCaptured ? nullFd : pipeWrite, STDOUT_FILENO) < 0 ||
        ::dup2(errorCaptured ? pipeWrite : nullFd, STDERR_FILENO) < 0)
        ::_exit(execFailedStatus);
    ::execv(path, argv);
    ::_exit(execFailedStatus);
}

}  // namespace

std::optional<Child> startChild(
    const QString& program, const QStringList& arguments, CapturedStream captured, QString& error) {
    std::vector<QByteArray> words{program.toLocal8Bit()};
    for (const QString& argument : arguments) words.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    int nullFd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    int ends[2];
    if (nullFd < 0 || ::pipe2(ends, O_CLOEXEC) != 0) {
        error = QStringLiteral("cannot set up a child's pipes: ") + QString::fromLocal8Bit(std::strerror(errno));
        closeQuietly(nullFd);
        return std::nullopt;
    }
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) becomeProgram(words[0].constData(), argv.data(), nullFd, ends[1], captured, parent);
    const int forkErrno = errno;
    closeQuietly(nullFd);
    closeQuietly(ends[1]);
    if (pid < 0) {
        closeQuietly(ends[0]);
        error = QStringLiteral("cannot start %1: %2").arg(program, QString::fromLocal8Bit(std::strerror(forkErrno)));
        return std::nullopt;
    }
    ::fcntl(ends[0], F_SETFL, ::fcntl(ends[0], F_GETFL) | O_NONBLOCK);
    return Child{long(pid), ends[0]};
}

bool readAvailable(int& pipe, QByteArray& into) {
    char block[4096];
    for (;;) {
        const ssize_t got = ::read(pipe, block, sizeof block);
        if (got > 0) {
            into.append(block, int(got));
            continue;
        }
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && errno == EAGAIN) return true;
        closeQuietly(pipe);
        return false;
    }
}

void closeHandle(int& handle) { closeQuietly(handle); }

void stopChild(const Child& child, bool hard) { ::kill(pid_t(child.id), hard ? SIGKILL : SIGTERM); }

std::optional<ChildEnd> reapChild(const Child& child, bool wait) {
    int status = 0;
    pid_t done;
    do done = ::waitpid(pid_t(child.id), &status, wait ? 0 : WNOHANG);
    while (done < 0 && errno == EINTR);
    if (done == 0) return std::nullopt;
    ChildEnd end;
    // A child that is already gone (reaped elsewhere) is reported as ended with no result.
    if (done < 0) return end;
    end.exited = WIFEXITED(status);
    end.exitCode = end.exited ? WEXITSTATUS(status) : 0;
    end.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return end;
}

std::vector<int> waitReadable(const std::vector<int>& handles, int timeoutMs) {
    std::vector<pollfd> polled;
    for (int handle : handles) polled.push_back(pollfd{handle, POLLIN, 0});
    std::vector<int> ready;
    if (::poll(polled.data(), nfds_t(polled.size()), timeoutMs) <= 0) return ready;
    for (const pollfd& entry : polled)
        if (entry.revents != 0) ready.push_back(entry.fd);
    return ready;
}

}  // namespace fleet_platform
