#pragma once

#include <time.h>

#include <chrono>
#include <cstdint>

namespace cpushow::bench {

// A CLOCK_REALTIME reading as nanoseconds since local midnight, reckoned as
// the terminal host's clock reckons them (local hours, minutes and seconds
// of the reading's second, plus its nanoseconds).
std::chrono::nanoseconds since_local_midnight(const timespec& realtime);

// The first nanosecond since midnight at which the clock reads `tick`.
std::chrono::nanoseconds tick_start(std::uint32_t tick);

// The tick a reading falls in and how far past that tick's start it lies.
struct TickPosition {
    std::uint32_t tick = 0;
    std::chrono::nanoseconds into{};
};
TickPosition tick_position(const timespec& realtime);

}  // namespace cpushow::bench
