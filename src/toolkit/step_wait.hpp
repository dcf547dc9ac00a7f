#pragma once

#include "console/console.hpp"

namespace cpushow {

// One step of the clock, as the curtain wipe paces itself: waits for the first
// reading more than 0.001 s past the start reading t0 (t0 + 0.001 formed in
// double precision). When that end lies past midnight, it waits for a pair of
// readings u, w with u < t0 and w > f, where f = t0 + (0.001 - 86400) in
// single precision. A wait that starts in the clock's last step before
// midnight never sees a reading past t0 + 0.001, so it also ends at the first
// reading below t0.
//
// read() returns the clock in single-precision seconds since midnight; idle()
// is called between two readings that do not end the wait.
template <typename ReadClock, typename Idle>
void wait_for_clock_step(ReadClock&& read, Idle&& idle) {
    constexpr double day_length = 86400.0;
    constexpr double minus_day_length = -86400.0;
    const float d = 0.001f;
    const float t0 = read();
    if (static_cast<double>(t0) + static_cast<double>(d) > day_length) {
        const double offset = static_cast<double>(d) + minus_day_length;
        const float f = static_cast<float>(static_cast<double>(t0) + offset);
        for (;;) {
            const float u = read();
            const float w = read();
            if (u < t0 && w > f) {
                return;
            }
            idle();
        }
    }
    for (;;) {
        const float u = read();
        if (static_cast<double>(u) > static_cast<double>(t0) + static_cast<double>(d) || u < t0) {
            return;
        }
        idle();
    }
}

// The wait between two scrolls of the curtain wipe, on console_timer; it
// sleeps until the next tick boundary between two readings.
void step_wait(Console& console);

}  // namespace cpushow
