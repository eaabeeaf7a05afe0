// fieldflash-doctor PORT: why a serial port cannot be used. It gathers what
// the machine shows about the port, turns that into findings, one line
// each with what to do, and ends with 0 when the port is usable, 1 when a
// finding blocks it and 2 for a wrong command line. It only looks: no
// setting, lock or file is changed.
#include "findings.h"
#include "platform.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int kUsable = 0;
constexpr int kBlocked = 1;
constexpr int kUsageError = 2;

constexpr char kUsage[] =
    "Usage: fieldflash-doctor PORT\n"
    "Tells why the serial port PORT (a name under /dev/ such as ttyUSB0 or serial/by-id/..., or a full path)\n"
    "cannot be used, one line per finding with what to do. Exit status: 0 usable, 1 blocked, 2 usage.\n"
    "  --system-root DIR  for tests: read the kernel's device records and udev's database under DIR\n"
    "                     (DIR/sys/..., DIR/run/udev/data/...) instead of /\n";

struct CommandLine {
    std::string port;
    std::string systemRoot;
};

// False for anything but [--system-root DIR] PORT.
bool parse(int argc, char** argv, CommandLine& line) {
    for (int index = 1; index < argc; ++index) {
        if (std::strcmp(argv[index], "--system-root") == 0 && index + 1 < argc && line.systemRoot.empty()) {
            line.systemRoot = argv[++index];
        } else if (argv[index][0] != '-' && argv[index][0] != '\0' && line.port.empty()) {
            line.port = argv[index];
        } else {
            return false;
        }
    }
    return !line.port.empty();
}

}  // namespace

int main(int argc, char** argv) {
    // 1. The one-word answers.
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kUsage, stdout);
        return kUsable;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("fieldflash-doctor %s\n", FIELDFLASH_DOCTOR_VERSION);
        return kUsable;
    }

    // 2. The port, and the test root if given.
    CommandLine line;
    if (!parse(argc, argv, line)) {
        std::fputs(kUsage, stderr);
        return kUsageError;
    }

    // 3. Look, judge, and say it: the findings, then the verdict.
    PortFacts facts = platformGatherFacts(line.port, line.systemRoot);
    std::vector<Finding> findings = findingsFor(facts);
    for (const Finding& finding : findings) {
        std::printf("%s%s\n", verdictMark(finding.verdict), finding.text.c_str());
    }
    std::printf("%s\n", verdictLine(facts, findings).c_str());
    return anyBlocks(findings) ? kBlocked : kUsable;
}
