// What the machine shows about one serial port, gathered once by the
// platform backend and read by the findings. A plain record of facts, no
// judgement: every field says what was seen, and a fact that could not be
// seen stays at its "unknown" value, so the findings say nothing about it.
#pragma once

#include <optional>
#include <string>
#include <vector>

// What kind of device the port is.
enum class DeviceKind { unknown, usbAcm, usbSerial, pseudoTerminal, builtInUart, comPort };

// A process, as the process table names it.
struct ProcessRef {
    long pid = 0;
    std::string name;  // empty when it could not be read
};

// A serial port that exists, for the technician who typed a wrong name.
struct PresentPort {
    std::string path;                      // /dev/ttyUSB0, or COM3
    std::vector<std::string> stableNames;  // /dev/serial/by-id/... leading to it
};

// A lock file that names the port.
struct PortLock {
    std::string path;
    long holderPid = 0;  // 0: its text names no process
    bool live = false;   // the holder is running
    std::string holderName;
};

enum class Access { unknown, granted, refused };

// The device's owning group, when read-write access was refused.
struct GroupFacts {
    std::string name;                // the group's name, or its number
    bool groupCanReadWrite = false;  // the mode gives the group read and write
    bool processHasGroup = false;    // among the process's groups now
    bool userListed = false;         // the user is a member in the group database
    std::string userName;
};

// The line as it is set now.
struct LineFacts {
    unsigned long speed = 0;  // baud; 0 when it is no standard rate
    bool raw = false;         // no line editing (no canonical mode)
    bool hardwareFlow = false;
    bool softwareFlow = false;
};

struct PortFacts {
    std::string given;  // PORT as typed
    std::string path;   // the device path it names
    bool exists = false;
    bool isDevice = false;                  // a character device
    std::vector<PresentPort> presentPorts;  // where the backend lists them: always, or when the port does not exist

    DeviceKind kind = DeviceKind::unknown;
    std::string driver;                    // kernel driver, when sysfs names one
    std::vector<std::string> stableNames;  // /dev/serial/by-id/... leading to it

    Access access = Access::unknown;
    std::optional<GroupFacts> group;  // set when access was refused

    std::vector<PortLock> locks;
    bool holdersChecked = false;                   // the processes were looked into
    std::vector<ProcessRef> openers;               // other processes with it open
    bool openersPartial = false;                   // some processes could not be looked into
    std::optional<ProcessRef> controllingSession;  // a session leader whose terminal it is
    std::optional<ProcessRef> farEnd;              // the program at a pseudo-terminal's other end
    bool exclusive = false;                        // an open was refused as busy

    std::optional<bool> modemManagerRunning;  // unset: the process table was not read
    std::optional<bool> modemManagerIgnores;  // unset: no udev record of the device
    std::string usbVendor;                    // idVendor / idProduct of the USB device
    std::string usbProduct;

    std::optional<unsigned> latencyTimerMs;  // the adapter's latency timer
    std::string latencyTimerPath;            // its sysfs file, as the machine names it

    std::optional<LineFacts> line;  // the line settings, when the port could be read
};
