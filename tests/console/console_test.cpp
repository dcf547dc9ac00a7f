/*
 * Checks the console's pauses, key polling, clock readings, presenting and start-up against hosts
 * whose time is simulated, so the results are exact. A typical test schedules keys at a tick or
 * cycle, makes a console call, then compares the time passed and the waits the host recorded. One
 * further host cuts its waits short, to show that a pause counts the ticks it still has left.
 */
#include "console/console.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <vector>

#include "simulated/simulated_host.hpp"

namespace cpushow {
namespace {

constexpr KeyPress key_a{'a', 0x1E};
// Character code 0 marks an extended key, told apart by its scan code alone.
constexpr KeyPress key_up{0, 0x48};

// The host is declared first because members are initialised in that order and the console is
// built on it.
struct ConsoleOnSimulatedHost : ::testing::Test {
    SimulatedHost host;
    Console console{host};
};

TEST(PauseLength, EighteenTicksASecondPlusOneEveryFiveSeconds) {
    struct Case {
        std::int32_t seconds;
        std::int64_t ticks;
    };
    // The expected counts are 18.2 ticks a second to the nearest whole tick: 2 s is 36.4, so 36,
    // and 3 s is 54.6, so 55. Lengths outside 1 to 131071 give 0, which a pause takes as having no
    // time limit.
    const Case cases[] = {{1, 18},
                          {2, 36},
                          {3, 55},
                          {5, 91},
                          {10, 182},
                          {60, 1092},
                          {131071, 18 * 131071 + 26214},
                          {0, 0},
                          {-1, 0},
                          {131072, 0},
                          {INT32_MIN, 0},
                          {INT32_MAX, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(pause_ticks(c.seconds), c.ticks) << c.seconds;
    }
}

struct TimedPause {
    std::int32_t seconds;
    std::uint32_t start_tick;
    std::int64_t ticks;
};

// GoogleTest finds this by argument-dependent lookup to name a failing parameter, so it has to
// stay in the namespace of TimedPause.
void PrintTo(const TimedPause& c, std::ostream* out) {
    *out << c.seconds << " s from tick " << c.start_tick;
}

class PauseOnTheVirtualClock : public ::testing::TestWithParam<TimedPause> {};

TEST_P(PauseOnTheVirtualClock, LastsItsTicksFromATickBoundary) {
    SimulatedHost host(GetParam().start_tick);
    Console console(host);
    console_pause(console, GetParam().seconds);
    EXPECT_EQ(host.elapsed_ticks(), GetParam().ticks);
    // Comparing the whole list also fails a pause that reaches the right length by waiting tick by
    // tick.
    EXPECT_EQ(host.wait_reasons(),
              std::vector<WaitFor>{WaitFor::tick_boundary_or_key(GetParam().ticks)})
        << "one wait, for the tick that ends the pause";
}

// The last two cases cross midnight, where the tick count starts again from 0: from three ticks
// before it, 36 ticks are 3 in the old day and 33 in the new.
INSTANTIATE_TEST_SUITE_P(Lengths, PauseOnTheVirtualClock,
                         ::testing::Values(TimedPause{1, 0, 18}, TimedPause{2, 1000, 36},
                                           TimedPause{7, 400000, 127},
                                           TimedPause{2, ticks_per_day - 3, 36},
                                           TimedPause{1, ticks_per_day - 1, 18}));

TEST(PauseOnTheVirtualClockMidTick, StartingMidTickEndsOnTheLastTickBoundary) {
    // Starting half way through tick 500, the first boundary is only half a tick away, so 18
    // boundaries pass in 17.5 ticks' worth of cycles.
    SimulatedHost host(500, cycles_per_tick / 2);
    Console console(host);
    console_pause(console, 1);
    EXPECT_EQ(host.elapsed_ticks(), 18);
    EXPECT_EQ(host.now(), 18 * cycles_per_tick - cycles_per_tick / 2);
}

TEST_F(ConsoleOnSimulatedHost, AKeyDuringAPauseEndsItAtOnceAndStaysForThePoll) {
    // The extra 123 cycles put the key inside a tick, which shows that the pause ends at the key
    // itself and not at the next boundary.
    host.type_at_cycle(10 * cycles_per_tick + 123, key_a);
    console_pause(console, 2);
    EXPECT_EQ(host.now(), 10 * cycles_per_tick + 123);
    EXPECT_EQ(host.waits(), 1);
    EXPECT_EQ(console_poll_key(console), "a");
    EXPECT_EQ(console_poll_key(console), "");
}

// A host whose waits end early, as a real one's do for a signal or a resize:
// at most `slice` ticks pass in each.
class InterruptedHost final : public Host {
public:
    explicit InterruptedHost(std::uint32_t start, std::int64_t slice)
        : ticks_(start), slice_(slice) {}
    void present(const TextScreen&) override {}
    std::optional<KeyPress> take_key() override { return std::nullopt; }
    // The reading wraps at midnight while ticks_ keeps counting up.
    std::uint32_t clock_ticks() override {
        return static_cast<std::uint32_t>(ticks_ % ticks_per_day);
    }
    void wait(WaitFor reason) override {
        reasons.push_back(reason);
        // Never passes more than was asked for; a reason without a tick count uses up the whole
        // slice.
        ticks_ += std::min(slice_, reason.ticks().value_or(slice_));
        elapsed += std::min(slice_, reason.ticks().value_or(slice_));
    }
    void ring_bell() override {}
    OsVersion os_version() override { return {}; }

    std::vector<WaitFor> reasons;
    std::int64_t elapsed = 0;

private:
    std::int64_t ticks_;
    std::int64_t slice_;
};

// Two seconds are 36 ticks, and the waits pass 15, 15 and 6 of them, leaving 21, then 6, then
// none. The first wait takes the clock from seven ticks before midnight to tick 8, so the ticks
// gone by have to be counted across the wrap: a plain difference of the readings would be
// negative.
TEST(PauseWokenEarly, WaitsAgainForTheTicksLeftAcrossMidnight) {
    InterruptedHost host(ticks_per_day - 7, 15);
    Console console(host);
    console_pause(console, 2);
    EXPECT_EQ(host.elapsed, 36);
    EXPECT_EQ(host.reasons, (std::vector<WaitFor>{WaitFor::tick_boundary_or_key(36),
                                                  WaitFor::tick_boundary_or_key(21),
                                                  WaitFor::tick_boundary_or_key(6)}));
}

TEST_F(ConsoleOnSimulatedHost, AKeyAlreadyWaitingDoesNotEndAPause) {
    // The key is there when the pause begins; only one that arrives during the pause may end it.
    host.type_at_tick(0, key_a);
    console_pause(console, 1);
    EXPECT_EQ(host.elapsed_ticks(), 18);
    EXPECT_EQ(console_poll_key(console), "a");
}

TEST_F(ConsoleOnSimulatedHost, AKeyWaitingFromBeforeDoesNotHideANewOne) {
    host.type_at_tick(0, key_a);
    host.type_at_tick(5, key_up);
    console_pause(console, 2);
    EXPECT_EQ(host.elapsed_ticks(), 5);
    EXPECT_EQ(console_poll_key(console), "a");
    // The length is given because a string built from the bare literal would stop at its leading
    // zero.
    EXPECT_EQ(console_poll_key(console), std::string("\0\x48", 2));
}

TEST_F(ConsoleOnSimulatedHost, APauseWithoutATimeLimitEndsOnlyAtAKey) {
    for (const std::int32_t seconds : {0, -3, 131072}) {
        // The host's time runs on through the loop, so each key is scheduled from the current
        // tick. The poll at the end of the round takes it out again, leaving nothing for the next
        // length.
        host.type_at_tick(host.elapsed_ticks() + 5000, key_a);
        const auto before = host.elapsed_ticks();
        console_pause(console, seconds);
        EXPECT_EQ(host.elapsed_ticks() - before, 5000) << seconds;
        EXPECT_EQ(host.wait_reasons().back(), WaitFor::key_press()) << seconds;
        EXPECT_EQ(console_poll_key(console), "a");
    }
}

TEST_F(ConsoleOnSimulatedHost, APauseNobodyEndsStopsTheShowInsteadOfHanging) {
    host.set_idle_limit(100);
    // No key is scheduled, so nothing else can end this wait, and the exception has to come out
    // through console_pause.
    EXPECT_THROW(console_pause(console, 0), ShowStopped);
}

TEST_F(ConsoleOnSimulatedHost, PollingWithNoKeyReturnsEmptyAtOnce) {
    EXPECT_EQ(console_poll_key(console), "");
    // A poll must neither sleep nor let time pass, even when it finds nothing.
    EXPECT_EQ(host.waits(), 0);
    EXPECT_EQ(host.now(), 0);
}

TEST_F(ConsoleOnSimulatedHost, ExtendedKeysComeBackAsCodeZeroAndTheScanCode) {
    host.type_at_tick(0, key_up);
    // A key with a character code comes back as that one character, without its scan code.
    host.type_at_tick(0, KeyPress{0x0D, 0x1C});
    const Text up = console_poll_key(console);
    // Stops the test here on a wrong length, as the next lines index both characters.
    ASSERT_EQ(up.size(), 2U);
    EXPECT_EQ(up[0], '\0');
    EXPECT_EQ(up[1], '\x48');
    EXPECT_EQ(console_poll_key(console), "\r");
}

TEST_F(ConsoleOnSimulatedHost, TheKeyboardBufferKeepsTheFirstFifteenKeys) {
    for (int i = 0; i < 40; ++i) {
        host.type_at_tick(0, KeyPress{static_cast<std::uint8_t>('A' + i), 0});
    }
    Text taken;
    for (Text key = console_poll_key(console); !key.empty(); key = console_poll_key(console)) {
        taken += key;
    }
    // A to O are the first fifteen; the other 25 are dropped and do not push out older keys, yet
    // arrivals() counts them too.
    EXPECT_EQ(taken, "ABCDEFGHIJKLMNO");
    EXPECT_EQ(console.keys().arrivals(), 40U);
}

TEST_F(ConsoleOnSimulatedHost, AModifierAloneEndsAPauseButLeavesNothingToPoll) {
    host.type_at_tick(4, modifier_press);
    host.type_at_tick(30, key_a);
    console_pause(console, 2);
    EXPECT_EQ(host.elapsed_ticks(), 4);
    EXPECT_EQ(console_poll_key(console), "");
    // Nor does it answer a prompt's poll: the next key does.
    while (console_poll_key(console).empty()) {
        // Waking does not promise a key that can be polled, so the loop polls again after each
        // wait.
        console_idle(console, WaitFor::key_press());
    }
    EXPECT_EQ(host.elapsed_ticks(), 30);
}

TEST_F(ConsoleOnSimulatedHost, AKeyDroppedFromAFullBufferStillEndsAPause) {
    // Fifteen keys fill the buffer, so the one at tick 3 has no room. A pause that watched only
    // the buffer's contents would miss it and run its full 18 ticks.
    for (int i = 0; i < 15; ++i) {
        host.type_at_tick(0, key_a);
    }
    host.type_at_tick(3, key_up);
    console_pause(console, 1);
    EXPECT_EQ(host.elapsed_ticks(), 3);
}

TEST(TimerReading, WholeHundredthsOfTheTicksStart) {
    struct Case {
        std::uint32_t ticks;
        float seconds;
    };
    // Hundredths are cut off, not rounded: tick 2 is 0.1098 s and reads 0.1, not 0.11. A count of
    // a full day reads as its start.
    const Case cases[] = {
        {0, 0.0F},
        {1, 0.05F},                      // 0.0549 s
        {2, 0.1F},                       // 0.1098 s
        {18, 0.98F},                     // 0.9886 s
        {19, 1.04F},                     // 1.0435 s
        {ticks_per_day - 1, 86399.94F},  // 86399.9440 s: the last reading of the day
        {ticks_per_day, 0.0F},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(timer_reading(c.ticks), c.seconds) << c.ticks;
    }
}

TEST(TimerReading, NeverDecreasesWithinADayAndStaysBelowItsEnd) {
    // Below any reading, so that the 0 at tick 0 passes the strict comparison.
    float last = -1.0F;
    for (std::uint32_t tick = 0; tick < ticks_per_day; tick += 97) {
        const float reading = timer_reading(tick);
        ASSERT_GT(reading, last) << tick;
        last = reading;
    }
    // Steps of 97 ticks need not land on the last tick, so it is checked by itself.
    EXPECT_LT(timer_reading(ticks_per_day - 1), 86400.0F);
}

TEST(ConsoleClock, ReadingsWithinOneTickAreEqual) {
    SimulatedHost mid(1000, 10);
    Console timed(mid);
    const float first = console_timer(timed);
    mid.type_at_cycle(cycles_per_tick / 2, key_a);
    mid.wait(WaitFor::tick_boundary_or_key(1));  // wakes for the key, still inside the tick
    EXPECT_EQ(console_timer(timed), first);
    // The rest of the tick passes here, and only crossing its boundary moves the reading.
    mid.wait(WaitFor::tick_boundary(1));
    EXPECT_GT(console_timer(timed), first);
}

TEST(ConsoleClock, FallsBackToZeroAtMidnight) {
    // Two ticks before midnight, so the second wait is the one that crosses it.
    SimulatedHost host(ticks_per_day - 2);
    Console console(host);
    EXPECT_GT(console_timer(console), 86399.0F);
    host.wait(WaitFor::tick_boundary(1));
    EXPECT_GT(console_timer(console), 86399.0F);
    host.wait(WaitFor::tick_boundary(1));
    EXPECT_EQ(console_timer(console), 0.0F);
    host.wait(WaitFor::tick_boundary(1));
    EXPECT_EQ(console_timer(console), 0.05F);
}

TEST_F(ConsoleOnSimulatedHost, EveryChangeIsPresentedBeforeAWait) {
    console_print(console, "hello");
    console_pause(console, 1);
    ASSERT_FALSE(host.presentations().empty());
    // Cycle 0 means the text was shown before the pause's 18 ticks, not after them.
    EXPECT_EQ(host.presentations().front().cycle, 0);
    EXPECT_EQ(host.presentations().front().screen.cell_char(1, 1), 'h');
    EXPECT_EQ(host.presentations().size(), 1U) << "an unchanged screen is not presented again";
    console_set_cursor(console, 5, 5);
    console_idle(console, WaitFor::tick_boundary(1));
    EXPECT_EQ(host.presentations().size(), 1U) << "the cursor alone shows nothing";
    console_print(console, "x");
    console_idle(console, WaitFor::tick_boundary(1));
    ASSERT_EQ(host.presentations().size(), 2U);
    // The earlier cursor move was not presented but still took effect: the character lands at row
    // 5, column 5.
    EXPECT_EQ(host.presentations().back().screen.cell_char(5, 5), 'x');
}

TEST_F(ConsoleOnSimulatedHost, TheBellRingsOncePerPrint) {
    console_print(console, "\a");
    console_print_line(console, "x\a\a");
    // Two calls give two rings, although the second text holds two bell characters.
    EXPECT_EQ(host.bells(), 2);
}

TEST(ConsoleStart, TheConsoleTakesOverTheScreenItIsGiven) {
    TextScreen start;
    start.set_colours(15, 1);
    start.clear();
    // Starting on row 25 makes the console scroll once: the cursor ends on row 24, which comes in
    // blank as 7 on 0 (0x07), while the rows moved up keep 15 on 1 (0x1F). The current colours
    // become 7 on 0 as well, not those of the given screen.
    start.set_cursor(25, 1);
    SimulatedHost host;
    Console console(host, start);
    EXPECT_EQ(console_cell_attribute(console, 1, 1), 0x1F);
    EXPECT_EQ(console_cell_attribute(console, 24, 1), 0x07) << "row 24 came in by the scroll";
    EXPECT_EQ(console_cursor_row(console), 24);
    EXPECT_EQ(console.screen().colours(), (ColourPair{7, 0}));
}

}  // namespace
}  // namespace cpushow
