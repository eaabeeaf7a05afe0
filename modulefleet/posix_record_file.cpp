// The record file on POSIX: O_APPEND, so each line lands at the end even
// when another run appends to the same file, and one write() per line, so
// a line is whole or absent. A short write (a full disk) is reported, not
// retried: a retry could split the line around another writer's.
#include "fleet_platform.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace fleet_platform {

int openRecord(const QString& path, QString& error) {
    const int fd = ::open(path.toLocal8Bit().constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        error = QStringLiteral("cannot open the record %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    return fd;
}

bool appendRecord(int record, const QByteArray& line, QString& error) {
    ssize_t written;
    do written = ::write(record, line.constData(), size_t(line.size()));
    while (written < 0 && errno == EINTR);
    if (written == ssize_t(line.size())) return true;
    error = written < 0 ? QString::fromLocal8Bit(std::strerror(errno)) : QStringLiteral("short write (disk full?)");
    return false;
}

}  // namespace fleet_platform
