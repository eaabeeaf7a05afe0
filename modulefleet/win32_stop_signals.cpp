// Stop signals from the console: the control handler runs on a thread of
// its own, records the event as a signal number in a feed and wakes the
// main loop (see win32_handle_table.h). Ctrl-C is the interrupt (the first
// starts no more modules, a second ends the running ones); Ctrl-Break and
// closing the console end the running ones, as a termination would.
// Closing the console ends the process as soon as the handler returns, so
// that handler waits for the main loop to finish (Windows still ends the
// process after its own few seconds): the records are written meanwhile.
#include "fleet_platform.h"
#include "win32_handle_table.h"

#include <csignal>

namespace fleet_platform {

namespace {

std::shared_ptr<win32::Feed> stopFeed;

BOOL WINAPI onConsoleControl(DWORD event) {
    const bool interrupt = event == CTRL_C_EVENT;
    if (!interrupt && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
    const char signo = char(interrupt ? SIGINT : SIGTERM);
    win32::feed(*stopFeed, &signo, 1);
    if (event == CTRL_CLOSE_EVENT) ::Sleep(INFINITE);
    return TRUE;
}

}  // namespace

int installStopSignals(QString& error) {
    stopFeed = std::make_shared<win32::Feed>();
    if (!::SetConsoleCtrlHandler(onConsoleControl, TRUE)) {
        error = QStringLiteral("cannot watch the console's Ctrl-C (error %1)").arg(::GetLastError());
        return -1;
    }
    return win32::addFeed(stopFeed);
}

std::vector<int> takeStopSignals(int handle) {
    std::vector<int> signals;
    const std::shared_ptr<win32::Feed> feed = win32::findFeed(handle);
    if (!feed) return signals;
    std::lock_guard<std::mutex> guard(feed->lock);
    for (const char byte : feed->bytes) signals.push_back(byte);
    feed->bytes.clear();
    return signals;
}

int interruptSignal() { return SIGINT; }

}  // namespace fleet_platform
