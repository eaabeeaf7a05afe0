// What the technician sees while a fleet runs, as text only (the caller
// writes it). On a terminal: a table redrawn in place, one row per module
// (address, step reached, bytes still to send, elapsed time) and a status
// line. Elsewhere (a pipe, a log file): one plain line per event, so the
// output reads in order and nothing is overwritten.
#pragma once

#include "module_list.h"
#include "module_outcome.h"
#include "fleet_scheduler.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

struct ModuleView {
    QString label;
    SlotState state = SlotState::Waiting;
    const ModuleProgress* progress = nullptr;
    ModuleResult result;
    qint64 elapsedMs = 0;  // so far while running, in all once done
};

// The table's lines for a screen of `width` columns and `height` rows: a
// header, one row per module and `status`; when the modules do not fit, the
// rows of the running ones and one line that counts the rest.
QStringList renderTable(const std::vector<ModuleView>& modules, const QString& status, int width, int height);

// Bytes that replace the `previousLines` lines drawn last with `lines`:
// cursor up, then each line cleared and written, then the rest of the
// screen cleared.
QByteArray redrawFrame(int previousLines, const QStringList& lines);

// Plain lines, one per event.
QString startedLine(const ModuleView& module);
QString versionLine(const ModuleView& module);
QString endedLine(const ModuleView& module);

QString formatElapsed(qint64 milliseconds);
// The text with control characters (line feeds, escapes) turned into blanks.
QString printable(const QString& text);
