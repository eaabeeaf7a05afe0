// The site rig: emulators started through ModuleRig, their list lines, and
// modulefleet run with this build's moduleflash first on PATH.
#include "fleet_rig.h"

#include "file_io.h"

#include <QJsonDocument>
#include <QString>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstdlib>
#include <netinet/in.h>
#include <sstream>
#include <sys/socket.h>
#include <unistd.h>

namespace fleet_e2e {

using test_support::ChildProcess;
using test_support::Deadline;

ModuleRig& FleetRig::addModule(Link link, const std::vector<std::string>& options) {
    modules_.push_back(std::make_unique<ModuleRig>());
    modules_.back()->startModule(link, options);
    return *modules_.back();
}

std::string FleetRig::listLine(const ModuleRig& module) const {
    const std::vector<std::string> words = module.connectionWords();
    if (words[0] == "ConnectionType=ComPort") return "serial " + module.address();
    return "tcp 127.0.0.1 " + module.address();
}

std::string FleetRig::list() const {
    std::string text;
    for (const auto& module : modules_) text += listLine(*module) + "\n";
    return text;
}

std::string FleetRig::refusedTcpPort() {
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    EXPECT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length), 0);
    ::close(probe);
    return std::to_string(ntohs(address.sin_port));
}

std::string FleetRig::writeFile(const std::string& name, const std::string& bytes) const {
    test_support::writeFile(work_.file(name), bytes);
    return work_.file(name);
}

namespace {

test_support::LaunchPlan fleetLaunch(
    const std::vector<std::string>& arguments, const std::string& workingDirectory, const std::string& pathVariable) {
    test_support::LaunchPlan launch;
    launch.argv = {MODULEFLEET};
    launch.argv.insert(launch.argv.end(), arguments.begin(), arguments.end());
    launch.workingDirectory = workingDirectory;
    const std::string moduleflash = MODULEFLASH;
    const char* inherited = std::getenv("PATH");
    launch.environment = {{"PATH",
        pathVariable.empty() ? moduleflash.substr(0, moduleflash.rfind('/')) + ":" + (inherited ? inherited : "")
                             : pathVariable}};
    return launch;
}

}  // namespace

std::unique_ptr<ChildProcess> FleetRig::start(
    const std::vector<std::string>& arguments, const std::string& pathVariable) const {
    return std::make_unique<ChildProcess>(fleetLaunch(arguments, work_.path(), pathVariable));
}

std::unique_ptr<test_support::ConsoleProcess> FleetRig::startOnConsole(
    const std::vector<std::string>& arguments) const {
    return std::make_unique<test_support::ConsoleProcess>(fleetLaunch(arguments, work_.path(), {}));
}

FleetResult FleetRig::finish(ChildProcess& fleet, std::chrono::milliseconds within) {
    FleetResult result;
    result.status = fleet.waitForExit(Deadline(within));
    result.output = fleet.output();
    result.errorOutput = fleet.errorOutput();
    return result;
}

FleetResult FleetRig::run(const std::vector<std::string>& arguments, std::chrono::milliseconds within) const {
    const auto fleet = start(arguments);
    fleet->closeInput();
    return finish(*fleet, within);
}

std::map<std::string, QJsonObject> FleetRig::records(const std::string& name) const {
    std::map<std::string, QJsonObject> byModule;
    std::istringstream lines(test_support::readFile(work_.file(name)));
    for (std::string line; std::getline(lines, line);) {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << line;
        EXPECT_TRUE(document.isObject()) << line;
        const std::string module = document.object().value("module").toString().toStdString();
        EXPECT_EQ(byModule.count(module), 0u) << "two records for " << module;
        byModule[module] = document.object();
    }
    return byModule;
}

}  // namespace fleet_e2e
