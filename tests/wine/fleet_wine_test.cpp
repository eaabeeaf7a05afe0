// modulefleet.exe under Wine, running moduleflash.exe, against module
// emulators: one over loopback TCP and one on a COM port linked to its
// pseudo-terminal that take the update, one over TCP that stays silent, and
// a port that refuses the connection. Each module's outcome, its
// record (parsed as JSON), the firmware received, the summary and the exit
// status are checked. moduleflash.exe is found on the Windows PATH when the
// two programs lie in different folders (a build tree), beside
// modulefleet.exe when they share one (the package).
#include "com_link.h"
#include "module_rig.h"
#include "wine_setup.h"

#include "child_process.h"
#include "file_io.h"
#include "temp_dir.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <map>
#include <sstream>

using namespace module_e2e;
using namespace wine_e2e;

namespace {

// A loopback port that nothing listens on: a connection is refused.
std::string refusedTcpPort() {
    const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    EXPECT_EQ(bind(probe, reinterpret_cast<sockaddr*>(&address), length), 0);
    EXPECT_EQ(getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length), 0);
    close(probe);
    return std::to_string(ntohs(address.sin_port));
}

// The Windows path of a Linux folder, through the prefix's Z: drive.
std::string windowsFolder(const std::string& file) {
    std::string folder = "Z:" + file.substr(0, file.rfind('/'));
    for (char& c : folder)
        if (c == '/') c = '\\';
    return folder;
}

std::map<std::string, QJsonObject> recordsByModule(const std::string& path) {
    std::map<std::string, QJsonObject> byModule;
    std::istringstream lines(test_support::readFile(path));
    for (std::string line; std::getline(lines, line);) {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << line;
        byModule[document.object().value("module").toString().toStdString()] = document.object();
    }
    return byModule;
}

TEST(FleetUnderWine, EachModuleGetsItsOutcomeRecordAndFirmware) {
    ModuleRig good;
    good.startModule(Link::Tcp, {"--version", "WL-3.0.1"});
    ModuleRig serial;
    serial.startModule(Link::Serial);
    const ComLink com(serial.address());
    ModuleRig silent;
    silent.startModule(Link::Tcp, {"--silent", "3"});
    const std::string goodLine = "tcp 127.0.0.1 " + good.address();
    const std::string serialLine = "serial " + com.name();
    const std::string silentLine = "tcp 127.0.0.1 " + silent.address();
    const std::string refusedLine = "tcp 127.0.0.1 " + refusedTcpPort();

    test_support::TempDir work;
    const std::string firmware = firmwareOfSize(5000);
    // A blank in the name, as in a Windows user's folder: each moduleflash
    // command line must keep FileIn= one word.
    test_support::writeFile(work.file("site firmware.bin"), firmware);
    test_support::writeFile(work.file("site.txt"),
        "# hall\n" + goodLine + "\n" + serialLine + "\n" + silentLine + "\n" + refusedLine + "\n");
    auto environment = wineEnvironment();
    environment.emplace_back("WINEPATH", windowsFolder(MODULEFLASH_EXE));
    test_support::ChildProcess fleet(
        {{"wine", MODULEFLEET_EXE, "--jobs", "2", "--record", "audit.jsonl", "site firmware.bin", "site.txt"},
            work.path(), environment});
    fleet.closeInput();
    const test_support::ExitStatus status = fleet.waitForExit(test_support::Deadline(180s));

    EXPECT_TRUE(status.exitedWith(1)) << status.describe() << fleet.errorOutput();
    EXPECT_NE(fleet.output().find("4 modules: 2 updated, 2 failed"), std::string::npos) << fleet.output();
    for (ModuleRig* updated : {&good, &serial})
        EXPECT_TRUE(updated->firmwareReceived() == firmware) << updated->firmwareReceived().size() << " bytes received";
    EXPECT_EQ(silent.firmwareReceived(), "");
    for (ModuleRig* module : {&good, &serial, &silent}) module->expectModuleEnded();

    struct Expected {
        std::string module;
        const char* outcome;
        int failedStep;  // -1: none
        const char* message;
        const char* version;
    };
    const Expected expected[] = {
        {goodLine, "updated", -1, nullptr, "WL-3.0.1"},
        {serialLine, "updated", -1, nullptr, "WL-4.2.17"},
        {silentLine, "failed", 5, "Unable to initialize firmware upload!!!", "WL-4.2.17"},
        {refusedLine, "failed", 0, "Connection error!!!", nullptr},
    };
    const auto records = recordsByModule(work.file("audit.jsonl"));
    ASSERT_EQ(records.size(), std::size(expected));
    const QString sha256 =
        QCryptographicHash::hash(QByteArray::fromStdString(firmware), QCryptographicHash::Sha256).toHex();
    for (const Expected& e : expected) {
        ASSERT_EQ(records.count(e.module), 1u) << e.module;
        const QJsonObject& record = records.at(e.module);
        EXPECT_EQ(record.value("outcome").toString().toStdString(), e.outcome) << e.module;
        EXPECT_EQ(record.value("failed_step").toInt(-1), e.failedStep) << e.module;
        EXPECT_EQ(record.value("message").toString().toStdString(), e.message ? e.message : "") << e.module;
        EXPECT_EQ(record.value("version_reported").toString().toStdString(), e.version ? e.version : "") << e.module;
        EXPECT_EQ(record.value("firmware_sha256").toString(), sha256) << e.module;
        EXPECT_EQ(record.value("firmware_size").toInt(), 5000) << e.module;
        EXPECT_EQ(record.value("firmware_file").toString(), QStringLiteral("site firmware.bin")) << e.module;
        EXPECT_EQ(record.value("moduleflash_version").toString(), QStringLiteral("0.0.1.0")) << e.module;
        // Times in UTC, the end not before the start.
        EXPECT_TRUE(record.value("started").toString().endsWith('Z')) << e.module;
        EXPECT_LE(record.value("started").toString(), record.value("ended").toString()) << e.module;
    }
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new WineSetup);
    return RUN_ALL_TESTS();
}
