#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <ostream>
#include <string>
#include <string_view>

#include "e2e/pty_session.hpp"
#include "e2e/show_screens.hpp"
#include "e2e/terminal_checks.hpp"

namespace cpushow::testing {
namespace {

// The first frame of the show is on the terminal: the title picture.
bool show_started(const VtermScreen& terminal) {
    if (!terminal.alternate_screen()) {
        return false;
    }
    for (int row = 0; row < terminal.rows(); ++row) {
        if (terminal.row_text(row) !=
            std::string(static_cast<std::size_t>(terminal.columns()), ' ')) {
            return true;
        }
    }
    return false;
}

enum class When { ShowStarted, AtTheFirstPrompt };

struct ExitCase {
    const char* name;
    int signo;          // sent with kill(2), when not 0
    const char* typed;  // typed at the terminal otherwise
    When when;
};

// Test output names the case only.
void PrintTo(const ExitCase& value, std::ostream* out) { *out << value.name; }

// The signals typed as keys, and every signal whose default action ends a
// process; the crash signals are the guard's own (see the terminal tests).
const ExitCase exit_cases[] = {
    {"Sigterm", SIGTERM, "", When::ShowStarted},
    {"SigtermAtAKeyPrompt", SIGTERM, "", When::AtTheFirstPrompt},
    {"Sigint", SIGINT, "", When::ShowStarted},
    {"CtrlCTyped", 0, "\x03", When::ShowStarted},
    {"CtrlCTypedAtAKeyPrompt", 0, "\x03", When::AtTheFirstPrompt},
    {"Sighup", SIGHUP, "", When::ShowStarted},
    {"Sigquit", SIGQUIT, "", When::ShowStarted},
    {"CtrlBackslashTyped", 0, "\x1c", When::ShowStarted},
    {"Sigusr1", SIGUSR1, "", When::ShowStarted},
    {"Sigusr2AtAKeyPrompt", SIGUSR2, "", When::AtTheFirstPrompt},
    {"Sigalrm", SIGALRM, "", When::ShowStarted},
    {"Sigpipe", SIGPIPE, "", When::ShowStarted},
    {"Sigxcpu", SIGXCPU, "", When::ShowStarted},
    {"Sigxfsz", SIGXFSZ, "", When::ShowStarted},
    {"Sigvtalrm", SIGVTALRM, "", When::ShowStarted},
    {"Sigprof", SIGPROF, "", When::ShowStarted},
    {"Sigtrap", SIGTRAP, "", When::ShowStarted},
    {"Sigsys", SIGSYS, "", When::ShowStarted},
    {"Sigstkflt", SIGSTKFLT, "", When::ShowStarted},
    {"Sigpwr", SIGPWR, "", When::ShowStarted},
    {"TheFirstRealTimeSignal", SIGRTMIN, "", When::ShowStarted},
    {"TheLastRealTimeSignalAtAKeyPrompt", SIGRTMAX, "", When::AtTheFirstPrompt},
};

// The signal a case sends or types.
int signal_of(const ExitCase& ending) {
    if (ending.signo != 0) {
        return ending.signo;
    }
    return std::string_view(ending.typed) == "\x03" ? SIGINT : SIGQUIT;
}

class EndingSignal : public ::testing::TestWithParam<ExitCase> {};

// Each signal whose default action ends a process, sent or typed (the
// terminal's signal keys stay on), ends the show at once with the terminal
// as the program found it, and ends it by that signal: a shell sees the
// signal (as 128 + N) and a shell loop stops at one Ctrl-C.
TEST_P(EndingSignal, GivesTheTerminalBackAndEndsByThatSignal) {
    const ExitCase& ending = GetParam();
    PtySession session;
    if (ending.when == When::ShowStarted) {
        ASSERT_TRUE(session.wait_until(show_started));
    } else {
        ASSERT_TRUE(wait_for_next_prompt(session, truecolour));
    }

    if (ending.signo != 0) {
        session.signal(ending.signo);
    } else {
        session.send(ending.typed);
    }

    EXPECT_EQ(session.wait_exit(), ExitStatus::killed_by(signal_of(ending)));
    EXPECT_EQ(given_back_faults(session), "");
}

INSTANTIATE_TEST_SUITE_P(ExitPaths, EndingSignal, ::testing::ValuesIn(exit_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Closing the terminal (the window goes away) ends the program promptly.
// The kernel sends SIGHUP to the session's leader as the terminal hangs up,
// so the exit code is that of SIGHUP; only if a read already saw the
// hang-up before the signal was handled is it that of a lost terminal, 1.
TEST(ExitPaths, AHangUpOfTheTerminalEndsTheProgramPromptly) {
    PtySession session;
    ASSERT_TRUE(session.wait_until(show_started));

    session.close_master();

    const auto status = session.wait_exit();
    ASSERT_TRUE(status.has_value()) << "still running after the hang-up";
    EXPECT_THAT(*status, ::testing::AnyOf(ExitStatus::killed_by(SIGHUP), ExitStatus::exited(1)));
}

// The same where a shell holds the session and passes the hang-up on to its
// foreground job, as shells do. The program mostly reads the hang-up first
// and leaves with 1; a SIGHUP that comes while it leaves must not turn that
// into a kill.
TEST(ExitPaths, AHangUpPassedOnByTheShellEndsTheProgramPromptly) {
    SessionOptions options;
    options.job_control = true;
    PtySession session(options);
    ASSERT_TRUE(session.wait_until(show_started));

    session.close_master();

    const auto status = session.wait_exit();
    ASSERT_TRUE(status.has_value()) << "still running after the hang-up";
    EXPECT_THAT(*status, ::testing::AnyOf(ExitStatus::killed_by(SIGHUP), ExitStatus::exited(1)));
}

// Started with SIGHUP and SIGINT ignored (nohup, a shell's trap '' INT), the
// show goes on through both, sent or typed (Ctrl-C); SIGTERM, not ignored,
// still ends it and gives the terminal back.
TEST(ExitPaths, SignalsIgnoredAtTheStartAreLeftIgnored) {
    SessionOptions options;
    options.ignored_signals = {SIGHUP, SIGINT};
    PtySession session(options);
    ASSERT_TRUE(wait_for_next_prompt(session, truecolour));

    session.signal(SIGHUP);
    session.signal(SIGINT);
    session.send("\x03");  // Ctrl-C: SIGINT from the terminal
    session.send("k");

    ASSERT_TRUE(wait_for_next_prompt(session, truecolour)) << "ended: " << [&] {
        const auto status = session.wait_exit(std::chrono::milliseconds(0));
        return status ? describe(*status) : std::string("no");
    }();
    EXPECT_EQ(
        screen_difference(session.screen(), golden_for_this_machine("pattern_prompt"), truecolour),
        "");
    session.signal(SIGTERM);
    EXPECT_EQ(session.wait_exit(), ExitStatus::killed_by(SIGTERM));
    EXPECT_EQ(given_back_faults(session), "");
}

struct StopCase {
    const char* name;
    int signo;                // sent to stop the show; 0: Ctrl-Z typed
    int times_in_background;  // bg before the fg
};

void PrintTo(const StopCase& value, std::ostream* out) { *out << value.name; }

const StopCase stop_cases[] = {
    {"CtrlZThenFg", 0, 0},
    {"CtrlZThenBgTwiceThenFg", 0, 2},
    // Stopped without warning: the terminal stays taken while stopped.
    {"SigstopThenBgThenFg", SIGSTOP, 1},
};

class Stopped : public ::testing::TestWithParam<StopCase> {};

// Stopped under a shell with job control: after Ctrl-Z the terminal is
// given back while the program is stopped. Continued in the background (bg),
// after Ctrl-Z or a SIGSTOP, it must not touch the terminal the shell now
// has: it stops again at once, having written nothing. Continued in the
// foreground (fg), it takes the terminal again, redraws the whole screen,
// and the show goes on to its end.
TEST_P(Stopped, TheTerminalIsGivenBackAndOnlyTheForegroundRedrawsTheShow) {
    const StopCase& stop = GetParam();
    SessionOptions options;
    options.job_control = true;
    PtySession session(options);
    ShowScreen title = load_golden_screen("title_prompt");
    ASSERT_TRUE(wait_for_next_prompt(session, truecolour));

    if (stop.signo != 0) {
        session.signal(stop.signo);
    } else {
        session.send("\x1a");  // Ctrl-Z
    }

    ASSERT_TRUE(session.wait_stopped()) << "not stopped";
    if (stop.signo == 0) {
        EXPECT_EQ(given_back_faults(session), "") << "while stopped";
    }
    const std::size_t written_before = session.output().size();
    for (int i = 0; i < stop.times_in_background; ++i) {
        SCOPED_TRACE("bg " + std::to_string(i + 1));
        const std::size_t stops = session.stops();
        session.continue_in_background();
        ASSERT_TRUE(session.wait_stops(stops + 1)) << "went on in the background";
    }
    while (session.pump(std::chrono::milliseconds(0))) {
    }
    EXPECT_EQ(session.output().substr(written_before), "") << "written from the background";

    session.continue_in_foreground();

    ASSERT_TRUE(session.wait_continued());
    EXPECT_TRUE(session.wait_until([&](const VtermScreen& terminal) {
        return terminal.alternate_screen() && !terminal.cursor_visible() &&
               screen_difference(terminal, title, truecolour).empty();
    })) << screen_difference(session.screen(), title, truecolour);
    // The whole screen is drawn again, not only what changed.
    EXPECT_NE(session.output().find("\x1b[2J", session.output().rfind("\x1b[?1049h")),
              std::string::npos);

    session.send("k");
    for (const char* name : {"pattern_prompt", "report_prompt", "contact_prompt"}) {
        SCOPED_TRACE(name);
        const ShowScreen wanted = golden_for_this_machine(name);
        ASSERT_TRUE(wait_for_next_prompt(session, truecolour));
        EXPECT_EQ(screen_difference(session.screen(), wanted, truecolour), "");
        session.send("k");
    }
    EXPECT_EQ(session.wait_exit(), ExitStatus::exited(0));
    EXPECT_EQ(given_back_faults(session), "");
}

INSTANTIATE_TEST_SUITE_P(ExitPaths, Stopped, ::testing::ValuesIn(stop_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// SIGTSTP sent while the show runs (not at a prompt) stops it as well, and
// fg lets it go on: the title prompt comes as it would have.
TEST(ExitPaths, StoppedBySigtstpDuringTheTitleSceneTheShowGoesOnAfterSigcont) {
    SessionOptions options;
    options.job_control = true;
    PtySession session(options);
    ASSERT_TRUE(session.wait_until(show_started));

    session.signal(SIGTSTP);

    ASSERT_TRUE(session.wait_stopped()) << "not stopped";
    EXPECT_EQ(given_back_faults(session), "") << "while stopped";

    session.continue_in_foreground();

    ASSERT_TRUE(session.wait_continued());
    ASSERT_TRUE(wait_for_next_prompt(session, truecolour));
    EXPECT_EQ(screen_difference(session.screen(), load_golden_screen("title_prompt"), truecolour),
              "");
    session.signal(SIGTERM);
    EXPECT_EQ(session.wait_exit(), ExitStatus::killed_by(SIGTERM));
    EXPECT_EQ(given_back_faults(session), "");
}

}  // namespace
}  // namespace cpushow::testing
