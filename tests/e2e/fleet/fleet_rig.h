// A site of module emulators for modulefleet: each emulator in a rig of its
// own (its port, its received firmware, its command log), the list that
// names them, and the real modulefleet run in a work directory, with the
// moduleflash of this build on its PATH.
#pragma once

#include "child_process.h"
#include "console_process.h"
#include "module_rig.h"
#include "temp_dir.h"

#include <QJsonObject>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fleet_e2e {

using module_e2e::Link;
using module_e2e::ModuleRig;
using namespace std::chrono_literals;

struct FleetResult {
    test_support::ExitStatus status;
    std::string output;
    std::string errorOutput;
};

class FleetRig {
public:
    // Starts an emulator; its list line is "tcp 127.0.0.1 PORT" or "serial pts/N".
    ModuleRig& addModule(Link link, const std::vector<std::string>& options = {});
    std::string listLine(const ModuleRig& module) const;
    // Every module added, one line each, in the order added.
    std::string list() const;
    // A loopback TCP port that nothing listens on: a connection is refused.
    static std::string refusedTcpPort();

    std::string writeFile(const std::string& name, const std::string& bytes) const;
    std::string path(const std::string& name) const { return work_.file(name); }

    std::unique_ptr<test_support::ChildProcess> start(
        const std::vector<std::string>& arguments, const std::string& pathVariable = {}) const;
    // modulefleet on a terminal of its own, as a technician runs it.
    std::unique_ptr<test_support::ConsoleProcess> startOnConsole(const std::vector<std::string>& arguments) const;
    FleetResult run(const std::vector<std::string>& arguments, std::chrono::milliseconds within = 60s) const;
    static FleetResult finish(test_support::ChildProcess& fleet, std::chrono::milliseconds within = 60s);

    // The record file's objects, by their "module" field; every line must be one JSON object.
    std::map<std::string, QJsonObject> records(const std::string& name) const;

    std::vector<std::unique_ptr<ModuleRig>>& modules() { return modules_; }

private:
    test_support::TempDir work_;
    std::vector<std::unique_ptr<ModuleRig>> modules_;
};

}  // namespace fleet_e2e
