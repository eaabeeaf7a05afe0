// What the kernel's numbers and driver names say about a serial device. The
// driver that sysfs names is the better witness; the device number is the
// fallback when sysfs has no record (pseudo-terminals have none).
#pragma once

#include "port_facts.h"

#include <string>

// The kind of a character device by its major and minor number; unknown
// for numbers that belong to no serial device.
DeviceKind kindOfDeviceNumber(unsigned major, unsigned minor);
// The kind of a device by its driver and the bus the driver sits on
// (usb-serial, platform, pnp, ...); unknown for drivers of no serial device.
DeviceKind kindOfDriver(const std::string& driver, const std::string& bus);
// Whether the bus is the serial core's own (its port and controller devices
// stand between a UART's terminal and the UART's driver).
bool isSerialCoreBus(const std::string& bus);
// Whether the driver keeps received bytes for a latency timer before passing
// them on (and offers the timer as a sysfs attribute).
bool driverHasLatencyTimer(const std::string& driver);
// The kind in plain words.
const char* kindDescription(DeviceKind kind);
// Whether ModemManager looks at devices of this kind at all.
bool modemManagerProbes(DeviceKind kind);
