#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "e2e/terminal_checks.hpp"
#include "fault_runs.hpp"

namespace cpushow::testing {
namespace {

struct Size {
    int rows;
    int columns;
};

// The sizes a burst goes through, over and over: larger and smaller than the
// screen, one row or column short of it, and far too small for it. None is
// so small that the emulator would drop the shell's line from the main
// screen (it keeps no more than fits), which the program could not put back.
constexpr Size burst_sizes[] = {{25, 80}, {2, 10},  {30, 100}, {12, 40},
                                {24, 80}, {23, 79}, {50, 160}, {25, 79}};
constexpr int burst_length = 1000;

struct ResizeBurst {
    const char* name;
    Moment moment;
    bool at_prompt;  // wait for the scene's prompt after the moment
    Size last;       // where the burst ends
};

const ResizeBurst bursts[] = {
    {"DuringTheWipeEndingAt80x25", {Scene::Wipe, milliseconds(1800)}, false, {25, 80}},
    {"AtTheTitlePromptEndingCentredIn100x30", {Scene::Title, milliseconds(0)}, true, {30, 100}},
    {"AtThePatternPromptEndingAt80x24", {Scene::Pattern, milliseconds(0)}, true, {24, 80}},
    {"AtTheReportPromptEndingTooSmall", {Scene::Report, milliseconds(0)}, true, {20, 60}},
};

bool too_small(Size size) { return size.rows < 24 || size.columns < 80; }

void PrintTo(const ResizeBurst& burst, std::ostream* out) { *out << burst.name; }

class ResizeBursts : public ::testing::TestWithParam<ResizeBurst> {};

// A burst of a thousand size changes, through sizes too small for the
// screen, ends with the whole screen drawn afresh for the last size (the
// notice, when that is too small), and the show goes on to its end at it.
TEST_P(ResizeBursts, TheLastSizeIsDrawnCorrectlyAndTheShowFinishes) {
    const ResizeBurst& burst = GetParam();
    PtySession session;
    session.screen().use_vga_palette();
    ASSERT_TRUE(reach(session, burst.moment));
    if (burst.at_prompt) {
        ASSERT_TRUE(wait_for_next_prompt(session, {}));
    }

    const auto burst_start = Clock::now();
    for (int change = 0; change < burst_length - 1; ++change) {
        const Size size = burst_sizes[change % std::size(burst_sizes)];
        session.resize(size.rows, size.columns);
    }
    session.resize(burst.last.rows, burst.last.columns);
    const double burst_ms = milliseconds_since(burst_start);

    // The first screen that can be compared: the notice, the prompt shown
    // before the burst, or the prompt that ends the wipe.
    const auto resized = Clock::now();
    if (too_small(burst.last)) {
        EXPECT_TRUE(session.wait_until([](const VtermScreen& terminal) {
            return notice_difference(terminal).empty();
        })) << notice_difference(session.screen());
    } else {
        EXPECT_TRUE(wait_for_golden(session, prompt_screen_of(burst.moment.scene)));
    }
    const double shown_ms = milliseconds_since(resized);
    const long vmhwm = peak_rss_kib_of(session.program_pid()).value_or(0);
    if (too_small(burst.last)) {
        session.resize(25, 80);
    }
    EXPECT_TRUE(finish_show(session, burst.moment.scene));
    EXPECT_EQ(session.wait_exit(), ExitStatus::exited(0));
    EXPECT_EQ(given_back_faults(session), "");
    report_figures(std::string(burst.name) + ": " + std::to_string(burst_length) + " resizes in " +
                   fixed(burst_ms) + " ms, " +
                   (too_small(burst.last) ? "the notice" : "the prompt screen") + " shown " +
                   fixed(shown_ms) + " ms after the last, " + cost_text(session, vmhwm));
}

INSTANTIATE_TEST_SUITE_P(Faults, ResizeBursts, ::testing::ValuesIn(bursts),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cpushow::testing
