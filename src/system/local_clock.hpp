#pragma once

#include <chrono>
#include <cstdint>

namespace cpushow {

// The local time of day as the PC's timer sees it.
struct TickTime {
    std::uint32_t ticks;               // whole timer ticks since local midnight
    std::chrono::nanoseconds to_next;  // until the next tick boundary
};

// From nanoseconds since local midnight (0 to a day; a longer day, at a clock
// change, keeps its last tick).
TickTime tick_time(std::chrono::nanoseconds since_midnight);

// The local time of day now.
TickTime local_tick_time();

}  // namespace cpushow
