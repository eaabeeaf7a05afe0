// What the kernel's device records (sysfs) and udev's database say about a
// serial device, read under a root directory that is "/" on a real run.
#pragma once

#include "port_facts.h"

#include <optional>
#include <string>
#include <vector>

struct SysfsDevice {
    bool known = false;  // sysfs has a record of the device number
    DeviceKind kind = DeviceKind::unknown;
    std::string driver;
    std::string usbVendor;
    std::string usbProduct;
    std::optional<unsigned> latencyTimerMs;
    std::string latencyTimerPath;             // as the machine names it, without the root
    std::optional<bool> modemManagerIgnores;  // unset: udev has no record
};

SysfsDevice readSysfsDevice(const std::string& root, unsigned major, unsigned minor);

// The names of the serial devices present (ttyACM*, ttyUSB*, and ttyS* where
// a UART was found), sorted.
std::vector<std::string> presentSerialDevices(const std::string& root);
