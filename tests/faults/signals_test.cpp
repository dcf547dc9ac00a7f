#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "e2e/terminal_checks.hpp"
#include "fault_runs.hpp"
#include "system/signal_pipe.hpp"

namespace cpushow::testing {
namespace {

struct SignalAt {
    int signo;
    Moment moment;
};

std::string name_of(const SignalAt& signal) {
    std::string name = signal_name(signal.signo) + moment_name(signal.moment);
    if (const auto plus = name.find('+'); plus != std::string::npos) {
        name.replace(plus, 1, "Plus");  // test names are letters and digits
    }
    return name;
}

// One moment in each scene for each signal, drawn from seeds of their own.
std::vector<SignalAt> moments_for(std::initializer_list<int> signals) {
    std::vector<SignalAt> cases;
    for (const int signo : signals) {
        for (const Scene scene : every_scene) {
            const auto seed = static_cast<std::uint32_t>(100 * signo + static_cast<int>(scene));
            cases.push_back({signo, random_moment(scene, seed)});
        }
    }
    return cases;
}

// One moment for each signal, in the scenes in turn.
std::vector<SignalAt> one_moment_each(const std::vector<int>& signals) {
    std::vector<SignalAt> cases;
    for (std::size_t i = 0; i < signals.size(); ++i) {
        const Scene scene = every_scene[i % std::size(every_scene)];
        cases.push_back({signals[i], random_moment(scene, static_cast<std::uint32_t>(signals[i]))});
    }
    return cases;
}

void PrintTo(const SignalAt& signal, std::ostream* out) { *out << name_of(signal); }

class EndingSignal : public ::testing::TestWithParam<SignalAt> {};

// SIGTERM, SIGHUP, SIGINT and SIGQUIT at any moment of the show end it at
// once, by that signal, with the terminal given back as found.
TEST_P(EndingSignal, EndsByThatSignalAndGivesTheTerminalBack) {
    const SignalAt& signal = GetParam();
    PtySession session;
    session.screen().use_vga_palette();
    ASSERT_TRUE(reach(session, signal.moment));

    const long vmhwm = peak_rss_kib_of(session.program_pid()).value_or(0);
    const auto sent = Clock::now();
    session.signal(signal.signo);
    const auto status = session.wait_exit();
    const double answer_ms = milliseconds_since(sent);

    ASSERT_TRUE(status) << "the program did not end";
    EXPECT_EQ(*status, ExitStatus::killed_by(signal.signo));
    EXPECT_EQ(given_back_faults(session), "");
    report_figures(name_of(signal) + ": " + describe(*status) + " " + fixed(answer_ms) +
                   " ms after the signal, " + cost_text(session, vmhwm));
}

INSTANTIATE_TEST_SUITE_P(Faults, EndingSignal,
                         ::testing::ValuesIn(moments_for({SIGTERM, SIGHUP, SIGINT, SIGQUIT})),
                         [](const auto& info) { return name_of(info.param); });

// Every other signal whose default action ends a process ends the show the
// same way, real-time ones included.
INSTANTIATE_TEST_SUITE_P(EverySignalThatEnds, EndingSignal,
                         ::testing::ValuesIn(one_moment_each({SIGIO, SIGVTALRM, SIGPROF, SIGXCPU,
                                                              SIGPWR, SIGSTKFLT, SIGUSR2,
                                                              SIGRTMIN + 3, SIGRTMAX - 1})),
                         [](const auto& info) { return name_of(info.param); });

class StopAndContinue : public ::testing::TestWithParam<SignalAt> {};

// SIGTSTP at any moment of the show gives the terminal back before the
// program stops; fg takes it again and redraws everything, and the show
// goes on to its end: each prompt after the stop shows its golden screen.
TEST_P(StopAndContinue, StoppedGivesTheTerminalBackAndContinuedRedrawsAndGoesOn) {
    const SignalAt& signal = GetParam();
    SessionOptions options;
    options.job_control = true;
    PtySession session(options);
    session.screen().use_vga_palette();
    ASSERT_TRUE(reach(session, signal.moment));

    const auto sent = Clock::now();
    session.signal(signal.signo);
    ASSERT_TRUE(session.wait_stopped()) << "the program did not stop";
    const double stop_ms = milliseconds_since(sent);
    EXPECT_EQ(given_back_faults(session), "") << "while stopped";

    const auto continued = Clock::now();
    session.continue_in_foreground();
    ASSERT_TRUE(session.wait_continued());
    const auto taken_again = [](const VtermScreen& terminal) {
        return terminal.alternate_screen() && !terminal.cursor_visible();
    };
    EXPECT_TRUE(session.wait_until(taken_again)) << "the show did not take the terminal again";
    const double redraw_ms = milliseconds_since(continued);

    EXPECT_TRUE(finish_show(session, signal.moment.scene));
    EXPECT_EQ(session.wait_exit(), ExitStatus::exited(0));
    EXPECT_EQ(given_back_faults(session), "");
    report_figures(name_of(signal) + ": stopped " + fixed(stop_ms) +
                   " ms after SIGTSTP, terminal taken again " + fixed(redraw_ms) +
                   " ms after fg, " + cost_text(session) + " (with the stand-in shell)");
}

INSTANTIATE_TEST_SUITE_P(Faults, StopAndContinue, ::testing::ValuesIn(moments_for({SIGTSTP})),
                         [](const auto& info) { return name_of(info.param); });

// Sent from outside, the terminal's other stop signals are answered as SIGTSTP is.
INSTANTIATE_TEST_SUITE_P(OtherStops, StopAndContinue,
                         ::testing::ValuesIn(one_moment_each({SIGTTIN, SIGTTOU})),
                         [](const auto& info) { return name_of(info.param); });

// The terminal is resized while the program is stopped, so no SIGWINCH can
// reach it in time: continued, it draws the screen for the size there is now.
TEST(StopAndContinue, AResizeWhileStoppedIsDrawnOnContinuing) {
    SessionOptions options;
    options.job_control = true;
    PtySession session(options);
    session.screen().use_vga_palette();
    ASSERT_TRUE(reach(session, {Scene::Report, milliseconds(0)}));
    ASSERT_TRUE(wait_for_golden(session, prompt_screen_of(Scene::Report)));
    session.signal(SIGTSTP);
    ASSERT_TRUE(session.wait_stopped());

    session.resize(30, 100);
    session.continue_in_foreground();

    EXPECT_TRUE(finish_show(session, Scene::Report));
    EXPECT_EQ(session.wait_exit(), ExitStatus::exited(0));
    EXPECT_EQ(given_back_faults(session), "");
}

// A job is ended while stopped as a shell does it: SIGTERM, then SIGCONT so
// that it can act on it. The program ends with exit code 143 without taking
// the terminal again: nothing of the show reappears.
TEST(StopAndContinue, EndedWhileStoppedTheProgramLeavesWithoutDrawingAgain) {
    SessionOptions options;
    options.job_control = true;
    PtySession session(options);
    session.screen().use_vga_palette();
    ASSERT_TRUE(reach(session, {Scene::Pattern, milliseconds(500)}));
    session.signal(SIGTSTP);
    ASSERT_TRUE(session.wait_stopped());
    const std::size_t written_before = session.output().size();

    session.signal(SIGTERM);
    session.signal(SIGCONT);
    const auto status = session.wait_exit();

    ASSERT_TRUE(status) << "the program did not end";
    EXPECT_EQ(*status, ExitStatus::killed_by(SIGTERM));
    EXPECT_EQ(given_back_faults(session), "");
    EXPECT_EQ(session.output().substr(written_before), "")
        << "the program wrote after it was continued";
}

}  // namespace
}  // namespace cpushow::testing
