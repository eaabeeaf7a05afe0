// The module list: modules, comments and blank lines, and a bad line refused
// with its number and no modules at all.
#include "module_list.h"

#include "qt_print.h"

#include <gtest/gtest.h>

namespace {

TEST(ModuleList, ReadsModulesAndSkipsBlankAndCommentLines) {
    const ModuleList list =
        parseModuleList(QStringLiteral("# site A\n"
                                       "\n"
                                       "tcp 10.0.0.5 3000   # hall\n"
                                       "  serial   /dev/ttyUSB0\r\n"
                                       "\t\n"
                                       "tcp module-7.local 65535"));
    ASSERT_EQ(list.error, QString());
    ASSERT_EQ(list.modules.size(), 3u);
    EXPECT_EQ(list.modules[0].label(), QStringLiteral("tcp 10.0.0.5 3000"));
    EXPECT_EQ(list.modules[0].lineNumber, 3);
    // The list's words are turned into moduleflash's own key=value arguments.
    EXPECT_EQ(list.modules[0].connectionWords(),
        QStringList({"ConnectionType=Tcp", "RemoteAddress=10.0.0.5", "RemoteSocket=3000"}));
    EXPECT_EQ(list.modules[1].connectionWords(), QStringList({"ConnectionType=ComPort", "ComPort=/dev/ttyUSB0"}));
    EXPECT_EQ(list.modules[1].lineNumber, 4);
    EXPECT_EQ(list.modules[2].tcpPort, 65535);
}

// A leading "/dev/" is dropped, so both spellings name the same serial device; a TCP module has no
// serial device.
TEST(ModuleList, SerialDeviceIsTheSameWithOrWithoutDevPrefix) {
    const ModuleList list = parseModuleList(QStringLiteral("serial ttyUSB0\nserial /dev/ttyUSB0\ntcp h 1\n"));
    ASSERT_EQ(list.modules.size(), 3u);
    EXPECT_EQ(list.modules[0].serialDevice(), QStringLiteral("ttyUSB0"));
    EXPECT_EQ(list.modules[1].serialDevice(), QStringLiteral("ttyUSB0"));
    EXPECT_EQ(list.modules[2].serialDevice(), QString());
}

TEST(ModuleList, EmptyOrCommentOnlyListHasNoModulesAndNoError) {
    // An empty list or one holding only comments is not an error.
    for (const char* text : {"", "\n\n", "# nothing yet\n   # still nothing"}) {
        const ModuleList list = parseModuleList(QString::fromLatin1(text));
        EXPECT_TRUE(list.modules.empty()) << text;
        EXPECT_EQ(list.error, QString()) << text;
    }
}

TEST(ModuleList, BadLineIsReportedWithItsNumberAndNoModules) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"tcp 10.0.0.5 3000\nudp 10.0.0.6 3000\n", "line 2: unknown connection \"udp\""},
        {"tcp 10.0.0.5\n", "line 1: expected \"tcp ADDRESS PORT\""},
        {"tcp 10.0.0.5 3000 extra\n", "line 1: expected \"tcp ADDRESS PORT\""},
        {"\n\ntcp 10.0.0.5 0\n", "line 3: TCP port must be a number from 1 to 65535: 0"},
        {"tcp 10.0.0.5 65536\n", "line 1: TCP port must be"},
        {"tcp 10.0.0.5 -1\n", "line 1: TCP port must be"},
        {"tcp 10.0.0.5 30x\n", "line 1: TCP port must be"},
        {"serial\n", "line 1: expected \"serial PORT\""},
        {"serial ttyUSB0 ttyUSB1\n", "line 1: expected \"serial PORT\""},
        {"TCP 10.0.0.5 3000\n", "line 1: unknown connection \"TCP\""},
        // moduleflash would cut the value at the "=" and reach another module.
        {"serial ttyUSB0=x\n", "line 1: \"=\" cannot be part"},
        {"tcp a=b 3000\n", "line 1: \"=\" cannot be part"},
    };
    for (const Case& c : cases) {
        const ModuleList list = parseModuleList(QString::fromLatin1(c.text));
        // Errors are matched by prefix, so the detail after it can change without breaking the
        // test.
        EXPECT_TRUE(list.error.startsWith(QString::fromLatin1(c.error)))
            << c.text << " gave " << list.error.toStdString();
        EXPECT_TRUE(list.modules.empty()) << c.text;
    }
}

}  // namespace
