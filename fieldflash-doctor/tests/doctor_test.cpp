// The port check end to end on real things: pseudo-terminals held in every
// way a port can be held, lock files in the machine's lock directory, a
// device node that a non-root user may not open, and a stand-in sysfs tree
// for an adapter the machine does not have.
#include "child_process.h"
#include "file_io.h"
#include "process_state.h"
#include "temp_dir.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>

using namespace std::chrono_literals;
using test_support::ChildProcess;
using test_support::Deadline;
using test_support::LaunchPlan;
using test_support::TempDir;

namespace {

// A pseudo-terminal whose far end this test holds; nothing holds the port
// itself until a test says so.
class Terminal {
public:
    // Only the master is kept. The slave is closed at once, so no descriptor of this process
    // refers to the port itself, while the master makes this process the far end the check
    // reports.
    Terminal() {
        int slave = -1;
        char name[64] = {};
        if (openpty(&master_, &slave, name, nullptr, nullptr) != 0) throw std::runtime_error("openpty");
        struct stat status {};
        fstat(slave, &status);
        device_ = status.st_rdev;
        close(slave);
        path_ = name;
    }
    // Closing the master ends the far end, so a Terminal lasts only as long as the test that made
    // it.
    ~Terminal() { close(master_); }
    const std::string& path() const { return path_; }
    // As panelflash names it: under /dev/.
    std::string port() const { return path_.substr(std::strlen("/dev/")); }
    dev_t device() const { return device_; }
    // The first slash of the port name becomes an underscore, e.g. pts/3 gives
    // /var/lock/LCK..pts_3.
    std::string lockPath() const { return "/var/lock/LCK.." + port().replace(port().find('/'), 1, "_"); }

private:
    int master_ = -1;
    std::string path_;
    dev_t device_ = 0;
};

struct DoctorRun {
    test_support::ExitStatus status;
    std::string output;
};

// Words in `before` come first, so a wrapper such as setpriv can run the doctor. Standard error is
// appended to standard output, so EXPECT_SAYS searches both.
DoctorRun runDoctor(std::vector<std::string> arguments, std::vector<std::string> before = {}) {
    before.push_back(FIELDFLASH_DOCTOR);
    before.insert(before.end(), arguments.begin(), arguments.end());
    ChildProcess run(LaunchPlan{before, "", {}});
    DoctorRun result{run.waitForExit(Deadline(20s)), run.output()};
    result.output += run.errorOutput();
    return result;
}

// A program that has `path` open on its standard input, asleep once it has
// it; as a session leader with `path` as its controlling terminal when
// asked.
std::unique_ptr<test_support::detail::ProcessHandle> holdOpen(const std::string& path, bool controlling) {
    // The setup runs in the child before sleep starts, so sleep inherits the port as standard
    // input. With controlling, setsid makes a new session and TIOCSCTTY makes the port its
    // terminal; otherwise O_NOCTTY keeps the open from making it one.
    pid_t pid = test_support::detail::spawn(LaunchPlan{{"sleep", "600"}, "", {}}, [&] {
        if (controlling) setsid();
        int fd = open(path.c_str(), O_RDWR | (controlling ? 0 : O_NOCTTY));
        if (controlling) ioctl(fd, TIOCSCTTY, 0);
        dup2(fd, 0);
    });
    auto holder = std::make_unique<test_support::detail::ProcessHandle>(pid);
    // Waiting until the child sleeps puts its descriptor in place before the doctor scans the
    // processes.
    EXPECT_TRUE(test_support::awaitTimedSleep(pid, Deadline(10s)));
    return holder;
}

// A lock file in the machine's lock directory, removed at the end.
class LockFile {
public:
    LockFile(std::string path, const std::string& contents) : path_(std::move(path)) {
        test_support::writeFile(path_, contents);
    }
    ~LockFile() { unlink(path_.c_str()); }

private:
    std::string path_;
};

// The child exits at once and is reaped, which leaves a PID that is no longer running, used for a
// stale lock.
pid_t endedProcess() {
    pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

// Passes when the text appears anywhere in the output, and prints the whole output when it does
// not.
#define EXPECT_SAYS(run, text) EXPECT_NE((run).output.find(text), std::string::npos) << (run).output

// Nothing but this process's master holds the terminal, so its own PID is named as the far end and
// exit status 0 shows nothing blocks.
TEST(Doctor, AFreePseudoTerminalIsUsable) {
    Terminal terminal;
    DoctorRun run = runDoctor({terminal.port()});
    EXPECT_TRUE(run.status.exitedWith(0)) << run.status.describe() << "\n" << run.output;
    EXPECT_SAYS(run, "ok     " + terminal.path() + " is a pseudo-terminal");
    EXPECT_SAYS(run, "its other end is held by PID " + std::to_string(getpid()));
    EXPECT_SAYS(run, "ok     No other program holds the port.");
    EXPECT_SAYS(run, "ok     The line is now at ");
    EXPECT_SAYS(run, terminal.path() + " is usable.\n");
}

TEST(Doctor, AMissingPortListsThePortsPresent) {
    // Only the tty class exists under the root. ttyACM3 counts by name, ttyS0 is dropped by its
    // type "0", ttyS1 is kept by type 4, and tty7 matches no pattern, so two ports are listed,
    // sorted.
    TempDir root;
    for (const char* name : {"ttyACM3", "ttyS0", "ttyS1", "tty7"}) {
        std::filesystem::create_directories(root.file(std::string("sys/class/tty/") + name));
    }
    test_support::writeFile(root.file("sys/class/tty/ttyS0/type"), "0\n");  // no UART answered
    test_support::writeFile(root.file("sys/class/tty/ttyS1/type"), "4\n");
    DoctorRun run = runDoctor({"--system-root", root.path(), "ttyNONE9"});
    EXPECT_TRUE(run.status.exitedWith(1)) << run.status.describe();
    EXPECT_SAYS(run, "BLOCKS There is no /dev/ttyNONE9");
    EXPECT_SAYS(run, "Serial ports present: /dev/ttyACM3, /dev/ttyS1.\n");
}

TEST(Doctor, AProgramHoldingThePortIsNamed) {
    Terminal terminal;
    // The same terminal is held first by a plain open, then as a session's controlling terminal;
    // only the second may bring the login-session finding.
    for (bool controlling : {false, true}) {
        auto holder = holdOpen(terminal.path(), controlling);
        const std::string pid = std::to_string(holder->pid());
        // Also by its full path, as a port outside /dev would be given.
        DoctorRun run = runDoctor({terminal.path()});
        EXPECT_TRUE(run.status.exitedWith(1)) << run.status.describe();
        EXPECT_SAYS(run, "BLOCKS PID " + pid + " (sleep) has the port open");
        if (controlling) {
            EXPECT_SAYS(run, "BLOCKS The port is the terminal of a login session (PID " + pid + " (sleep))");
        } else {
            EXPECT_EQ(run.output.find("login session"), std::string::npos) << run.output;
        }
    }
}

TEST(Doctor, ALiveLockBlocksAndAStaleOneDoesNot) {
    Terminal terminal;
    // One sleeping child serves as the running holder that the live lock names.
    ChildProcess holder(LaunchPlan{{"sleep", "600"}, "", {}});
    ASSERT_TRUE(test_support::awaitTimedSleep(holder.pid(), Deadline(10s)));
    {
        // The classic padded text form.
        std::string pid = std::to_string(holder.pid());
        // The PID right-aligned in ten columns, e.g. six spaces then 4321, and a newline.
        LockFile lock(terminal.lockPath(), std::string(10 - pid.size(), ' ') + pid + "\n");
        DoctorRun run = runDoctor({terminal.port()});
        EXPECT_TRUE(run.status.exitedWith(1)) << run.status.describe();
        EXPECT_SAYS(
            run, "BLOCKS The lock file " + terminal.lockPath() + " says PID " + pid + " (sleep) holds the port");
    }
    {
        // The three-line form, left behind by a program that ended.
        int ended = endedProcess();
        // The first line names the ended PID. Status 0 shows that a stale lock brings only advice.
        // Each LockFile is scoped to its block, so the two locks never exist together.
        LockFile lock(terminal.lockPath(), std::to_string(ended) + "\npanelflash\nbench\n");
        DoctorRun run = runDoctor({terminal.port()});
        EXPECT_TRUE(run.status.exitedWith(0)) << run.status.describe() << "\n" << run.output;
        EXPECT_SAYS(run, "ADVICE The lock file " + terminal.lockPath() + " names PID " + std::to_string(ended) +
                             ", which is no longer running");
    }
}

// Switching to nobody needs root and setpriv at that path; without them the tests that need it
// skip.
bool canRunAsAnotherUser() { return geteuid() == 0 && access("/usr/bin/setpriv", X_OK) == 0; }
// Prefix words for runDoctor: nobody's user and group, with no supplementary groups, so the
// device's group cannot grant access.
const std::vector<std::string> kAsNobody = {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};

TEST(Doctor, ADeviceNodeTheUserMayNotOpen) {
    if (!canRunAsAnotherUser()) GTEST_SKIP() << "needs root and setpriv to run the check as another user";
    Terminal terminal;
    TempDir directory;
    // The temporary directory is opened to others so that nobody can reach the node inside it.
    chmod(directory.path().c_str(), 0755);
    const std::string node = directory.file("port");
    ASSERT_EQ(mknod(node.c_str(), S_IFCHR | 0600, terminal.device()), 0) << std::strerror(errno);
    // Mode 0 is set explicitly after creation, so owner, group and others all lack read and write,
    // and the check's access test is refused.
    chmod(node.c_str(), 0);
    DoctorRun run = runDoctor({node}, kAsNobody);
    EXPECT_TRUE(run.status.exitedWith(1)) << run.status.describe() << "\n" << run.output;
    EXPECT_SAYS(run,
        "BLOCKS This user may not open " + node + " to read and write, and its mode gives its group (root) no access");
    EXPECT_SAYS(run, "root sees all");
}

// A port held in exclusive mode by a process the user cannot look into
// (root's): only the refused open shows it.
TEST(Doctor, AnExclusivePortSeenByAnotherUser) {
    if (!canRunAsAnotherUser()) GTEST_SKIP() << "needs root and setpriv to run the check as another user";
    Terminal terminal;
    // Root opens the port, makes it world read-writable and sets exclusive mode. The access test
    // as nobody then passes, while the doctor's own open is refused as busy.
    int held = open(terminal.path().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(held, 0);
    fchmod(held, 0666);
    ASSERT_EQ(ioctl(held, TIOCEXCL), 0);
    DoctorRun run = runDoctor({terminal.port()}, kAsNobody);
    // Closed only after the run, so the exclusive mode holds throughout it.
    close(held);
    EXPECT_TRUE(run.status.exitedWith(1)) << run.status.describe() << "\n" << run.output;
    EXPECT_SAYS(run, "ok     This user may open it to read and write.");
    EXPECT_SAYS(run, "BLOCKS Opening the port was refused as busy");
}

// A stand-in sysfs tree in which the terminal's device number is an
// FTDI-like USB-serial adapter with a 16 ms latency timer, and a udev
// record of it.
void fakeAdapter(const TempDir& root, dev_t device, bool ignoredByModemManager) {
    namespace fs = std::filesystem;
    // A USB interface under its USB device. The tty's record links to the interface, the interface
    // links to a driver under bus/usb-serial, and the ids sit on the device two levels above.
    const std::string usb = root.file("sys/devices/pci0000:00/usb1/1-1");
    const std::string port = usb + "/1-1:1.0/ttyUSB0";
    const std::string driver = root.file("sys/bus/usb-serial/drivers/ftdi_sio");
    const std::string number = std::to_string(major(device)) + ":" + std::to_string(minor(device));
    fs::create_directories(port + "/tty/ttyUSB0");
    fs::create_directories(driver);
    fs::create_directories(root.file("sys/dev/char"));
    fs::create_directories(root.file("run/udev/data"));
    fs::create_symlink(port + "/tty/ttyUSB0", root.file("sys/dev/char/" + number));
    fs::create_symlink(port, port + "/tty/ttyUSB0/device");
    fs::create_symlink(driver, port + "/driver");
    // 16 passes the digit check and gives the 16 ms the test expects.
    test_support::writeFile(port + "/latency_timer", "16\n");
    test_support::writeFile(usb + "/idVendor", "0403\n");
    test_support::writeFile(usb + "/idProduct", "6001\n");
    // The ignore line is written only when asked; without it the record still exists, so the check
    // reads false rather than unset.
    test_support::writeFile(root.file("run/udev/data/c" + number),
        std::string("I:123\nE:ID_VENDOR_ID=0403\n") + (ignoredByModemManager ? "E:ID_MM_DEVICE_IGNORE=1\n" : ""));
}

TEST(Doctor, AnAdapterItsLatencyTimerAndModemManager) {
    // A process by that name is all the check looks for.
    TempDir bin;
    // A copy of sleep named ModemManager shows a process of that name in /proc for the whole test.
    const std::string modemManager = bin.file("ModemManager");
    std::filesystem::copy_file("/bin/sleep", modemManager);
    chmod(modemManager.c_str(), 0755);
    ChildProcess running(LaunchPlan{{modemManager, "600"}, "", {}});
    ASSERT_TRUE(test_support::awaitTimedSleep(running.pid(), Deadline(10s)));

    // Each pass has a fresh terminal and root, so the two udev records never mix.
    for (bool ignored : {false, true}) {
        Terminal terminal;
        TempDir root;
        fakeAdapter(root, terminal.device(), ignored);
        DoctorRun run = runDoctor({"--system-root", root.path(), terminal.port()});
        EXPECT_TRUE(run.status.exitedWith(0)) << run.status.describe() << "\n" << run.output;
        EXPECT_SAYS(run, "ok     " + terminal.path() + " is a USB-serial adapter, driver ftdi_sio.");
        EXPECT_SAYS(run, "ADVICE The adapter's latency timer is 16 ms");
        EXPECT_SAYS(run, "echo 1 | sudo tee /sys/class/tty/ttyUSB0/device/latency_timer");
        if (ignored) {
            EXPECT_SAYS(run, "ok     ModemManager is running; udev tells it to keep off this device.");
        } else {
            EXPECT_SAYS(run, "ADVICE ModemManager is running and may probe this device");
            EXPECT_SAYS(run, "ATTRS{idVendor}==\"0403\", ATTRS{idProduct}==\"6001\", ENV{ID_MM_DEVICE_IGNORE}=\"1\"");
        }
    }
}

// A built-in UART as newer kernels show it: the serial core's port and
// controller devices between the terminal and the UART's driver.
TEST(Doctor, AUartIsNamedByItsOwnDriver) {
    namespace fs = std::filesystem;
    Terminal terminal;
    TempDir root;
    // Three levels, each with a driver link: the port and its controller on the serial-base bus,
    // then the UART on pnp. The check must climb past both serial-base drivers to name serial.
    const std::string uart = root.file("sys/devices/pnp0/00:00");
    const std::string port = uart + "/00:00:0/00:00:0.0";
    const std::string number =
        std::to_string(major(terminal.device())) + ":" + std::to_string(minor(terminal.device()));
    fs::create_directories(port + "/tty/ttyS0");
    fs::create_directories(root.file("sys/dev/char"));
    for (const char* driver : {"serial-base/drivers/port", "serial-base/drivers/ctrl", "pnp/drivers/serial"}) {
        fs::create_directories(root.file(std::string("sys/bus/") + driver));
    }
    fs::create_symlink(port + "/tty/ttyS0", root.file("sys/dev/char/" + number));
    fs::create_symlink(port, port + "/tty/ttyS0/device");
    fs::create_symlink(root.file("sys/bus/serial-base/drivers/port"), port + "/driver");
    fs::create_symlink(root.file("sys/bus/serial-base/drivers/ctrl"), uart + "/00:00:0/driver");
    fs::create_symlink(root.file("sys/bus/pnp/drivers/serial"), uart + "/driver");
    DoctorRun run = runDoctor({"--system-root", root.path(), terminal.port()});
    EXPECT_TRUE(run.status.exitedWith(0)) << run.status.describe() << "\n" << run.output;
    EXPECT_SAYS(run, "ok     " + terminal.path() + " is a built-in serial port (UART), driver serial.");
}

TEST(Doctor, ABadCommandLineIsAUsageError) {
    for (const std::vector<std::string>& words :
        std::vector<std::vector<std::string>>{{}, {"ttyS0", "ttyS1"}, {"--system-root"}, {"-x", "ttyS0"}}) {
        DoctorRun run = runDoctor(words);
        EXPECT_TRUE(run.status.exitedWith(2)) << run.status.describe();
        EXPECT_SAYS(run, "Usage: fieldflash-doctor");
    }
}

}  // namespace
