/*
 * Checks the arithmetic that turns a time of day into clock ticks and into the wait for a later
 * tick. A table of fixed waits holds until_tick_boundary to exact nanoseconds, across midnight
 * too. since_local_midnight is then tried at the two largest time_t values. The last test feeds
 * computed waits back through tick_time, so the two functions have to agree on where a tick
 * starts.
 */
#include "system/local_clock.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <ostream>

#include "console/host.hpp"

namespace cpushow {
namespace {

using std::chrono::nanoseconds;

constexpr std::int64_t day_ns = std::int64_t{86400} * 1'000'000'000;
constexpr std::int64_t tick_1 = 54'925'494;                   // the first nanosecond of tick 1
constexpr std::int64_t last_tick = 86'399'942'928'980;        // of tick ticks_per_day - 1
constexpr std::int64_t third_last_tick = 86'399'833'077'994;  // of tick ticks_per_day - 3
// A tick is not a whole number of nanoseconds long and its start is rounded up, so starts are not
// multiples of tick_1: twice 54,925,494 would be 109,850,988, one too many.
constexpr std::int64_t tick_2 = 109'850'987;
constexpr std::int64_t tick_33 = 1'812'541'277;

struct Boundary {
    const char* name;
    std::int64_t since_midnight;
    std::int64_t count;
    std::int64_t wait_ns;
};

void PrintTo(const Boundary& c, std::ostream* out) { *out << c.name; }

class UntilTickBoundary : public ::testing::TestWithParam<Boundary> {};

TEST_P(UntilTickBoundary, EndsAtTheStartOfTheCountedTick) {
    const Boundary& c = GetParam();
    EXPECT_EQ(until_tick_boundary(nanoseconds(c.since_midnight), c.count).count(), c.wait_ns);
}

// The day's last tick runs on to midnight, 57,071,020 ns instead of about 54,925,493, and midnight
// starts tick 0. So three ticks from last_tick end at tick 2 of the next day, and 36 from
// third_last_tick, three of them used up in reaching midnight, end at tick 33.
INSTANTIATE_TEST_SUITE_P(Waits, UntilTickBoundary,
                         ::testing::Values(Boundary{"midnight_to_the_next_tick", 0, 1, tick_1},
                                           Boundary{"no_count_is_the_next_tick", 0, 0, tick_1},
                                           Boundary{"from_within_a_tick", 1000, 18, 988'657'878},
                                           Boundary{"the_last_tick_ends_at_midnight",
                                                    last_tick + 10, 1, day_ns - last_tick - 10},
                                           Boundary{"on_past_midnight", last_tick, 3,
                                                    day_ns + tick_2 - last_tick},
                                           Boundary{"a_pause_across_midnight", third_last_tick, 36,
                                                    day_ns + tick_33 - third_last_tick}),
                         [](const auto& info) { return std::string(info.param.name); });

// A reading far past the years the calendar holds (localtime_r fails, and
// what it leaves in its result is not to be relied on) still gives a time of
// day that counts on, from universal midnight.
TEST(SinceLocalMidnight, AReadingTheCalendarCannotHoldCountsFromUniversalMidnight) {
    // With a 64-bit time_t this lies 55,807 seconds into a universal day, so last - 1 falls in the
    // same day and the two results differ by one second, with no wrap between them.
    constexpr time_t last = std::numeric_limits<time_t>::max();
    constexpr std::int64_t second = 1'000'000'000;
    for (const time_t reading : {last - 1, last}) {
        const std::int64_t of_day = static_cast<std::int64_t>(reading % 86400);
        EXPECT_EQ(since_local_midnight({reading, 250}).count(), of_day * second + 250) << reading;
    }
    EXPECT_EQ(since_local_midnight({last, 0}) - since_local_midnight({last - 1, 0}),
              nanoseconds(second));
}

TEST(UntilTickBoundaryAgainstTheTickReading, TheClockReadsTheCountedTickThereAndNotBefore) {
    // Even 1000 ticks, about 55 seconds, do not reach midnight from these starts, so the expected
    // tick is a plain sum.
    for (const std::int64_t since :
         {std::int64_t{0}, std::int64_t{123'456'789}, std::int64_t{40'000} * 1'000'000'000 + 17}) {
        const TickTime start = tick_time(nanoseconds(since));
        for (const std::int64_t count : {1, 2, 18, 36, 1000}) {
            const std::int64_t end = since + until_tick_boundary(nanoseconds(since), count).count();
            EXPECT_EQ(tick_time(nanoseconds(end)).ticks, start.ticks + count)
                << since << "+" << count;
            // One nanosecond earlier must still read the tick before; without this check a wait
            // ending late, but inside the right tick, would pass.
            EXPECT_EQ(tick_time(nanoseconds(end - 1)).ticks, start.ticks + count - 1)
                << since << "+" << count;
        }
    }
}

}  // namespace
}  // namespace cpushow
