// A linear scan: lists are tens of modules, and the scan runs only when a
// module has ended or at the start.
#include "fleet_scheduler.h"

#include <QSet>

std::optional<std::size_t> nextToStart(const std::vector<ScheduleSlot>& schedule, int jobs) {
    int running = 0;
    QSet<QString> busyDevices;
    for (const ScheduleSlot& slot : schedule) {
        if (slot.state != SlotState::Running) continue;
        ++running;
        if (!slot.serialDevice.isEmpty()) busyDevices.insert(slot.serialDevice);
    }
    if (running >= jobs) return std::nullopt;
    for (std::size_t index = 0; index < schedule.size(); ++index) {
        const ScheduleSlot& slot = schedule[index];
        if (slot.state == SlotState::Waiting && !busyDevices.contains(slot.serialDevice)) return index;
    }
    return std::nullopt;
}
