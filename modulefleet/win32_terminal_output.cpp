// Standard output on Windows: a console counts as a terminal only when it
// takes the cursor escapes the live table draws with (virtual terminal
// processing, turned on here); an older console gets plain lines, as a
// pipe or a file does. The console is told the bytes are UTF-8.
#include "fleet_platform.h"

#include <windows.h>

namespace fleet_platform {

bool outputIsTerminal() {
    const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (!::GetConsoleMode(output, &mode)) return false;
    if (!::SetConsoleMode(output, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) return false;
    ::SetConsoleOutputCP(CP_UTF8);
    return true;
}

ScreenSize screenSize() {
    ScreenSize size;
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (::GetConsoleScreenBufferInfo(::GetStdHandle(STD_OUTPUT_HANDLE), &info)) {
        size.columns = info.srWindow.Right - info.srWindow.Left + 1;
        size.rows = info.srWindow.Bottom - info.srWindow.Top + 1;
    }
    return size;
}

namespace {

void writeAll(DWORD which, const QByteArray& bytes) {
    const HANDLE output = ::GetStdHandle(which);
    const char* next = bytes.constData();
    DWORD left = DWORD(bytes.size());
    while (left > 0) {
        DWORD written = 0;
        if (!::WriteFile(output, next, left, &written, nullptr) || written == 0) return;
        next += written;
        left -= written;
    }
}

}  // namespace

void writeOutput(const QByteArray& bytes) { writeAll(STD_OUTPUT_HANDLE, bytes); }
void writeError(const QByteArray& bytes) { writeAll(STD_ERROR_HANDLE, bytes); }

}  // namespace fleet_platform
