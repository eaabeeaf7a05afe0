#include "findings.h"

#include "device_tables.h"
#include "update_exchanges.h"

namespace {

// Where a udev rule of our own goes.
constexpr char kRuleFile[] = "/etc/udev/rules.d/99-fieldflash.rules";

std::string joined(const std::vector<std::string>& parts, const char* separator) {
    std::string text;
    for (const std::string& part : parts) {
        text += (text.empty() ? "" : separator) + part;
    }
    return text;
}

std::string processText(const ProcessRef& process) {
    return "PID " + std::to_string(process.pid) + (process.name.empty() ? "" : " (" + process.name + ")");
}

// "2 min 24 s", "850 ms".
std::string durationText(unsigned long long ms) {
    if (ms < 1000) {
        return std::to_string(ms) + " ms";
    }
    unsigned long long seconds = (ms + 500) / 1000;
    if (seconds < 60) {
        return std::to_string(seconds) + " s";
    }
    return std::to_string(seconds / 60) + " min " + std::to_string(seconds % 60) + " s";
}

void add(std::vector<Finding>& findings, Verdict verdict, std::string text) {
    findings.push_back(Finding{verdict, std::move(text)});
}

std::string presentList(const PortFacts& facts) {
    std::vector<std::string> ports;
    for (const PresentPort& port : facts.presentPorts) {
        ports.push_back(port.stableNames.empty() ? port.path : port.path + " (" + joined(port.stableNames, ", ") + ")");
    }
    return joined(ports, ", ");
}

Finding missingDevice(const PortFacts& facts) {
    std::string text = "There is no " + facts.path + ": check the name, the cable and that the device is on. ";
    if (facts.presentPorts.empty()) {
        return Finding{Verdict::blocks, text +
                                            "No serial port is present at all: plug the device in (on Linux, "
                                            "`dmesg` shows what the kernel found)."};
    }
    return Finding{Verdict::blocks, text + "Serial ports present: " + presentList(facts) + "."};
}

void addKind(std::vector<Finding>& findings, const PortFacts& facts) {
    std::string text = facts.path + " is " + kindDescription(facts.kind);
    if (!facts.driver.empty()) {
        text += ", driver " + facts.driver;
    }
    if (!facts.stableNames.empty()) {
        text += "; also named " + joined(facts.stableNames, ", ") + ", a name that stays when it is replugged";
    }
    if (facts.farEnd && facts.kind == DeviceKind::pseudoTerminal) {
        text += "; its other end is held by " + processText(*facts.farEnd) + ", the program that answers on it";
    }
    if (facts.kind == DeviceKind::unknown) {
        add(findings, Verdict::advice, text + ": check that this is the port the device is on.");
    } else {
        add(findings, Verdict::fine, text + ".");
    }
}

std::string refusedAccess(const PortFacts& facts) {
    std::string text = "This user may not open " + facts.path + " to read and write";
    if (!facts.group) {
        return text + ": ask the administrator for access, or run as root.";
    }
    const GroupFacts& group = *facts.group;
    const std::string user = group.userName.empty() ? "the user" : group.userName;
    if (!group.groupCanReadWrite) {
        return text + ", and its mode gives its group (" + group.name +
               ") no access either: give it to the group with a udev rule (GROUP=\"dialout\", MODE=\"0660\") "
               "in " +
               kRuleFile + ", or run as root.";
    }
    if (group.processHasGroup) {
        return text + " although this login has its group " + group.name +
               ": an access list keeps it out; see `getfacl " + facts.path + "`.";
    }
    if (group.userListed) {
        return text + ": " + user + " is in its group " + group.name +
               ", but this login started before that: log out and in again (or restart), then retry.";
    }
    return text + ": it belongs to the group " + group.name + ", which " + user + " is not in: `sudo usermod -aG " +
           group.name + " " + user + "`, then log out and in again (a new login is needed after being added).";
}

void addHolders(std::vector<Finding>& findings, const PortFacts& facts) {
    for (const PortLock& lock : facts.locks) {
        if (lock.live) {
            add(findings, Verdict::blocks,
                "The lock file " + lock.path + " says " + processText({lock.holderPid, lock.holderName}) +
                    " holds the port: let that program finish, or end it.");
        } else if (lock.holderPid > 0) {
            add(findings, Verdict::advice,
                "The lock file " + lock.path + " names PID " + std::to_string(lock.holderPid) +
                    ", which is no longer running: it does not hold the port (panelflash replaces it); "
                    "it can be removed: `sudo rm " +
                    lock.path + "`.");
        } else {
            add(findings, Verdict::advice,
                "The lock file " + lock.path +
                    " names no process: it does not hold the port; "
                    "it can be removed: `sudo rm " +
                    lock.path + "`.");
        }
    }
    for (const ProcessRef& opener : facts.openers) {
        add(findings, Verdict::blocks,
            processText(opener) + " has the port open: close that program first (or `kill " +
                std::to_string(opener.pid) + "`).");
    }
    if (facts.controllingSession) {
        add(findings, Verdict::blocks,
            "The port is the terminal of a login session (" + processText(*facts.controllingSession) +
                "): panelflash never sends to a terminal someone works on; end that session or use the "
                "device's own port.");
    }
    if (facts.exclusive) {
        add(findings, Verdict::blocks,
            "Opening the port was refused as busy: a program holds it exclusively; end it (run this check as "
            "root to see every process).");
    }
    bool held = !facts.openers.empty() || facts.controllingSession || facts.exclusive;
    for (const PortLock& lock : facts.locks) {
        held = held || lock.live;
    }
    if (!held && facts.holdersChecked) {
        add(findings, Verdict::fine,
            std::string("No other program holds the port") +
                (facts.openersPartial ? " (among the processes this user may look into; root sees all)." : "."));
    }
}

void addModemManager(std::vector<Finding>& findings, const PortFacts& facts) {
    if (!facts.modemManagerRunning) {
        return;
    }
    if (!*facts.modemManagerRunning) {
        add(findings, Verdict::fine, "ModemManager is not running: nothing probes the port.");
        return;
    }
    if (!modemManagerProbes(facts.kind)) {
        add(findings, Verdict::fine, "ModemManager is running; it leaves devices of this kind alone.");
        return;
    }
    if (facts.modemManagerIgnores.value_or(false)) {
        add(findings, Verdict::fine, "ModemManager is running; udev tells it to keep off this device.");
        return;
    }
    std::string match =
        facts.usbVendor.empty() || facts.usbProduct.empty()
            ? "KERNEL==\"" + facts.path.substr(facts.path.rfind('/') + 1) + "\""
            : "ATTRS{idVendor}==\"" + facts.usbVendor + "\", ATTRS{idProduct}==\"" + facts.usbProduct + "\"";
    add(findings, Verdict::advice,
        "ModemManager is running and may probe this device (it sends modem commands and holds the port for a "
        "while after it appears): keep it off with the line `" +
            match + ", ENV{ID_MM_DEVICE_IGNORE}=\"1\"` in " + kRuleFile +
            ", then `sudo udevadm control --reload` and replug the device.");
}

void addLatency(std::vector<Finding>& findings, const PortFacts& facts) {
    if (!facts.latencyTimerMs) {
        return;
    }
    unsigned timer = *facts.latencyTimerMs;
    std::string text = "The adapter's latency timer is " + std::to_string(timer) + " ms";
    if (timer <= 1) {
        add(findings, Verdict::fine, text + ": replies pass on at once.");
        return;
    }
    unsigned long long cost = static_cast<unsigned long long>(timer) * kPanelUpdateExchanges;
    add(findings, Verdict::advice,
        text + ": the adapter keeps each short reply up to " + std::to_string(timer) +
            " ms before passing it on, up to " + durationText(cost) + " more for the " +
            std::to_string(kPanelUpdateExchanges) + " exchanges of a full panel update. Set 1 ms: `echo 1 | sudo tee " +
            facts.latencyTimerPath + "` (until it is replugged), or for good a line in " + kRuleFile +
            ": `ACTION==\"add\", SUBSYSTEM==\"usb-serial\", DRIVER==\"" + facts.driver +
            "\", ATTR{latency_timer}=\"1\"`.");
}

void addLine(std::vector<Finding>& findings, const PortFacts& facts) {
    if (!facts.line) {
        return;
    }
    const LineFacts& line = *facts.line;
    std::vector<std::string> flow;
    if (line.hardwareFlow) {
        flow.push_back("RTS/CTS");
    }
    if (line.softwareFlow) {
        flow.push_back("XON/XOFF");
    }
    std::string speed = line.speed == 0 ? "a non-standard speed" : std::to_string(line.speed) + " baud";
    add(findings, Verdict::fine,
        "The line is now at " + speed + ", " + (line.raw ? "raw" : "cooked (line editing on)") + ", " +
            (flow.empty() ? "no flow control" : joined(flow, " and ") + " flow control") +
            ": panelflash and moduleflash set the line themselves.");
}

}  // namespace

std::vector<Finding> findingsFor(const PortFacts& facts) {
    std::vector<Finding> findings;
    if (!facts.exists) {
        findings.push_back(missingDevice(facts));
        return findings;
    }
    if (!facts.isDevice) {
        add(findings, Verdict::blocks,
            facts.path + " is no device: give the name of the serial port, such as ttyUSB0 or ttyACM0.");
        return findings;
    }
    addKind(findings, facts);
    if (!facts.presentPorts.empty()) {
        add(findings, Verdict::fine, "Serial ports present: " + presentList(facts) + ".");
    }
    if (facts.access == Access::granted) {
        add(findings, Verdict::fine, "This user may open it to read and write.");
    } else if (facts.access == Access::refused) {
        add(findings, Verdict::blocks, refusedAccess(facts));
    }
    addHolders(findings, facts);
    addModemManager(findings, facts);
    addLatency(findings, facts);
    addLine(findings, facts);
    return findings;
}

bool anyBlocks(const std::vector<Finding>& findings) {
    for (const Finding& finding : findings) {
        if (finding.verdict == Verdict::blocks) {
            return true;
        }
    }
    return false;
}

std::string verdictLine(const PortFacts& facts, const std::vector<Finding>& findings) {
    return anyBlocks(findings) ? facts.path + " cannot be used now: fix what the BLOCKS lines say, then run this again."
                               : facts.path + " is usable.";
}

const char* verdictMark(Verdict verdict) {
    switch (verdict) {
    case Verdict::fine: return "ok     ";
    case Verdict::advice: return "ADVICE ";
    case Verdict::blocks: return "BLOCKS ";
    }
    return "";
}
