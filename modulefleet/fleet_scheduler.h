// Which module starts next. Modules start in list order, at most `jobs` at
// once, and never two on the same serial device (a serial port takes one
// program at a time; TCP modules are independent). A module held back for
// its port does not hold back the ones after it.
#pragma once

#include <QString>

#include <optional>
#include <vector>

enum class SlotState { Waiting, Running, Done };

struct ScheduleSlot {
    SlotState state = SlotState::Waiting;
    QString serialDevice;  // empty for TCP
};

std::optional<std::size_t> nextToStart(const std::vector<ScheduleSlot>& schedule, int jobs);
