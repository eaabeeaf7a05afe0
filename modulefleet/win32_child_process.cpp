// Children on Windows: CreateProcessW with standard input and the stream
// not captured on the null device and the captured one on an anonymous
// pipe, read by a thread of its own into a feed (see win32_handle_table.h),
// so the main loop waits on one event for all children.
// A child gets no console (DETACHED_PROCESS) in a process group of its own
// (CREATE_NEW_PROCESS_GROUP): the console's Ctrl-C, Ctrl-Break and close
// reach modulefleet alone, which decides when a run ends. Every child is
// put in one job object that kills its processes when its last handle
// closes, so the children die with modulefleet however it ends.
// Windows has no gentle way to ask a console-less process to end:
// stopping a child is TerminateProcess, soft or hard.
#include "fleet_platform.h"
#include "win32_handle_table.h"

#include <QDir>

#include <map>
#include <thread>

namespace fleet_platform {

namespace {

// The exit code a child that modulefleet ended reports.
constexpr DWORD terminatedExitCode = 1;

std::map<long, HANDLE> processes;

QString systemMessage(DWORD code) {
    wchar_t* text = nullptr;
    ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    QString message = text ? QString::fromWCharArray(text).trimmed() : QStringLiteral("error %1").arg(code);
    ::LocalFree(text);
    return message;
}

// One word of a command line as the C runtime splits it again: quoted when
// it holds a blank or a quote, with backslashes doubled before a quote.
QString quoted(const QString& word) {
    if (!word.isEmpty() && !word.contains(QLatin1Char(' ')) && !word.contains(QLatin1Char('\t')) &&
        !word.contains(QLatin1Char('"')))
        return word;
    QString text = QStringLiteral("\"");
    int backslashes = 0;
    for (const QChar c : word) {
        if (c == QLatin1Char('\\')) {
            ++backslashes;
            continue;
        }
        text += QString(c == QLatin1Char('"') ? 2 * backslashes + 1 : backslashes, QLatin1Char('\\'));
        text += c;
        backslashes = 0;
    }
    text += QString(2 * backslashes, QLatin1Char('\\'));
    return text + QLatin1Char('"');
}

HANDLE childrenJob() {
    static const HANDLE job = [] {
        const HANDLE created = ::CreateJobObjectW(nullptr, nullptr);
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        if (created) ::SetInformationJobObject(created, JobObjectExtendedLimitInformation, &limits, sizeof limits);
        return created;
    }();
    return job;
}

void readIntoFeed(HANDLE pipe, std::shared_ptr<win32::Feed> feed) {
    char block[4096];
    DWORD got = 0;
    while (::ReadFile(pipe, block, sizeof block, &got, nullptr) && got > 0) win32::feed(*feed, block, int(got));
    ::CloseHandle(pipe);
    win32::endFeed(*feed);
}

}  // namespace

std::optional<Child> startChild(
    const QString& program, const QStringList& arguments, CapturedStream captured, QString& error) {
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    const HANDLE null = ::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
        &inherited, OPEN_EXISTING, 0, nullptr);
    if (null == INVALID_HANDLE_VALUE || !::CreatePipe(&readEnd, &writeEnd, &inherited, 0) ||
        !::SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0)) {
        error = QStringLiteral("cannot set up a child's pipes: ") + systemMessage(::GetLastError());
        for (HANDLE handle : {null, readEnd, writeEnd})
            if (handle && handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
        return std::nullopt;
    }

    const bool errorCaptured = captured == CapturedStream::StandardError;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = null;
    startup.hStdOutput = errorCaptured ? null : writeEnd;
    startup.hStdError = errorCaptured ? writeEnd : null;
    QString commandLine = quoted(QDir::toNativeSeparators(program));
    for (const QString& argument : arguments) commandLine += QLatin1Char(' ') + quoted(argument);
    std::wstring line = commandLine.toStdWString();
    const std::wstring path = QDir::toNativeSeparators(program).toStdWString();
    PROCESS_INFORMATION started{};
    // Started suspended, so it is in the job before it can start anything itself.
    const BOOL ok = ::CreateProcessW(path.c_str(), line.data(), nullptr, nullptr, TRUE,
        CREATE_SUSPENDED | DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP | CREATE_UNICODE_ENVIRONMENT, nullptr, nullptr,
        &startup, &started);
    const DWORD createError = ::GetLastError();
    ::CloseHandle(null);
    ::CloseHandle(writeEnd);
    if (!ok) {
        ::CloseHandle(readEnd);
        error = QStringLiteral("cannot start %1: %2").arg(program, systemMessage(createError));
        return std::nullopt;
    }
    // Without the job (a system that refuses nested jobs) the child still
    // runs; it is only not ended with a modulefleet that dies uncleanly.
    if (const HANDLE job = childrenJob()) ::AssignProcessToJobObject(job, started.hProcess);
    ::ResumeThread(started.hThread);
    ::CloseHandle(started.hThread);

    auto feed = std::make_shared<win32::Feed>();
    std::thread(readIntoFeed, readEnd, feed).detach();
    const long id = long(started.dwProcessId);
    processes[id] = started.hProcess;
    return Child{id, win32::addFeed(feed)};
}

bool readAvailable(int& pipe, QByteArray& into) {
    const std::shared_ptr<win32::Feed> feed = win32::findFeed(pipe);
    bool ended = true;
    if (feed) {
        std::lock_guard<std::mutex> guard(feed->lock);
        into.append(feed->bytes);
        feed->bytes.clear();
        ended = feed->ended;
    }
    if (ended) closeHandle(pipe);
    return !ended;
}

void closeHandle(int& handle) {
    if (handle >= 0) win32::removeHandle(handle);
    handle = -1;
}

void stopChild(const Child& child, bool) {
    const auto found = processes.find(child.id);
    if (found != processes.end()) ::TerminateProcess(found->second, terminatedExitCode);
}

std::optional<ChildEnd> reapChild(const Child& child, bool wait) {
    ChildEnd end;
    const auto found = processes.find(child.id);
    // A child that is not known (already reaped) is reported as ended with no result.
    if (found == processes.end()) return end;
    if (::WaitForSingleObject(found->second, wait ? INFINITE : 0) == WAIT_TIMEOUT) return std::nullopt;
    DWORD code = 0;
    ::GetExitCodeProcess(found->second, &code);
    ::CloseHandle(found->second);
    processes.erase(found);
    end.exited = true;
    end.exitCode = int(code);
    return end;
}

std::vector<int> waitReadable(const std::vector<int>& handles, int timeoutMs) {
    // The event is reset before the feeds are looked at, so bytes that come
    // after the look set it again and end the wait.
    ::ResetEvent(win32::feedEvent());
    auto readable = [&handles] {
        std::vector<int> ready;
        for (int handle : handles) {
            const std::shared_ptr<win32::Feed> feed = win32::findFeed(handle);
            if (!feed) continue;
            std::lock_guard<std::mutex> guard(feed->lock);
            if (!feed->bytes.isEmpty() || feed->ended) ready.push_back(handle);
        }
        return ready;
    };
    std::vector<int> ready = readable();
    if (!ready.empty()) return ready;
    ::WaitForSingleObject(win32::feedEvent(), timeoutMs < 0 ? INFINITE : DWORD(timeoutMs));
    return readable();
}

}  // namespace fleet_platform
