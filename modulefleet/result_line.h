// One result line of moduleflash as it arrives on its standard error:
// "step|value|message" between double quotes, with the message's quotes,
// backslashes and control characters escaped by Qt's debug stream. Reading
// it back gives the three fields and the message as the module meant it.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

struct ResultLine {
    int step = 0;
    int value = 0;
    QString message;
};

// Nothing for a line that is not a result line (a stray warning, half a line).
std::optional<ResultLine> parseResultLine(const QByteArray& line);
