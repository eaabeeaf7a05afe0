// Each line is split at blanks; a "#" starts a comment anywhere on a line.
// The words go into moduleflash's key=value words, which end a value at the
// first "=", so an address or port name with "=" in it is refused here
// rather than reaching the wrong module.
#include "module_list.h"

#include <QRegularExpression>

namespace {

constexpr int maxTcpPort = 65535;
const QString devicePrefix = QStringLiteral("/dev/");

// Only one to five digits are accepted, so signs, blanks and hex are refused and toInt cannot
// overflow. The range check then refuses 0 and values such as 70000.
std::optional<int> tcpPort(const QString& word) {
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,5}$"));
    if (!digits.match(word).hasMatch()) return std::nullopt;
    const int port = word.toInt();
    if (port < 1 || port > maxTcpPort) return std::nullopt;
    return port;
}

QString lineError(int lineNumber, const QString& why) { return QStringLiteral("line %1: %2").arg(lineNumber).arg(why); }

}  // namespace

QString ModuleAddress::label() const {
    if (connection == Connection::Serial) return QStringLiteral("serial ") + address;
    return QStringLiteral("tcp %1 %2").arg(address).arg(tcpPort);
}

// Only a leading "/dev/" is dropped. Any other path to the same device is compared as written.
QString ModuleAddress::serialDevice() const {
    if (connection != Connection::Serial) return QString();
    return address.startsWith(devicePrefix) ? address.mid(devicePrefix.size()) : address;
}

// The address goes to moduleflash as the list wrote it, with "/dev/" kept.
QStringList ModuleAddress::connectionWords() const {
    if (connection == Connection::Serial)
        return {QStringLiteral("ConnectionType=ComPort"), QStringLiteral("ComPort=") + address};
    return {QStringLiteral("ConnectionType=Tcp"), QStringLiteral("RemoteAddress=") + address,
        QStringLiteral("RemoteSocket=") + QString::number(tcpPort)};
}

ModuleList parseModuleList(const QString& text) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    ModuleList list;
    // Lines are split only at "\n", so a CRLF file leaves a trailing "\r", which the split at
    // blanks removes as whitespace. Line numbers count blank and comment lines too, so an error
    // names the line as it stands in the file.
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int index = 0; index < lines.size(); ++index) {
        const int lineNumber = index + 1;
        QString line = lines[index];
        const int comment = line.indexOf(QLatin1Char('#'));
        if (comment >= 0) line.truncate(comment);
        const QStringList words = line.split(blanks, Qt::SkipEmptyParts);
        if (words.isEmpty()) continue;

        // Clears every module already read and returns at once. The caller gets either all modules
        // with an empty error, or none with the first bad line's error.
        const auto refuse = [&](const QString& why) {
            list.modules.clear();
            list.error = lineError(lineNumber, why);
            return list;
        };
        // Every word is checked, the keyword too, before the line's form is looked at.
        for (const QString& word : words)
            if (word.contains(QLatin1Char('=')))
                return refuse(QStringLiteral("\"=\" cannot be part of a module's address"));

        ModuleAddress module;
        module.lineNumber = lineNumber;
        // Keywords match case-sensitively, so "TCP" is an unknown connection. The word count must
        // be exact, so "tcp host 3000 extra" is refused.
        if (words[0] == QLatin1String("tcp")) {
            if (words.size() != 3) return refuse(QStringLiteral("expected \"tcp ADDRESS PORT\""));
            const auto port = tcpPort(words[2]);
            if (!port) return refuse(QStringLiteral("TCP port must be a number from 1 to 65535: ") + words[2]);
            module.connection = Connection::Tcp;
            module.address = words[1];
            module.tcpPort = *port;
        } else if (words[0] == QLatin1String("serial")) {
            if (words.size() != 2) return refuse(QStringLiteral("expected \"serial PORT\""));
            module.connection = Connection::Serial;
            module.address = words[1];
        } else {
            return refuse(QStringLiteral("unknown connection \"%1\" (tcp or serial)").arg(words[0]));
        }
        // Two identical lines are kept as two modules.
        list.modules.push_back(module);
    }
    return list;
}
