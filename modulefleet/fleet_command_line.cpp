// Options may come in any order before and between the operands; "--"
// ends them, so a file named "-x" can still be given. "--jobs=N" and
// "--record=FILE" are taken too.
#include "fleet_command_line.h"

#include <QRegularExpression>

namespace {

FleetCommandLine refuse(const QString& why) {
    FleetCommandLine line;
    line.error = why;
    return line;
}

bool readJobs(const QString& text, int& jobs) {
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,4}$"));
    if (!digits.match(text).hasMatch()) return false;
    jobs = text.toInt();
    return jobs >= 1 && jobs <= maxJobs;
}

}  // namespace

QString fleetUsage() {
    return QStringLiteral(
        "usage: modulefleet [--jobs N] [--record FILE] FIRMWARE [LIST]\n"
        "       modulefleet --version-only [--jobs N] [--record FILE] [LIST]\n"
        "Updates every network module of LIST (standard input when absent or \"-\")\n"
        "with FIRMWARE, running moduleflash for each, up to N at once (default 4).\n"
        "LIST has one module a line: \"tcp ADDRESS PORT\" or \"serial PORT\"; \"#\" starts a comment.\n"
        "  --jobs N         at most N modules at once (1 to %1); one at a time on a serial port\n"
        "  --version-only   only read each module's firmware version (an inventory)\n"
        "  --record FILE    append one JSON line per module to FILE\n"
        "Exit status: 0 every module done, 1 some failed, 2 bad input or nothing started, 130 interrupted.\n")
        .arg(maxJobs);
}

FleetCommandLine readFleetCommandLine(const QStringList& arguments) {
    if (arguments.size() == 1 && arguments[0] == QLatin1String("--help"))
        return FleetCommandLine{FleetCommandLine::Request::Help, {}, {}};
    if (arguments.size() == 1 && arguments[0] == QLatin1String("--version"))
        return FleetCommandLine{FleetCommandLine::Request::Version, {}, {}};

    FleetOptions options;
    QStringList operands;
    bool optionsEnded = false;
    for (int index = 0; index < arguments.size(); ++index) {
        QString word = arguments[index];
        if (optionsEnded || word == QLatin1String("-") || !word.startsWith(QLatin1Char('-'))) {
            operands << word;
            continue;
        }
        if (word == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        QString value;
        bool valueAttached = false;
        const int equals = word.indexOf(QLatin1Char('='));
        if (equals > 0) {
            value = word.mid(equals + 1);
            word.truncate(equals);
            valueAttached = true;
        }
        const bool takesValue = word == QLatin1String("--jobs") || word == QLatin1String("--record");
        if (!takesValue && valueAttached) return refuse(word + QStringLiteral(" takes no value"));
        if (takesValue && !valueAttached) {
            if (index + 1 >= arguments.size()) return refuse(word + QStringLiteral(" needs a value"));
            value = arguments[++index];
        }
        if (word == QLatin1String("--jobs")) {
            if (!readJobs(value, options.jobs))
                return refuse(QStringLiteral("--jobs needs a number from 1 to %1, not \"%2\"").arg(maxJobs).arg(value));
        } else if (word == QLatin1String("--record")) {
            if (value.isEmpty()) return refuse(QStringLiteral("--record needs a file name"));
            options.recordPath = value;
        } else if (word == QLatin1String("--version-only")) {
            options.versionOnly = true;
        } else {
            return refuse(QStringLiteral("unknown option ") + arguments[index]);
        }
    }

    const int firmwareOperands = options.versionOnly ? 0 : 1;
    if (operands.size() < firmwareOperands) return refuse(QStringLiteral("the firmware file is missing"));
    if (operands.size() > firmwareOperands + 1)
        return refuse(QStringLiteral("too many operands: ") + operands.join(' '));
    if (firmwareOperands == 1) {
        options.firmwarePath = operands.takeFirst();
        if (options.firmwarePath.isEmpty()) return refuse(QStringLiteral("the firmware file name is empty"));
    }
    if (!operands.isEmpty() && operands[0] != QLatin1String("-")) options.listPath = operands[0];
    return FleetCommandLine{FleetCommandLine::Request::Run, options, {}};
}
