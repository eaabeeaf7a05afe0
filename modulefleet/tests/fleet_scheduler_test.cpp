// Which module starts next: list order, the jobs limit, one run per serial device.
#include "fleet_scheduler.h"

#include "qt_print.h"

#include <gtest/gtest.h>

namespace {

// One-letter names keep the case table below in readable columns.
constexpr auto W = SlotState::Waiting;
constexpr auto R = SlotState::Running;
constexpr auto D = SlotState::Done;

TEST(FleetScheduler, StartsInListOrderUpToJobsAndNeverTwoOnOneSerialDevice) {
    struct Case {
        const char* what;
        std::vector<ScheduleSlot> schedule;
        int jobs;
        std::optional<std::size_t> next;
    };
    const QString usb0 = QStringLiteral("ttyUSB0");
    const QString usb1 = QStringLiteral("ttyUSB1");
    // Each slot is its state and its serial device, empty for TCP. The expected value is the index
    // of the first waiting slot that may start: in "serial busy" slot 1 shares the running ttyUSB0
    // and is passed over for slot 2; in "only the busy port left" jobs 8 is no limit, yet nothing
    // can start.
    const Case cases[] = {
        {"first waiting", {{D, {}}, {W, {}}, {W, {}}}, 2, 1},
        {"jobs full", {{R, {}}, {R, {}}, {W, {}}}, 2, std::nullopt},
        {"one job left", {{R, {}}, {D, {}}, {W, {}}}, 2, 2},
        {"serial busy: the next module goes first", {{R, usb0}, {W, usb0}, {W, {}}}, 4, 2},
        {"serial busy, other device free", {{R, usb0}, {W, usb0}, {W, usb1}}, 4, 2},
        {"serial done: its port is free again", {{D, usb0}, {W, usb0}}, 1, 1},
        {"only the busy port left", {{R, usb0}, {W, usb0}, {D, {}}}, 8, std::nullopt},
        {"nothing waiting", {{D, {}}, {R, {}}}, 4, std::nullopt},
        {"empty list", {}, 4, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(nextToStart(c.schedule, c.jobs), c.next) << c.what;
}

}  // namespace
