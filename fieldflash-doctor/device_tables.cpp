#include "device_tables.h"

namespace {

struct MajorRange {
    unsigned firstMajor;
    unsigned lastMajor;
    unsigned firstMinor;  // the major's devices from this minor on
    DeviceKind kind;
};

// Majors from the kernel's list of devices.
constexpr MajorRange kMajors[] = {
    {4, 4, 64, DeviceKind::builtInUart},        // ttyS*
    {136, 143, 0, DeviceKind::pseudoTerminal},  // pts/*
    {166, 166, 0, DeviceKind::usbAcm},          // ttyACM*
    {188, 188, 0, DeviceKind::usbSerial},       // ttyUSB*
    {204, 204, 0, DeviceKind::builtInUart},     // ttyAMA*, ttySAC*, and other SoC UARTs
};

struct DriverKind {
    const char* driver;
    DeviceKind kind;
};

constexpr DriverKind kDrivers[] = {
    {"cdc_acm", DeviceKind::usbAcm},
    {"serial8250", DeviceKind::builtInUart},
    {"serial", DeviceKind::builtInUart},  // the PnP and PCI 8250 front ends
    {"uart-pl011", DeviceKind::builtInUart},
    {"of_serial", DeviceKind::builtInUart},
    {"dw-apb-uart", DeviceKind::builtInUart},
};

// Every USB-serial adapter driver registers on this bus.
constexpr char kUsbSerialBus[] = "usb-serial";

constexpr char kSerialCoreBus[] = "serial-base";

constexpr const char* kLatencyTimerDrivers[] = {"ftdi_sio"};

}  // namespace

DeviceKind kindOfDeviceNumber(unsigned major, unsigned minor) {
    for (const MajorRange& range : kMajors) {
        if (major >= range.firstMajor && major <= range.lastMajor && minor >= range.firstMinor) {
            return range.kind;
        }
    }
    return DeviceKind::unknown;
}

DeviceKind kindOfDriver(const std::string& driver, const std::string& bus) {
    if (bus == kUsbSerialBus) {
        return DeviceKind::usbSerial;
    }
    for (const DriverKind& entry : kDrivers) {
        if (driver == entry.driver) {
            return entry.kind;
        }
    }
    return DeviceKind::unknown;
}

bool isSerialCoreBus(const std::string& bus) { return bus == kSerialCoreBus; }

bool driverHasLatencyTimer(const std::string& driver) {
    for (const char* name : kLatencyTimerDrivers) {
        if (driver == name) {
            return true;
        }
    }
    return false;
}

const char* kindDescription(DeviceKind kind) {
    switch (kind) {
    case DeviceKind::usbAcm: return "a USB device with a serial interface of its own (CDC ACM)";
    case DeviceKind::usbSerial: return "a USB-serial adapter";
    case DeviceKind::pseudoTerminal: return "a pseudo-terminal (a program's window or an emulator, no cable)";
    case DeviceKind::builtInUart: return "a built-in serial port (UART)";
    case DeviceKind::comPort: return "a serial port of this machine";
    case DeviceKind::unknown: break;
    }
    return "a device of no known serial kind";
}

bool modemManagerProbes(DeviceKind kind) { return kind == DeviceKind::usbAcm || kind == DeviceKind::usbSerial; }
