#pragma once

#include <time.h>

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

// The first nanosecond since midnight at which the clock reads `tick`.
std::chrono::nanoseconds tick_start(std::uint32_t tick);

// A CLOCK_REALTIME reading as nanoseconds since local midnight: the local
// hours, minutes and seconds of the reading's second (a leap second read as
// 59), plus its nanoseconds. A reading the local calendar cannot hold (a
// year past its range) counts from universal midnight instead.
std::chrono::nanoseconds since_local_midnight(const timespec& realtime);

// How long from `since_midnight` until the `count`-th tick boundary after it
// (1: the next one). Midnight is the boundary after the day's last tick, and
// the count goes on into the following days.
std::chrono::nanoseconds until_tick_boundary(std::chrono::nanoseconds since_midnight,
                                             std::int64_t count);

// The local time of day now, as nanoseconds since local midnight.
std::chrono::nanoseconds local_time_of_day();

// The local time of day now.
TickTime local_tick_time();

}  // namespace cpushow
