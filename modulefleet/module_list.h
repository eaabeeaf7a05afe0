// The list of modules a fleet run works on: one module a line, "tcp ADDRESS
// PORT" or "serial PORT", blank lines and "#" comments allowed. The parser
// is pure: it takes the list's text and gives the modules or the first bad
// line, so a run never starts on half a list.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

enum class Connection { Tcp, Serial };

struct ModuleAddress {
    Connection connection = Connection::Tcp;
    QString address;  // host or IP for TCP, the port name for serial
    int tcpPort = 0;  // TCP only
    int lineNumber = 0;

    // How the module is shown and recorded: "tcp 10.0.0.5 3000", "serial ttyUSB0".
    QString label() const;
    // The serial device this module occupies ("ttyUSB0" for both "ttyUSB0"
    // and "/dev/ttyUSB0"); empty for TCP, which never shares a port.
    QString serialDevice() const;
    // The words that lead moduleflash to this module.
    QStringList connectionWords() const;
};

struct ModuleList {
    std::vector<ModuleAddress> modules;
    QString error;  // "line N: why"; empty when the list was read whole
};

ModuleList parseModuleList(const QString& text);
