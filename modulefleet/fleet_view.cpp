// Every line is cut to the screen's width less one, so no line wraps and
// the cursor-up count of the next redraw stays right. Text that comes from
// a module (its version, a quoted reply) has its control characters blanked
// out: an escape sequence from a module must not drive the terminal.
#include "fleet_view.h"

#include <algorithm>

namespace {

// The label column grows to the longest label, including the "MODULE" header, but never past 32
// characters. The step and bytes columns have fixed widths.
constexpr int labelColumnMax = 32;
constexpr int stateColumn = 24;
constexpr int remainingColumn = 12;
constexpr int headerAndStatusLines = 2;

// A finished module with a failed step shows that step's number and name, for example "failed at 6
// upload". A running module shows the step of its latest line, or "starting" before any line has
// arrived.
QString stateText(const ModuleView& module) {
    if (module.state == SlotState::Waiting) return QStringLiteral("waiting");
    if (module.state == SlotState::Done) {
        if (module.result.failedStep)
            return QStringLiteral("failed at %1 %2")
                .arg(*module.result.failedStep)
                .arg(stepName(*module.result.failedStep));
        return outcomeName(module.result.outcome);
    }
    if (!module.progress || !module.progress->stepReached) return QStringLiteral("starting");
    const int step = *module.progress->stepReached;
    return QStringLiteral("%1 %2").arg(step).arg(stepName(step));
}

// Shows the bytes still to send once step 6 reports them, and before that the firmware size as
// moduleflash read it. It shows "-" when there is no progress or neither number is known, as in an
// inventory pass.
QString remainingText(const ModuleView& module) {
    if (!module.progress) return QStringLiteral("-");
    if (module.progress->bytesRemaining) return QString::number(*module.progress->bytesRemaining);
    if (module.progress->firmwareSize) return QString::number(*module.progress->firmwareSize);
    return QStringLiteral("-");
}

// Control characters are blanked before the cut. A width of 0 or 1 gives an empty line.
QString fitted(const QString& line, int width) { return printable(line).left(std::max(width - 1, 0)); }

}  // namespace

QString printable(const QString& text) {
    QString shown = text;
    for (QChar& c : shown)
        if (c.category() == QChar::Other_Control) c = QLatin1Char(' ');
    return shown;
}

// Tenths are cut, not rounded: 1599 ms gives 1 and 599 / 100 = 5, so "1.5 s".
QString formatElapsed(qint64 milliseconds) {
    return QStringLiteral("%1.%2 s").arg(milliseconds / 1000).arg(milliseconds % 1000 / 100);
}

QStringList renderTable(const std::vector<ModuleView>& modules, const QString& status, int width, int height) {
    int labelWidth = int(QStringLiteral("MODULE").size());
    for (const ModuleView& module : modules) labelWidth = std::max(labelWidth, int(module.label.size()));
    labelWidth = std::min(labelWidth, labelColumnMax);

    // Negative field widths pad on the right, so labels and steps are left-aligned. The positive
    // width right-aligns the byte count. Labels are cut to labelWidth first so longer ones do not
    // push the columns out of line.
    const auto row = [&](const QString& label, const QString& state, const QString& remaining, const QString& elapsed) {
        return fitted(QStringLiteral("%1  %2 %3  %4")
                          .arg(label.left(labelWidth), -labelWidth)
                          .arg(state, -stateColumn)
                          .arg(remaining, remainingColumn)
                          .arg(elapsed),
            width);
    };
    const auto moduleRow = [&](const ModuleView& module) {
        const bool neverRan = module.state == SlotState::Waiting || module.result.outcome == Outcome::NotStarted;
        // A module that never ran leaves the elapsed column blank instead of showing "0.0 s".
        const QString elapsed = neverRan ? QString() : formatElapsed(module.elapsedMs);
        return row(module.label, stateText(module), remainingText(module), elapsed);
    };

    QStringList lines{
        row(QStringLiteral("MODULE"), QStringLiteral("STEP"), QStringLiteral("BYTES LEFT"), QStringLiteral("ELAPSED"))};
    // When the header, every module and the status fit in `height` rows, all modules get a row.
    // For example, 10 modules need 12 rows.
    if (int(modules.size()) + headerAndStatusLines <= height) {
        for (const ModuleView& module : modules) lines << moduleRow(module);
    } else {
        int waiting = 0;
        int done = 0;
        // One row of the room is kept for the count line. With a height of 10, room is 7: the
        // header plus running rows while the list holds at most 7 lines, so 7 lines before the
        // last row is added, then the count line and the status, 10 lines in all.
        const int room = std::max(height - headerAndStatusLines - 1, 0);
        for (const ModuleView& module : modules) {
            if (module.state == SlotState::Running && lines.size() <= room) lines << moduleRow(module);
            waiting += module.state == SlotState::Waiting;
            done += module.state == SlotState::Done;
        }
        lines << fitted(QStringLiteral("... %1 waiting, %2 done").arg(waiting).arg(done), width);
    }
    lines << fitted(status, width);
    return lines;
}

QByteArray redrawFrame(int previousLines, const QStringList& lines) {
    QByteArray frame;
    // "\r" goes to column 0 and "ESC[nA" moves up n lines, back to the first row drawn last time.
    // This lands there because every line, the last included, ended with "\n".
    if (previousLines > 0) frame += "\r\x1b[" + QByteArray::number(previousLines) + "A";
    // Each line is cleared before it is written, so a shorter row leaves nothing of the longer one
    // it replaces.
    for (const QString& line : lines) frame += "\r\x1b[2K" + line.toUtf8() + "\n";
    // Whatever the terminal echoed below the table (a "^C") goes too.
    return frame + "\x1b[J";
}

QString startedLine(const ModuleView& module) { return printable(module.label + QStringLiteral(": started")); }

// Needs a module whose progress is set. If no version was reported, the line ends at "version ".
QString versionLine(const ModuleView& module) {
    return printable(module.label + QStringLiteral(": version ") + module.progress->version.value_or(QString()));
}

QString endedLine(const ModuleView& module) {
    QString line = module.label + QStringLiteral(": ") + outcomeName(module.result.outcome);
    if (module.result.failedStep)
        line +=
            QStringLiteral(" at step %1 (%2)").arg(*module.result.failedStep).arg(stepName(*module.result.failedStep));
    if (!module.result.message.isEmpty()) line += QStringLiteral(": ") + module.result.message;
    if (module.state == SlotState::Done && module.result.outcome != Outcome::NotStarted)
        line += QStringLiteral(" (%1)").arg(formatElapsed(module.elapsedMs));
    return printable(line);
}
