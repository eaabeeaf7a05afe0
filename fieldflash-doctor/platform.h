// The one seam between the check and the machine: everything the findings
// need is gathered here into a PortFacts record. One backend per operating
// system, chosen by the build. Gathering only looks: it changes no setting,
// takes no lock and leaves every file as it was.
#pragma once

#include "port_facts.h"

#include <string>

// The device path of a port named as panelflash takes it (a name under the
// device directory, such as ttyUSB0 or serial/by-id/...), or as an absolute
// path.
std::string platformDevicePath(const std::string& port);

// The facts about `port`. `systemRoot` is empty on a real run; the tests
// give a directory that stands in for the root of the kernel's device
// records (sysfs and the udev database).
PortFacts platformGatherFacts(const std::string& port, const std::string& systemRoot);
