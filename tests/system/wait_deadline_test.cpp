/*
 * Checks how a wait's reason becomes a point in time, and how a signal ends the show.
 * wait_deadline() is given a fixed present and time of day, so its results do not depend on when
 * the tests run, and they are held against until_tick_boundary() and tick_time(). A missing
 * deadline means that time alone does not end the wait, and earlier() has to respect that. The
 * signal test raises real signals in the test process.
 */
#include "system/wait_deadline.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <type_traits>

#include "system/local_clock.hpp"
#include "system/signal_pipe.hpp"

namespace cpushow {
namespace {

using std::chrono::nanoseconds;

// A wait names its end: there is no wait for nothing.
static_assert(!std::is_default_constructible_v<WaitFor>);
// Nor can one be built from a bare flag and an optional count; the tests go through the named
// functions.
static_assert(!std::is_constructible_v<WaitFor, bool, std::optional<std::int64_t>>);

TEST(WaitDeadline, OnlyAKeyEndsAWaitWithoutTicks) {
    EXPECT_EQ(wait_deadline(WaitFor::key_press()), std::nullopt);
    EXPECT_EQ(wait_deadline(WaitFor::key_press(), WaitClock::now(), nanoseconds(1000)),
              std::nullopt);
}

// Read again at the deadline, the clock shows the tick the wait counted to,
// with or without a key to end it sooner, midnight crossed or not.
TEST(WaitDeadline, EndsJustPastTheCountedTickBoundary) {
    const WaitClock::time_point now{std::chrono::hours(1000)};
    const std::int64_t day_ns = std::int64_t{86400} * 1'000'000'000;
    // The last start lies in the day's last tick, so even a count of 1 crosses midnight and must
    // reach tick 0.
    for (const std::int64_t since : {std::int64_t{0}, std::int64_t{123'456'789}, day_ns - 1000}) {
        const TickTime start = tick_time(nanoseconds(since));
        for (const std::int64_t count : {1, 18, 36}) {
            for (const WaitFor reason :
                 {WaitFor::tick_boundary(count), WaitFor::tick_boundary_or_key(count)}) {
                const auto end = wait_deadline(reason, now, nanoseconds(since));
                ASSERT_TRUE(end.has_value());
                const nanoseconds waited = *end - now;
                // The deadline lies past_tick_boundary after the boundary itself; taking that off
                // leaves the plain wait to compare.
                const nanoseconds boundary = waited - past_tick_boundary;
                EXPECT_EQ(boundary, until_tick_boundary(nanoseconds(since), count));
                const auto reached =
                    static_cast<std::int64_t>((start.ticks + count) % ticks_per_day);
                // Uses the whole wait, margin included, wrapped at the day's length because
                // tick_time() is asked for a time of day.
                EXPECT_EQ(tick_time(nanoseconds((since + waited.count()) % day_ns)).ticks, reached)
                    << since << "+" << count;
            }
        }
    }
}

TEST(WaitDeadline, TheEarlierOfTwoIsTheOneThatIsThere) {
    const WaitClock::time_point soon{std::chrono::seconds(1)};
    const WaitClock::time_point later{std::chrono::seconds(2)};
    EXPECT_EQ(earlier(soon, later), soon);
    EXPECT_EQ(earlier(later, soon), soon);
    // An empty optional compares less than any value, so a plain minimum would lose the one real
    // deadline here.
    EXPECT_EQ(earlier(std::nullopt, later), later);
    EXPECT_EQ(earlier(soon, std::nullopt), soon);
    EXPECT_EQ(earlier(std::nullopt, std::nullopt), std::nullopt);
}

TEST(StopIfEndingSignal, EndsTheShowByTheFirstEndingSignalOnly) {
    // Must exist before the raises, as the default action of SIGUSR1 or SIGTERM would end the test
    // process.
    SignalPipe signals;
    EXPECT_NO_THROW(stop_if_ending_signal());
    ::raise(SIGWINCH);  // answered, not ending
    EXPECT_NO_THROW(stop_if_ending_signal());
    ::raise(SIGUSR1);
    ::raise(SIGTERM);
    try {
        stop_if_ending_signal();
        ADD_FAILURE() << "no ShowStopped";
    } catch (const ShowStopped& stopped) {
        // SIGUSR1 was raised before SIGTERM, so it decides both fields; 128 plus the signal number
        // is the shell's convention for a process ended by a signal.
        EXPECT_EQ(stopped.exit_code, 128 + SIGUSR1);
        EXPECT_EQ(stopped.signal, SIGUSR1);
    }
}

}  // namespace
}  // namespace cpushow
