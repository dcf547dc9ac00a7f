#pragma once

#include <chrono>
#include <optional>

#include "console/host.hpp"

namespace cpushow {

// What every real host's wait shares: when the clock ends it, the earliest
// of the things it sleeps until, and the end of the show by a signal.
using WaitClock = std::chrono::steady_clock;

// How far past its tick boundary a wait ends, so that the clock has surely
// moved on when it is read again, whatever the timer rounds to.
inline constexpr std::chrono::microseconds past_tick_boundary{200};

// When a wait for `reason`, begun at `now` with the local time of day at
// `since_midnight`, ends by the clock; none when only a key ends it.
std::optional<WaitClock::time_point> wait_deadline(WaitFor reason, WaitClock::time_point now,
                                                   std::chrono::nanoseconds since_midnight);
// The same, begun now.
std::optional<WaitClock::time_point> wait_deadline(WaitFor reason);

// The earlier of two deadlines, either of which may be none (never).
constexpr std::optional<WaitClock::time_point> earlier(std::optional<WaitClock::time_point> a,
                                                       std::optional<WaitClock::time_point> b) {
    if (!a || !b) {
        return a ? a : b;
    }
    return *a < *b ? a : b;
}

// Once an ending signal N has arrived (SignalPipe::ending_signal()), ends the
// show with ShowStopped: exit status 128 + N, by the signal N once the host
// has given back what it took.
void stop_if_ending_signal();

}  // namespace cpushow
