#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "e2e/terminal_checks.hpp"
#include "fault_runs.hpp"
#include "system/signal_pipe.hpp"

namespace cpushow::testing {
namespace {

struct StoppedEnding {
    const char* name;
    int signo;
    bool typed;  // sent as the terminal's interrupt key rather than by kill
};

void PrintTo(const StoppedEnding& ending, std::ostream* out) { *out << ending.name; }

class OutputStopped : public ::testing::TestWithParam<StoppedEnding> {};

// The terminal stops taking output in the middle of the wipe, which writes
// at every tick, so the program waits in a write. An ending then still ends
// the program, by its signal, with the terminal's settings given back: the
// give-back neither waits for the output to drain nor writes for long.
TEST_P(OutputStopped, AnEndingStillEndsTheProgramWithTheSettingsGivenBack) {
    const StoppedEnding& ending = GetParam();
    PtySession session;
    session.screen().use_vga_palette();
    ASSERT_TRUE(reach(session, {Scene::Wipe, milliseconds(300)}));
    session.stop_output();
    take_output_for(session, milliseconds(100));  // the program's writes now wait

    const auto sent = Clock::now();
    if (ending.typed) {
        session.send("\x03");
    } else {
        session.signal(ending.signo);
    }
    const auto status = session.wait_exit();
    const double answer_ms = milliseconds_since(sent);

    ASSERT_TRUE(status) << "the program did not end";
    EXPECT_EQ(*status, ExitStatus::killed_by(ending.signo));
    const auto settings = session.settings_now();
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings_difference(session.settings_at_start(), *settings), "");
    session.resume_output();
    report_figures(std::string(ending.name) + " with output stopped: " + describe(*status) + " " +
                   fixed(answer_ms) + " ms after it");
}

INSTANTIATE_TEST_SUITE_P(Faults, OutputStopped,
                         ::testing::Values(StoppedEnding{"SIGTERM", SIGTERM, false},
                                           StoppedEnding{"SIGHUP", SIGHUP, false},
                                           StoppedEnding{"CtrlC", SIGINT, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A Ctrl-S typed just before the start stops the terminal's output, and
// once keys are read raw no Ctrl-Q can start it again: the show resumes it
// itself, and runs to its end.
TEST(OutputStopped, BeforeTheStartTheShowResumesItAndEveryPromptComes) {
    SessionOptions options;
    options.before_start = "";  // a shell's prompt would wait for the output too
    options.output_stopped = true;
    PtySession session(options);
    session.screen().use_vga_palette();
    for (const Scene scene : {Scene::Title, Scene::Pattern, Scene::Report, Scene::Contact}) {
        ASSERT_TRUE(wait_for_golden(session, prompt_screen_of(scene))) << scene_name(scene);
        session.send("k");
    }
    EXPECT_EQ(session.wait_exit(), ExitStatus::exited(0));
    EXPECT_EQ(given_back_faults(session), "");
}

// The show ended within its start-up fence: the terminal's answer to the
// fence comes a twentieth of a second after the signal. It is read and dropped,
// not left for the shell.
TEST(StartupFence, AnAnswerThatComesAfterTheEndingIsNotLeftForTheShell) {
    PtySession session;
    ASSERT_TRUE(session.wait_until([&session](const VtermScreen&) {
        return session.output().find("\x1b[c") != std::string::npos;
    }));
    session.signal(SIGTERM);
    take_output_for(session, milliseconds(50));  // the answer's way back over a link
    session.send("\x1b[?62;22c");
    EXPECT_EQ(session.wait_exit(), ExitStatus::killed_by(SIGTERM));
    EXPECT_EQ(session.unread_input(), 0U);
    EXPECT_EQ(given_back_faults(session), "");
}

}  // namespace
}  // namespace cpushow::testing
