#include "system/local_clock.hpp"

#include <algorithm>

#include "console/host.hpp"

namespace cpushow {

namespace {

constexpr std::int64_t ns_per_second = 1'000'000'000;
constexpr std::chrono::nanoseconds day_length = std::chrono::hours(24);

}  // namespace

TickTime tick_time(std::chrono::nanoseconds since_midnight) {
    using std::chrono::nanoseconds;
    const std::int64_t ns = std::max<std::int64_t>(since_midnight.count(), 0);
    // ticks = ns * hz / (65536 * 1e9), split so the product cannot overflow.
    const std::int64_t seconds = ns / ns_per_second;
    const std::int64_t rest = ns % ns_per_second;
    const std::int64_t cycles = seconds * timer_hz + rest * timer_hz / ns_per_second;
    const std::int64_t ticks = cycles / cycles_per_tick;
    // Time beyond the day's last whole tick still counts as that last tick, with a fixed 10 ms
    // reported as left.
    if (ticks >= ticks_per_day) {
        return {ticks_per_day - 1, nanoseconds(ns_per_second / 100)};
    }
    const auto next = tick_start(static_cast<std::uint32_t>(ticks + 1));
    // At least 1 ns is always left, so a caller never gets a zero or negative remainder.
    return {static_cast<std::uint32_t>(ticks), std::max(next - nanoseconds(ns), nanoseconds(1))};
}

std::chrono::nanoseconds tick_start(std::uint32_t tick) {
    // ceil(tick * 65536 * 1e9 / hz), split so the product cannot overflow.
    const std::int64_t cycles = std::int64_t{tick} * cycles_per_tick;
    // Adding timer_hz - 1 before dividing rounds up. Rounded down, the result could fall just
    // short of the boundary and tick_time would give the tick before.
    return std::chrono::nanoseconds(cycles / timer_hz * ns_per_second +
                                    ((cycles % timer_hz) * ns_per_second + timer_hz - 1) /
                                        timer_hz);
}

std::chrono::nanoseconds since_local_midnight(const timespec& realtime) {
    tm local{};
    if (localtime_r(&realtime.tv_sec, &local) == nullptr) {
        // A reading whose year the calendar cannot hold (EOVERFLOW): the
        // time of day in universal time still counts on, where a zeroed
        // local time would stand still at midnight.
        constexpr std::int64_t day_seconds = 86400;
        const std::int64_t second =
            (static_cast<std::int64_t>(realtime.tv_sec % day_seconds) + day_seconds) % day_seconds;
        return std::chrono::nanoseconds(second * ns_per_second + realtime.tv_nsec);
    }
    const std::int64_t seconds =
        std::int64_t{local.tm_hour} * 3600 + local.tm_min * 60 + std::min(local.tm_sec, 59);
    return std::chrono::nanoseconds(seconds * ns_per_second + realtime.tv_nsec);
}

std::chrono::nanoseconds until_tick_boundary(std::chrono::nanoseconds since_midnight,
                                             std::int64_t count) {
    const std::chrono::nanoseconds now = std::max(since_midnight, std::chrono::nanoseconds{});
    // Boundary k after the day's tick t is the start of tick t + k, counted
    // on into the next days; the day's last tick ends at midnight.
    const std::int64_t target =
        std::int64_t{tick_time(now).ticks} + std::max<std::int64_t>(count, 1);
    // In the day's last tick with a count of 1, the target equals ticks_per_day: one whole day
    // plus the start of tick 0, which is midnight.
    const std::chrono::nanoseconds boundary =
        target / ticks_per_day * day_length +
        tick_start(static_cast<std::uint32_t>(target % ticks_per_day));
    return std::max(boundary - now, std::chrono::nanoseconds(1));
}

std::chrono::nanoseconds local_time_of_day() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return since_local_midnight(now);
}

TickTime local_tick_time() { return tick_time(local_time_of_day()); }

}  // namespace cpushow
