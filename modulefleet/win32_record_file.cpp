// The record file on Windows: opened with append access alone, so each
// write lands at the end even when another run appends to the same file,
// and one WriteFile per line, so a line is whole or absent. Others may read
// and append while it is open. A short write is reported, not retried.
#include "fleet_platform.h"
#include "win32_handle_table.h"

#include <QDir>

namespace fleet_platform {

int openRecord(const QString& path, QString& error) {
    const HANDLE file = ::CreateFileW(QDir::toNativeSeparators(path).toStdWString().c_str(), FILE_APPEND_DATA,
        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = QStringLiteral("cannot open the record %1 (error %2)").arg(path).arg(::GetLastError());
        return -1;
    }
    return win32::addFile(file);
}

bool appendRecord(int record, const QByteArray& line, QString& error) {
    DWORD written = 0;
    if (::WriteFile(win32::findFile(record), line.constData(), DWORD(line.size()), &written, nullptr) &&
        written == DWORD(line.size()))
        return true;
    error =
        written == 0 ? QStringLiteral("error %1").arg(::GetLastError()) : QStringLiteral("short write (disk full?)");
    return false;
}

}  // namespace fleet_platform
