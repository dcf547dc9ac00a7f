/*
 * Turns a wall-clock reading into its tick since local midnight and the time elapsed within it.
 */
#include "local_ticks.hpp"

#include "system/local_clock.hpp"

namespace cpushow::bench {

TickPosition tick_position(const timespec& realtime) {
    const std::chrono::nanoseconds since = since_local_midnight(realtime);
    const std::uint32_t tick = tick_time(since).ticks;
    return {tick, since - tick_start(tick)};
}

}  // namespace cpushow::bench
