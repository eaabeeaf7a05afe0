// The message may itself hold "|" (text from the module), so only the first
// two separators count. Escapes are undone as the debug stream makes them:
// \" \\ \b \f \n \r \t, \uXXXX and \UXXXXXXXX for other unprintable
// characters; an escape this reader does not know is kept as written.
#include "result_line.h"

#include <QRegularExpression>

namespace {

QString unescape(const QString& text) {
    QString plain;
    plain.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('\\') || i + 1 == text.size()) {
            plain += c;
            continue;
        }
        const QChar kind = text[i + 1];
        const int hexDigits = kind == QLatin1Char('u') ? 4 : kind == QLatin1Char('U') ? 8 : 0;
        if (hexDigits > 0) {
            bool ok = false;
            const uint code = text.mid(i + 2, hexDigits).toUInt(&ok, 16);
            if (ok && text.mid(i + 2, hexDigits).size() == hexDigits) {
                const char32_t character = code;
                plain += QString::fromUcs4(&character, 1);
                i += 1 + hexDigits;
                continue;
            }
            plain += c;
            continue;
        }
        static const QString from = QStringLiteral("\"\\bfnrt");
        static const QString to = QStringLiteral("\"\\\b\f\n\r\t");
        const int known = from.indexOf(kind);
        if (known < 0) {
            plain += c;
            continue;
        }
        plain += to[known];
        ++i;
    }
    return plain;
}

}  // namespace

std::optional<ResultLine> parseResultLine(const QByteArray& line) {
    static const QRegularExpression shape(QStringLiteral("^\"(-?[0-9]{1,9})\\|(-?[0-9]{1,10})\\|(.*)\"$"),
        QRegularExpression::DotMatchesEverythingOption);
    QString text = QString::fromUtf8(line);
    // A line written in text mode (Windows) ends with CR LF.
    if (text.endsWith(QLatin1Char('\r'))) text.chop(1);
    const QRegularExpressionMatch match = shape.match(text);
    if (!match.hasMatch()) return std::nullopt;
    bool valueOk = false;
    ResultLine result;
    result.step = match.captured(1).toInt();
    result.value = match.captured(2).toInt(&valueOk);
    if (!valueOk) return std::nullopt;
    result.message = unescape(match.captured(3));
    return result;
}
