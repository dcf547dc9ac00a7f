#pragma once

#include <time.h>

#include <chrono>
#include <cstdint>

namespace cpushow::bench {

// The tick a CLOCK_REALTIME reading falls in, as the terminal host's clock
// reckons it, and how far past that tick's start it lies.
struct TickPosition {
    std::uint32_t tick = 0;
    std::chrono::nanoseconds into{};
};
TickPosition tick_position(const timespec& realtime);

}  // namespace cpushow::bench
