// Facts to findings, without a machine: each case changes one fact of a
// usable adapter and looks for the line it must give, its verdict and
// whether the port is then usable.
#include "findings.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

// An FTDI-like adapter that nothing holds, with a 1 ms latency timer.
PortFacts usableAdapter() {
    PortFacts facts;
    facts.given = "ttyUSB0";
    facts.path = "/dev/ttyUSB0";
    facts.exists = true;
    facts.isDevice = true;
    facts.kind = DeviceKind::usbSerial;
    facts.driver = "ftdi_sio";
    facts.stableNames = {"/dev/serial/by-id/usb-Maker_Cable_A1-if00-port0"};
    facts.access = Access::granted;
    facts.holdersChecked = true;
    facts.modemManagerRunning = false;
    facts.usbVendor = "0403";
    facts.usbProduct = "6001";
    facts.latencyTimerMs = 1;
    facts.latencyTimerPath = "/sys/class/tty/ttyUSB0/device/latency_timer";
    facts.line = LineFacts{9600, false, false, false};
    return facts;
}

struct Case {
    const char* name;
    std::function<void(PortFacts&)> change;
    Verdict verdict;
    std::vector<std::string> words;  // all in one line of that verdict
};

GroupFacts dialout(bool groupCanReadWrite, bool processHasGroup, bool userListed) {
    return GroupFacts{"dialout", groupCanReadWrite, processHasGroup, userListed, "tech"};
}

const Case kCases[] = {
    {"usable adapter", [](PortFacts&) {}, Verdict::fine,
        {"/dev/ttyUSB0 is a USB-serial adapter, driver ftdi_sio", "/dev/serial/by-id/usb-Maker_Cable_A1-if00-port0"}},
    {"an emulator's pseudo-terminal",
        [](PortFacts& f) {
            f.kind = DeviceKind::pseudoTerminal, f.driver.clear(), f.stableNames.clear();
            f.farEnd = ProcessRef{31, "panel-emulator"};
        },
        Verdict::fine, {"pseudo-terminal", "its other end is held by PID 31 (panel-emulator)"}},
    {"missing, others present",
        [](PortFacts& f) {
            f.exists = false;
            f.presentPorts = {{"/dev/ttyACM0", {"/dev/serial/by-id/usb-Panel-if00"}}, {"/dev/ttyS1", {}}};
        },
        Verdict::blocks, {"There is no /dev/ttyUSB0", "/dev/ttyACM0 (/dev/serial/by-id/usb-Panel-if00), /dev/ttyS1."}},
    {"missing, none present", [](PortFacts& f) { f.exists = false; }, Verdict::blocks,
        {"No serial port is present", "dmesg"}},
    {"a regular file", [](PortFacts& f) { f.isDevice = false; }, Verdict::blocks, {"is no device"}},
    {"unknown kind", [](PortFacts& f) { f.kind = DeviceKind::unknown; }, Verdict::advice,
        {"no known serial kind", "check that this is the port"}},
    {"not in the group", [](PortFacts& f) { f.access = Access::refused, f.group = dialout(true, false, false); },
        Verdict::blocks, {"may not open /dev/ttyUSB0", "sudo usermod -aG dialout tech", "log out and in again"}},
    {"added to the group, old login",
        [](PortFacts& f) { f.access = Access::refused, f.group = dialout(true, false, true); }, Verdict::blocks,
        {"tech is in its group dialout", "this login started before that", "log out and in again"}},
    {"mode gives the group nothing",
        [](PortFacts& f) { f.access = Access::refused, f.group = dialout(false, true, true); }, Verdict::blocks,
        {"its mode gives its group (dialout) no access", "MODE=\"0660\""}},
    {"in the group, still refused",
        [](PortFacts& f) { f.access = Access::refused, f.group = dialout(true, true, true); }, Verdict::blocks,
        {"getfacl /dev/ttyUSB0"}},
    {"live lock",
        [](PortFacts& f) {
            f.locks = {{"/var/lock/LCK..ttyUSB0", 4242, true, "minicom"}};
        },
        Verdict::blocks, {"/var/lock/LCK..ttyUSB0 says PID 4242 (minicom) holds the port"}},
    {"stale lock",
        [](PortFacts& f) {
            f.locks = {{"/var/lock/LCK..ttyUSB0", 4242, false, ""}};
        },
        Verdict::advice, {"names PID 4242, which is no longer running", "sudo rm /var/lock/LCK..ttyUSB0"}},
    {"lock naming nobody",
        [](PortFacts& f) {
            f.locks = {{"/var/lock/LCK..ttyUSB0", 0, false, ""}};
        },
        Verdict::advice, {"names no process", "sudo rm /var/lock/LCK..ttyUSB0"}},
    {"held open",
        [](PortFacts& f) {
            f.openers = {{77, "screen"}};
        },
        Verdict::blocks, {"PID 77 (screen) has the port open", "kill 77"}},
    {"nobody holds it, some processes unseen", [](PortFacts& f) { f.openersPartial = true; }, Verdict::fine,
        {"No other program holds the port", "root sees all"}},
    {"a session's terminal",
        [](PortFacts& f) {
            f.controllingSession = ProcessRef{12, "bash"};
        },
        Verdict::blocks, {"terminal of a login session (PID 12 (bash))"}},
    {"exclusive", [](PortFacts& f) { f.exclusive = true; }, Verdict::blocks, {"refused as busy"}},
    {"ModemManager would probe", [](PortFacts& f) { f.modemManagerRunning = true; }, Verdict::advice,
        {"ATTRS{idVendor}==\"0403\", ATTRS{idProduct}==\"6001\", ENV{ID_MM_DEVICE_IGNORE}=\"1\"", "/etc/udev/rules.d/",
            "udevadm control --reload", "replug"}},
    {"ModemManager would probe a device without USB ids",
        [](PortFacts& f) { f.modemManagerRunning = true, f.usbVendor.clear(), f.modemManagerIgnores = false; },
        Verdict::advice, {"KERNEL==\"ttyUSB0\", ENV{ID_MM_DEVICE_IGNORE}=\"1\""}},
    {"ModemManager kept off", [](PortFacts& f) { f.modemManagerRunning = true, f.modemManagerIgnores = true; },
        Verdict::fine, {"udev tells it to keep off"}},
    {"ModemManager and a pseudo-terminal",
        [](PortFacts& f) { f.modemManagerRunning = true, f.kind = DeviceKind::pseudoTerminal; }, Verdict::fine,
        {"leaves devices of this kind alone"}},
    {"default latency timer", [](PortFacts& f) { f.latencyTimerMs = 16; }, Verdict::advice,
        {"latency timer is 16 ms", "2 min 24 s more for the 8984 exchanges",
            "echo 1 | sudo tee /sys/class/tty/ttyUSB0/device/latency_timer",
            "DRIVER==\"ftdi_sio\", ATTR{latency_timer}=\"1\""}},
    {"quick latency timer", [](PortFacts&) {}, Verdict::fine, {"latency timer is 1 ms"}},
    {"line settings",
        [](PortFacts& f) {
            f.line = LineFacts{115200, true, true, true};
        },
        Verdict::fine, {"115200 baud, raw, RTS/CTS and XON/XOFF flow control", "set the line themselves"}},
    {"cooked line", [](PortFacts&) {}, Verdict::fine, {"9600 baud, cooked (line editing on), no flow control"}},
    {"COM port present among others",
        [](PortFacts& f) {
            f = PortFacts{};
            f.path = "COM3", f.exists = f.isDevice = true, f.kind = DeviceKind::comPort;
            f.presentPorts = {{"COM1", {}}, {"COM3", {}}};
        },
        Verdict::fine, {"Serial ports present: COM1, COM3."}},
};

TEST(Findings, EachFactGivesItsLineAndVerdict) {
    for (const Case& testCase : kCases) {
        PortFacts facts = usableAdapter();
        testCase.change(facts);
        std::vector<Finding> findings = findingsFor(facts);
        bool found = false;
        std::string all;
        for (const Finding& finding : findings) {
            all += verdictMark(finding.verdict) + finding.text + "\n";
            bool hasAll = finding.verdict == testCase.verdict;
            for (const std::string& word : testCase.words) {
                hasAll = hasAll && finding.text.find(word) != std::string::npos;
            }
            found = found || hasAll;
        }
        EXPECT_TRUE(found) << testCase.name << ":\n" << all;
        EXPECT_EQ(anyBlocks(findings), testCase.verdict == Verdict::blocks) << testCase.name << ":\n" << all;
    }
}

TEST(Findings, AMissingPortSaysNothingElse) {
    PortFacts facts = usableAdapter();
    facts.exists = false;
    EXPECT_EQ(findingsFor(facts).size(), 1u);
    EXPECT_EQ(verdictLine(facts, findingsFor(facts)),
        "/dev/ttyUSB0 cannot be used now: fix what the BLOCKS lines say, then run this again.");
}

TEST(Findings, FactsNotSeenGiveNoLine) {
    PortFacts facts = usableAdapter();
    facts.access = Access::unknown;
    facts.holdersChecked = false;
    facts.modemManagerRunning.reset();
    facts.latencyTimerMs.reset();
    facts.line.reset();
    for (const Finding& finding : findingsFor(facts)) {
        for (const char* word : {"may open", "holds the port", "ModemManager", "latency", "The line"}) {
            EXPECT_EQ(finding.text.find(word), std::string::npos) << finding.text;
        }
    }
    EXPECT_EQ(verdictLine(facts, findingsFor(facts)), "/dev/ttyUSB0 is usable.");
}

}  // namespace
