#include "local_ticks.hpp"

#include <algorithm>

#include "console/host.hpp"
#include "system/local_clock.hpp"

namespace cpushow::bench {

namespace {

constexpr std::int64_t ns_per_second = 1'000'000'000;

}  // namespace

std::chrono::nanoseconds since_local_midnight(const timespec& realtime) {
    tm local{};
    localtime_r(&realtime.tv_sec, &local);
    const std::int64_t seconds =
        std::int64_t{local.tm_hour} * 3600 + local.tm_min * 60 + std::min(local.tm_sec, 59);
    return std::chrono::nanoseconds(seconds * ns_per_second + realtime.tv_nsec);
}

std::chrono::nanoseconds tick_start(std::uint32_t tick) {
    // ceil(tick * 65536 * 1e9 / 1193180), split so the product cannot overflow.
    const std::int64_t cycles = std::int64_t{tick} * cycles_per_tick;
    return std::chrono::nanoseconds(cycles / timer_hz * ns_per_second +
                                    ((cycles % timer_hz) * ns_per_second + timer_hz - 1) /
                                        timer_hz);
}

TickPosition tick_position(const timespec& realtime) {
    const std::chrono::nanoseconds since = since_local_midnight(realtime);
    const std::uint32_t tick = tick_time(since).ticks;
    return {tick, since - tick_start(tick)};
}

}  // namespace cpushow::bench
