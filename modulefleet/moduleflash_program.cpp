// The version is read with a deadline, so a program that hangs on
// "--version" delays the run by seconds at most, and is then ended.
#include "moduleflash_program.h"

#include "fleet_platform.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QStandardPaths>

namespace {

const QString programName = QStringLiteral("moduleflash");
constexpr int versionWaitMs = 5000;

}  // namespace

QString locateModuleflash() {
    // The lookup adds the system's executable suffixes (".exe" on Windows).
    const QString beside = QStandardPaths::findExecutable(programName, {QCoreApplication::applicationDirPath()});
    return beside.isEmpty() ? QStandardPaths::findExecutable(programName) : beside;
}

QString moduleflashVersion(const QString& program) {
    QString error;
    auto child = fleet_platform::startChild(
        program, {QStringLiteral("--version")}, fleet_platform::CapturedStream::StandardOutput, error);
    if (!child) return QString();
    QByteArray output;
    const QDeadlineTimer deadline(versionWaitMs);
    while (child->pipe >= 0 && !deadline.hasExpired()) {
        fleet_platform::waitReadable({child->pipe}, int(deadline.remainingTime()));
        fleet_platform::readAvailable(child->pipe, output);
    }
    if (child->pipe >= 0) {
        fleet_platform::stopChild(*child, true);
        fleet_platform::closeHandle(child->pipe);
        output.clear();
    }
    // At the pipe's end (or killed) the child has ended or is ending.
    fleet_platform::reapChild(*child, true);
    const QStringList words = QString::fromLocal8Bit(output).trimmed().split(QLatin1Char(' '));
    return words.size() == 2 && words[0] == programName ? words[1] : QString();
}
