#include "system/local_clock.hpp"

#include <algorithm>
#include <ctime>

#include "console/host.hpp"

namespace cpushow {

TickTime tick_time(std::chrono::nanoseconds since_midnight) {
    using std::chrono::nanoseconds;
    constexpr std::int64_t ns_per_second = 1'000'000'000;
    const std::int64_t ns = std::max<std::int64_t>(since_midnight.count(), 0);
    // ticks = ns * hz / (65536 * 1e9), split so the product cannot overflow.
    const std::int64_t seconds = ns / ns_per_second;
    const std::int64_t rest = ns % ns_per_second;
    const std::int64_t cycles = seconds * timer_hz + rest * timer_hz / ns_per_second;
    std::int64_t ticks = cycles / cycles_per_tick;
    if (ticks >= ticks_per_day) {
        return {ticks_per_day - 1, nanoseconds(ns_per_second / 100)};
    }
    // The first nanosecond at which the cycle count reaches the next tick.
    const std::int64_t next_cycles = (ticks + 1) * cycles_per_tick;
    const std::int64_t next_ns =
        next_cycles / timer_hz * ns_per_second +
        ((next_cycles % timer_hz) * ns_per_second + timer_hz - 1) / timer_hz;
    return {static_cast<std::uint32_t>(ticks),
            nanoseconds(std::max<std::int64_t>(next_ns - ns, 1))};
}

TickTime local_tick_time() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    const std::int64_t seconds =
        std::int64_t{local.tm_hour} * 3600 + local.tm_min * 60 + std::min(local.tm_sec, 59);
    return tick_time(std::chrono::nanoseconds(seconds * 1'000'000'000 + now.tv_nsec));
}

}  // namespace cpushow
