/*
 * Turns a wait counted in timer ticks into a steady-clock deadline, and a recorded ending signal
 * into the exception that ends the show.
 */
#include "system/wait_deadline.hpp"

#include "system/local_clock.hpp"
#include "system/signal_pipe.hpp"

namespace cpushow {

std::optional<WaitClock::time_point> wait_deadline(WaitFor reason, WaitClock::time_point now,
                                                   std::chrono::nanoseconds since_midnight) {
    if (!reason.ticks()) {
        return std::nullopt;
    }
    // Local time only gives the distance to the boundary, so a clock change during the wait cannot
    // move the deadline.
    return now + until_tick_boundary(since_midnight, *reason.ticks()) + past_tick_boundary;
}

std::optional<WaitClock::time_point> wait_deadline(WaitFor reason) {
    if (!reason.ticks()) {
        return std::nullopt;  // no clock to read
    }
    return wait_deadline(reason, WaitClock::now(), local_time_of_day());
}

void stop_if_ending_signal() {
    if (const int ending = SignalPipe::ending_signal(); ending != 0) {
        // SIGTERM, 15, gives exit status 143.
        throw ShowStopped{128 + ending, ending};
    }
}

}  // namespace cpushow
