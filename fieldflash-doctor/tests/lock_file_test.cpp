// Lock file names and contents as other serial programs write them: every
// form names its holder, and anything else names nobody.
#include "posix_locks.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

std::string binaryPid(int pid) {
    std::string bytes(sizeof pid, '\0');
    std::memcpy(&bytes[0], &pid, sizeof pid);
    return bytes;
}

TEST(LockFile, ContentsNameTheirHolder) {
    const struct {
        std::string contents;
        long holder;
    } cases[] = {
        {"      1234\n", 1234},
        {"1234\npanelflash\nbench-3\n", 1234},
        {"1234", 1234},
        {binaryPid(4321), 4321},
        {binaryPid(4194303), 4194303},
        {"", 0},
        {"   \n", 0},
        {"12ab\n", 0},
        {"-5\n", 0},
        {"99999999999\n", 0},
        {"abcd", 0},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(lockHolder(testCase.contents), testCase.holder) << '"' << testCase.contents << '"';
    }
}

TEST(LockFile, NamesFollowThePathUnderTheDeviceDirectory) {
    EXPECT_EQ(lockFileName("/dev/ttyUSB0"), "LCK..ttyUSB0");
    EXPECT_EQ(lockFileName("/dev/serial/by-id/usb-Maker-if00"), "LCK..serial_by-id_usb-Maker-if00");
    EXPECT_EQ(lockFileName("/tmp/port"), "LCK.._tmp_port");
}

}  // namespace
