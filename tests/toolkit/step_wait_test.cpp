/*
 * Checks the wait for the next clock step in two ways: wait_for_clock_step on scripted readings,
 * and step_wait on a simulated host in virtual time. The scripted tests hand in a read and an idle
 * function and count the readings taken; the simulated ones compare the virtual time gone by. Both
 * include starts at midnight, where the clock goes back to zero.
 */
#include "toolkit/step_wait.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "simulated/simulated_host.hpp"

namespace cpushow {
namespace {

// A clock that gives its readings in order, the first being the start reading.
struct ScriptedWait {
    const char* name;
    std::vector<float> readings;
    std::size_t reads;  // how many readings the wait takes
};

// GoogleTest finds this by argument type and prints the name instead of the struct's bytes.
void PrintTo(const ScriptedWait& c, std::ostream* os) { *os << c.name; }

class WaitForClockStep : public ::testing::TestWithParam<ScriptedWait> {};

TEST_P(WaitForClockStep, EndsAtTheFirstQualifyingReadingIdlingBetweenReadings) {
    const ScriptedWait& c = GetParam();
    std::size_t next = 0;
    int idles = 0;
    wait_for_clock_step(
        [&] {
            if (next == c.readings.size()) {
                ADD_FAILURE() << c.name << ": read past the script";
                // ADD_FAILURE alone would return to the wait, which could go on asking for
                // readings; the throw is what gets out of its loop.
                throw 0;
            }
            return c.readings[next++];
        },
        [&] { ++idles; });
    EXPECT_EQ(next, c.reads) << c.name;
}

const float near_one = std::nextafter(1.0f, 2.0f);
const float last_below_midnight = std::nextafter(86400.0f, 0.0f);  // 86399.9921875

// Each script stops at the reading that should end the wait, so a wait that goes on reads past it.
// In midnight_w_not_above_f the pairs after the start are (0, 0), (0, 0.001) and (0, 0.0011): only
// the last w exceeds 0.001, giving 1 + 3 * 2 = 7 readings.
INSTANTIATE_TEST_SUITE_P(
    Readings, WaitForClockStep,
    ::testing::Values(
        ScriptedWait{"next_tick", {100.0f, 100.0f, 100.0f, 100.05f}, 4},
        ScriptedWait{"a_step_of_one_ulp_is_not_enough", {1.0f, near_one, 1.001f}, 3},
        ScriptedWait{"just_past_a_thousandth", {1.0f, 1.0f, 1.0011f}, 3},
        ScriptedWait{"first_reading_already_later", {500.0f, 500.06f}, 2},
        ScriptedWait{
            "last_tick_before_midnight_ends_below_its_start", {86399.94f, 86399.94f, 0.0f}, 3},
        ScriptedWait{"largest_reading_below_midnight", {last_below_midnight, 0.05f}, 2},
        // t0 + 0.001 lies past midnight: pairs (u, w), u below t0 and w above
        // f = 0.001 end it.
        ScriptedWait{"midnight_pair_below_start_and_above_f",
                     {86400.0f, 86400.0f, 86400.0f, 0.05f, 0.05f},
                     5},
        ScriptedWait{
            "midnight_w_not_above_f", {86400.0f, 0.0f, 0.0f, 0.0f, 0.001f, 0.0f, 0.0011f}, 7},
        ScriptedWait{"midnight_u_not_below_start", {86400.0f, 86400.0f, 0.05f, 0.05f, 0.05f}, 5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WaitForClockStepMidnight, ReadsTwiceAPassAndIdlesOnlyBetweenPasses) {
    // One start reading, then three pairs. The idle function notes how many readings were taken by
    // then: 3 after the first pair, 5 after the second, and nothing after the third, which ends
    // the wait.
    const std::vector<float> readings = {86400.0f, 86400.0f, 86400.0f, 0.0f, 0.0f, 0.05f, 0.05f};
    std::size_t next = 0;
    std::vector<std::size_t> idled_after;
    wait_for_clock_step([&] { return readings.at(next++); }, [&] { idled_after.push_back(next); });
    EXPECT_EQ(next, 7u);
    EXPECT_EQ(idled_after, (std::vector<std::size_t>{3, 5}));
}

struct StartOfWait {
    const char* name;
    std::uint32_t tick;
    std::int64_t offset;
    std::int64_t cycles;  // virtual time the wait takes
};

void PrintTo(const StartOfWait& c, std::ostream* os) { *os << c.name; }

class StepWaitOnTheSimulatedHost : public ::testing::TestWithParam<StartOfWait> {};

TEST_P(StepWaitOnTheSimulatedHost, LastsUntilTheNextTickWithOneWait) {
    const StartOfWait& c = GetParam();
    SimulatedHost host(c.tick, c.offset);
    Console console{host};
    step_wait(console);
    EXPECT_EQ(host.waits(), 1) << c.name;
    EXPECT_EQ(host.now(), c.cycles) << c.name;
}

// The offset is how far into its tick the wait starts: at 65000, 536 cycles remain of 65536.
INSTANTIATE_TEST_SUITE_P(
    Starts, StepWaitOnTheSimulatedHost,
    ::testing::Values(StartOfWait{"tick_boundary", 1000, 0, cycles_per_tick},
                      StartOfWait{"mid_tick", 1000, 40000, cycles_per_tick - 40000},
                      StartOfWait{"midnight", 0, 0, cycles_per_tick},
                      StartOfWait{"last_tick_of_the_day", ticks_per_day - 1, 0, cycles_per_tick},
                      StartOfWait{"late_in_the_last_tick", ticks_per_day - 1, 65000, 536},
                      StartOfWait{"second_last_tick", ticks_per_day - 2, 0, cycles_per_tick}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cpushow
