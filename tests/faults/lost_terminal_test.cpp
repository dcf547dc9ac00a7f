#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <ostream>
#include <string>
#include <vector>

#include "e2e/terminal_checks.hpp"
#include "fault_runs.hpp"

namespace cpushow::testing {
namespace {

using ::testing::AnyOf;
using ::testing::Eq;

constexpr int lost_terminal_exit = 1;

// How the input ends: the read of a key finds the end of input, or fails.
struct InputEnd {
    const char* name;
    const char* fault;  // the fault library's rule, without the read it falls on
    Moment moment;
};

std::vector<InputEnd> input_end_cases() {
    std::vector<InputEnd> cases;
    for (const Scene scene : every_scene) {
        cases.push_back({"EndOfInput", "read-eof",
                         random_moment(scene, 500 + static_cast<std::uint32_t>(scene))});
    }
    cases.push_back({"ReadFailsWithEio", "read-eio", random_moment(Scene::Wipe, 520)});
    cases.push_back({"ReadFailsWithEio", "read-eio", random_moment(Scene::Report, 521)});
    return cases;
}

void PrintTo(const InputEnd& end, std::ostream* out) {
    *out << end.name << moment_name(end.moment);
}

class InputEnds : public ::testing::TestWithParam<InputEnd> {};

// A key typed at a moment of the show meets the end of the input (or an
// error): the terminal has gone, so the program gives it back and ends with
// exit code 1 at once. Only the fault library makes a read of a live
// terminal in raw mode return 0, so the terminal can be inspected afterwards.
TEST_P(InputEnds, TheProgramEndsWithExitCodeOneAndGivesTheTerminalBack) {
    const InputEnd& end = GetParam();
    // The keys that answer the prompts before the moment are read first.
    const std::string fault =
        std::string(end.fault) + ":" + std::to_string(prompts_before(end.moment.scene) + 1);
    PtySession session(with_faults(fault));
    session.screen().use_vga_palette();
    ASSERT_TRUE(reach(session, end.moment));

    const long vmhwm = peak_rss_kib_of(session.program_pid()).value_or(0);
    const double cpu_before_ms = cpu_ms_of(session.program_pid()).value_or(0);
    const auto typed = Clock::now();
    session.send("k");
    const auto status = session.wait_exit();
    const double answer_ms = milliseconds_since(typed);

    ASSERT_TRUE(status) << "the program did not end";
    EXPECT_EQ(*status, ExitStatus::exited(lost_terminal_exit));
    EXPECT_EQ(given_back_faults(session), "");
    const double cpu_after_ms = cost_of(session).cpu_ms - cpu_before_ms;
    EXPECT_TRUE(no_spinning(cpu_after_ms, answer_ms));
    report_figures(fault + " " + moment_name(end.moment) + ": " + describe(*status) + " " +
                   fixed(answer_ms) + " ms after the key (CPU " + fixed(cpu_after_ms, 2) +
                   " ms of it), " + cost_text(session, vmhwm));
}

INSTANTIATE_TEST_SUITE_P(Faults, InputEnds, ::testing::ValuesIn(input_end_cases()),
                         [](const auto& info) {
                             return std::string(info.param.name) + moment_name(info.param.moment);
                         });

struct HangUp {
    const char* name;
    bool hold_sighup;  // SIGHUP blocked: only the terminal itself says it has gone
    Moment moment;
};

std::vector<HangUp> hang_up_cases() {
    std::vector<HangUp> cases;
    for (const Scene scene : every_scene) {
        cases.push_back(
            {"HangUp", false, random_moment(scene, 600 + static_cast<std::uint32_t>(scene))});
    }
    cases.push_back({"HangUpWithSighupHeld", true, random_moment(Scene::Wipe, 620)});
    cases.push_back({"HangUpWithSighupHeld", true, random_moment(Scene::Contact, 621)});
    return cases;
}

void PrintTo(const HangUp& hang_up, std::ostream* out) {
    *out << hang_up.name << moment_name(hang_up.moment);
}

class TerminalHangsUp : public ::testing::TestWithParam<HangUp> {};

// The terminal hangs up (its master side closes, as when a window is
// closed) at a moment of the show: the program ends at once, by the SIGHUP
// the kernel sends (exit code 129) or by seeing the terminal gone (exit code
// 1), and does not spin meanwhile. With SIGHUP held back the hung-up
// terminal itself (reads find the end of input, writes fail with EIO) must
// end it. The terminal is gone, so there are no settings left to check.
TEST_P(TerminalHangsUp, TheProgramEndsPromptlyWithoutSpinning) {
    const HangUp& hang_up = GetParam();
    const auto start = Clock::now();
    PtySession session(hang_up.hold_sighup ? with_faults("hold-hangup") : SessionOptions{});
    session.screen().use_vga_palette();
    ASSERT_TRUE(reach(session, hang_up.moment));

    const long vmhwm = peak_rss_kib_of(session.program_pid()).value_or(0);
    const double cpu_before_ms = cpu_ms_of(session.program_pid()).value_or(0);
    const auto closed = Clock::now();
    session.close_master();
    const auto status = session.wait_exit();
    const double answer_ms = milliseconds_since(closed);
    const double run_ms = milliseconds_since(start);

    ASSERT_TRUE(status) << "the program did not end";
    if (hang_up.hold_sighup) {
        EXPECT_EQ(*status, ExitStatus::exited(lost_terminal_exit));
    } else {
        EXPECT_THAT(*status, AnyOf(Eq(ExitStatus::killed_by(SIGHUP)),
                                   Eq(ExitStatus::exited(lost_terminal_exit))));
    }
    const double cpu_after_ms = cost_of(session).cpu_ms - cpu_before_ms;
    EXPECT_TRUE(no_spinning(cpu_after_ms, answer_ms));
    report_figures(std::string(hang_up.name) + " " + moment_name(hang_up.moment) + ": " +
                   describe(*status) + " " + fixed(answer_ms) + " ms after the hang-up (CPU " +
                   fixed(cpu_after_ms, 2) + " ms of it), run " + fixed(run_ms) + " ms, " +
                   cost_text(session, vmhwm));
}

INSTANTIATE_TEST_SUITE_P(Faults, TerminalHangsUp, ::testing::ValuesIn(hang_up_cases()),
                         [](const auto& info) {
                             return std::string(info.param.name) + moment_name(info.param.moment);
                         });

}  // namespace
}  // namespace cpushow::testing
