// A single-threaded loop over poll: it waits on every running child's
// result pipe and on the stop-signal pipe, with a time-out only when
// something is due (the next redraw, the deadline for ending children).
// A child is reaped once its pipe reaches its end; one that is told to end
// and has not within a grace period is killed, so the run always ends.
#include "fleet_run.h"

#include "fleet_platform.h"
#include "fleet_summary.h"
#include "fleet_view.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>

#include <algorithm>

namespace {

constexpr int redrawIntervalMs = 250;
constexpr int stopGraceMs = 5000;
// A pipe at its end whose child has not yet been reaped is looked at again this soon.
constexpr int reapRetryMs = 20;
// Result lines are short; a longer "line" is not one and is dropped.
constexpr int maxLineBytes = 4 * 1024 * 1024;

struct ModuleRun {
    ModuleAddress address;
    SlotState state = SlotState::Waiting;
    ModuleProgress progress;
    ModuleResult result;
    QDateTime started;
    QDateTime ended;
    QElapsedTimer clock;
    fleet_platform::Child child;
    QByteArray partialLine;
    bool endedByUs = false;
};

class FleetRun {
public:
    explicit FleetRun(const FleetPlan& plan) : plan_(plan) {
        for (const ModuleAddress& address : plan.modules) {
            ModuleRun run;
            run.address = address;
            run.progress.versionOnly = plan.facts.versionOnly;
            modules_.push_back(run);
        }
    }

    int run() {
        startWhatMayStart();
        while (std::any_of(
            modules_.begin(), modules_.end(), [](const ModuleRun& m) { return m.state == SlotState::Running; })) {
            std::vector<int> handles{plan_.stopSignals};
            for (const ModuleRun& module : modules_)
                if (module.state == SlotState::Running && module.child.pipe >= 0) handles.push_back(module.child.pipe);
            const std::vector<int> ready = fleet_platform::waitReadable(handles, waitTimeoutMs());

            if (std::find(ready.begin(), ready.end(), plan_.stopSignals) != ready.end()) obeyStopSignals();
            for (ModuleRun& module : modules_) {
                if (module.state != SlotState::Running) continue;
                if (module.child.pipe >= 0 && std::find(ready.begin(), ready.end(), module.child.pipe) != ready.end())
                    readResultLines(module);
                if (module.child.pipe < 0) reapIfEnded(module);
            }
            if (ending_ && killAt_.hasExpired()) killRunning();
            startWhatMayStart();
            redraw(false);
        }
        redraw(true);
        const std::vector<ModuleView> views = moduleViews();
        fleet_platform::writeOutput(summaryText(views, plan_.facts.versionOnly).toUtf8());
        fleet_platform::writeError(recordErrors_.toUtf8());
        return fleetExitStatus(views, stopSignal_, starts_ > 0 && startsFailed_ == starts_);
    }

private:
    int waitTimeoutMs() const {
        int timeout = plan_.liveTable ? redrawIntervalMs : -1;
        for (const ModuleRun& module : modules_)
            if (module.state == SlotState::Running && module.child.pipe < 0) timeout = reapRetryMs;
        if (ending_ && !killAt_.isForever()) {
            const int untilKill = int(killAt_.remainingTime());
            timeout = timeout < 0 ? untilKill : std::min(timeout, untilKill);
        }
        return timeout;
    }

    void startWhatMayStart() {
        if (stopSignal_ != 0) return;
        std::vector<ScheduleSlot> schedule;
        for (const ModuleRun& module : modules_)
            schedule.push_back(ScheduleSlot{module.state, module.address.serialDevice()});
        while (const auto next = nextToStart(schedule, plan_.jobs)) {
            start(modules_[*next]);
            schedule[*next].state = modules_[*next].state;
        }
    }

    void start(ModuleRun& module) {
        QStringList words = module.address.connectionWords();
        if (plan_.facts.versionOnly)
            words << QStringLiteral("FirmwareVersionGetOnly");
        else
            words << QStringLiteral("FileIn=") + plan_.facts.firmware->name;
        module.started = QDateTime::currentDateTimeUtc();
        module.clock.start();
        module.state = SlotState::Running;
        ++starts_;
        QString error;
        const auto child =
            fleet_platform::startChild(plan_.moduleflash, words, fleet_platform::CapturedStream::StandardError, error);
        if (!child) {
            ++startsFailed_;
            module.result = ModuleResult{Outcome::NoAnswer, std::nullopt, error};
            end(module);
            return;
        }
        module.child = *child;
        showEvent(startedLine(view(module)));
    }

    void readResultLines(ModuleRun& module) {
        const bool open = fleet_platform::readAvailable(module.child.pipe, module.partialLine);
        int lineEnd;
        while ((lineEnd = module.partialLine.indexOf('\n')) >= 0) {
            takeLine(module, module.partialLine.left(lineEnd));
            module.partialLine.remove(0, lineEnd + 1);
        }
        if (!open && !module.partialLine.isEmpty()) takeLine(module, module.partialLine);
        if (!open || module.partialLine.size() > maxLineBytes) module.partialLine.clear();
    }

    void takeLine(ModuleRun& module, const QByteArray& line) {
        const auto result = parseResultLine(line);
        if (!result) return;
        const bool hadVersion = module.progress.version.has_value();
        addResultLine(module.progress, *result);
        if (!hadVersion && module.progress.version) showEvent(versionLine(view(module)));
    }

    void reapIfEnded(ModuleRun& module) {
        auto childEnd = fleet_platform::reapChild(module.child);
        if (!childEnd) return;
        childEnd->endedByUs = module.endedByUs;
        module.result = settleOutcome(module.progress, *childEnd);
        end(module);
    }

    void end(ModuleRun& module) {
        module.state = SlotState::Done;
        module.ended = QDateTime::currentDateTimeUtc();
        writeRecord(module);
        showEvent(endedLine(view(module)));
    }

    void obeyStopSignals() {
        for (int signo : fleet_platform::takeStopSignals(plan_.stopSignals)) {
            const bool again = stopSignal_ != 0;
            if (stopSignal_ == 0 || signo != fleet_platform::interruptSignal()) stopSignal_ = signo;
            if (!again && signo == fleet_platform::interruptSignal()) {
                status_ =
                    QStringLiteral("Stopping: running modules finish, no new ones start (Ctrl-C again to end them)");
                giveUpWaiting();
            } else if (!ending_) {
                status_ = QStringLiteral("Ending the running modules");
                giveUpWaiting();
                endRunning();
            }
            showEvent(status_);
        }
    }

    void giveUpWaiting() {
        for (ModuleRun& module : modules_) {
            if (module.state != SlotState::Waiting) continue;
            module.result = ModuleResult{Outcome::NotStarted, std::nullopt, QString()};
            module.state = SlotState::Done;
            writeRecord(module);
        }
    }

    void endRunning() {
        ending_ = true;
        killAt_ = QDeadlineTimer(stopGraceMs);
        for (ModuleRun& module : modules_) {
            if (module.state != SlotState::Running) continue;
            module.endedByUs = true;
            fleet_platform::stopChild(module.child, false);
        }
    }

    void killRunning() {
        for (ModuleRun& module : modules_)
            if (module.state == SlotState::Running) fleet_platform::stopChild(module.child, true);
        killAt_ = QDeadlineTimer(QDeadlineTimer::Forever);
    }

    void writeRecord(const ModuleRun& module) {
        if (plan_.record < 0) return;
        const ModuleRecordFacts facts{module.address, module.started, module.ended, module.progress, module.result};
        QString error;
        if (fleet_platform::appendRecord(plan_.record, auditRecordLine(plan_.facts, facts), error)) return;
        // Said on standard error at the end, where a table cannot hide it.
        recordErrors_ +=
            QStringLiteral("modulefleet: the record of %1 was not written: %2\n").arg(module.address.label(), error);
        status_ = QStringLiteral("A record could not be written: ") + error;
    }

    ModuleView view(const ModuleRun& module) const {
        ModuleView shown;
        shown.label = module.address.label();
        shown.state = module.state;
        shown.progress = &module.progress;
        shown.result = module.result;
        if (module.clock.isValid())
            shown.elapsedMs =
                module.state == SlotState::Done ? module.started.msecsTo(module.ended) : module.clock.elapsed();
        return shown;
    }

    std::vector<ModuleView> moduleViews() const {
        std::vector<ModuleView> views;
        for (const ModuleRun& module : modules_) views.push_back(view(module));
        return views;
    }

    // Plain lines when the output is no terminal; the table shows the same
    // events at its next redraw.
    void showEvent(const QString& line) {
        if (!plan_.liveTable) fleet_platform::writeOutput((line + QLatin1Char('\n')).toUtf8());
    }

    // At most a few redraws a second, however fast the lines come.
    void redraw(bool force) {
        if (!plan_.liveTable) return;
        if (!force && sinceDraw_.isValid() && sinceDraw_.elapsed() < redrawIntervalMs) return;
        const fleet_platform::ScreenSize screen = fleet_platform::screenSize();
        const QStringList lines =
            renderTable(moduleViews(), status_.isEmpty() ? progressCount() : status_, screen.columns, screen.rows);
        fleet_platform::writeOutput(redrawFrame(drawnLines_, lines));
        drawnLines_ = int(lines.size());
        sinceDraw_.start();
    }

    // The table's status line while nothing else is to be said.
    QString progressCount() const {
        int counts[3] = {0, 0, 0};
        for (const ModuleRun& module : modules_) ++counts[int(module.state)];
        const int running = counts[int(SlotState::Running)];
        QString line = QStringLiteral("%1 running, %2 waiting, %3 ended")
                           .arg(running)
                           .arg(counts[int(SlotState::Waiting)])
                           .arg(counts[int(SlotState::Done)]);
        if (running > 0) line += QStringLiteral("  (Ctrl-C: start no more)");
        return line;
    }

    const FleetPlan& plan_;
    std::vector<ModuleRun> modules_;
    int stopSignal_ = 0;
    bool ending_ = false;
    QDeadlineTimer killAt_{QDeadlineTimer::Forever};
    int starts_ = 0;
    int startsFailed_ = 0;
    QString status_;
    QString recordErrors_;
    int drawnLines_ = 0;
    QElapsedTimer sinceDraw_;
};

}  // namespace

int runFleet(const FleetPlan& plan) { return FleetRun(plan).run(); }
