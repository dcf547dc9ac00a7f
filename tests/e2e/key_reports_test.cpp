#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <csignal>
#include <ostream>
#include <string>

#include "e2e/key_reporting_terminal.hpp"
#include "e2e/pty_session.hpp"
#include "e2e/show_screens.hpp"
#include "e2e/terminal_checks.hpp"

namespace cpushow::testing {
namespace {

using std::chrono::milliseconds;
using Answers = KeyReportingTerminal::Answers;

// Every key an escape code, a modifier alone included, with its text; no
// event types, so no release follows the last key.
constexpr int all_key_reports = 25;
constexpr int ctrl = 5;  // 1 + Ctrl's 4
constexpr int shift = 2;
constexpr int release = 3;

// The show in a terminal that answers as `answers` says.
struct Reporting {
    explicit Reporting(Answers answers = Answers::KeyFlagsAndAttributes,
                       SessionOptions options = {})
        : terminal(answers), session(options) {
        session.answer_output = [this](std::string_view bytes) { return terminal.answer(bytes); };
    }

    bool wait_for_screen(const ShowScreen& wanted, milliseconds timeout = failure_timeout) {
        return session.wait_until(
            [&wanted](const VtermScreen& shown) {
                return screen_difference(shown, wanted, truecolour).empty();
            },
            timeout);
    }
    std::string difference_from(const ShowScreen& wanted) {
        return screen_difference(session.screen(), wanted, truecolour);
    }
    // No stack holds an entry, and nothing was popped that was not pushed.
    std::string flags_left() const {
        if (terminal.main_depth() == 0 && terminal.alternate_depth() == 0 &&
            terminal.pops_of_nothing() == 0) {
            return "";
        }
        return std::to_string(terminal.main_depth()) + " on the main screen, " +
               std::to_string(terminal.alternate_depth()) + " on the alternate, " +
               std::to_string(terminal.pops_of_nothing()) + " pops of nothing";
    }

    KeyReportingTerminal terminal;
    PtySession session;
};

// The pattern is drawn and its pause under way: the title prompt has gone
// and the backdrop is where the pattern prompt will be.
ShowScreen pattern_pausing() {
    ShowScreen pattern = golden_for_this_machine("pattern_prompt");
    for (int column = 26; column <= 56; ++column) {
        pattern.at(24, column) = pattern.at(24, 1);
    }
    return pattern;
}

TEST(KeyReports, AreTurnedOnOnTheAlternateScreenAndAnswerEveryPromptAsTheSameKeysWould) {
    struct PromptKey {
        const char* prompt;
        std::string report;
        const char* what;
    };
    const PromptKey keys[] = {
        {"title_prompt", key_report('a'), "a, without its text"},
        {"pattern_prompt", key_report(13), "Enter"},
        {"report_prompt", key_report('k', shift, 1, 'K'), "Shift-K with its text"},
        {"contact_prompt", key_report(27), "Esc, complete at once"},
    };
    Reporting run;
    for (const PromptKey& key : keys) {
        SCOPED_TRACE(std::string(key.prompt) + " answered by " + key.what);
        ASSERT_TRUE(wait_for_next_prompt(run.session, truecolour));
        EXPECT_EQ(run.difference_from(golden_for_this_machine(key.prompt)), "");
        EXPECT_TRUE(run.terminal.on_alternate_screen());
        EXPECT_EQ(run.terminal.flags(), all_key_reports);
        EXPECT_EQ(run.terminal.alternate_depth(), 1U);
        EXPECT_EQ(run.terminal.main_depth(), 0U);
        run.session.send(key.report);
    }
    EXPECT_EQ(run.session.wait_exit(), ExitStatus::exited(0));
    EXPECT_EQ(run.terminal.flags_queries(), 1);
    EXPECT_EQ(run.flags_left(), "");
    EXPECT_EQ(given_back_faults(run.session), "");
}

// A Shift pressed alone ends the pattern scene's pause before its end, but
// answers no prompt: the pattern prompt comes and waits, through the Shift's
// release and another key's, until a key is pressed.
TEST(KeyReports, AModifierAloneEndsThePauseAndThePromptAfterItWaitsThroughReleases) {
    Reporting run;
    ASSERT_TRUE(wait_for_next_prompt(run.session, truecolour));
    run.session.send(key_report('k'));
    ASSERT_TRUE(run.wait_for_screen(pattern_pausing())) << run.difference_from(pattern_pausing());
    // The pause lasts 36 ticks (about 1.95 s) from the backdrop's frame; a
    // prompt much before that ended it, one after ran it out.
    const auto pause_end = std::chrono::steady_clock::now() + milliseconds(1500);

    run.session.send(key_report(left_shift_key, shift));

    const ShowScreen pattern_prompt = golden_for_this_machine("pattern_prompt");
    const auto left =
        std::chrono::duration_cast<milliseconds>(pause_end - std::chrono::steady_clock::now());
    ASSERT_TRUE(run.wait_for_screen(pattern_prompt, left))
        << "the Shift did not end the pause: " << run.difference_from(pattern_prompt);
    // Whatever a key answering the prompt would draw is written before the
    // program reads again; so once these are read, what shows is final.
    ASSERT_TRUE(run.session.send_and_wait_read(key_report(left_shift_key, 1, release) +
                                               key_report('x', 1, release)));
    run.session.pump(milliseconds(0));
    EXPECT_EQ(run.difference_from(pattern_prompt), "") << "the Shift or a release answered";

    run.session.signal(SIGTERM);
    EXPECT_EQ(run.session.wait_exit(), ExitStatus::killed_by(SIGTERM));
    EXPECT_EQ(run.flags_left(), "");
}

// A key held down repeats, and each repeat is a press, as the PC's typematic
// repeat is: one repeat alone answers a prompt.
TEST(KeyReports, ARepeatAnswersAPromptLikeAPress) {
    Reporting run;
    ASSERT_TRUE(wait_for_next_prompt(run.session, truecolour));
    run.session.send(key_report('r', 1, 2, 'r'));
    ASSERT_TRUE(wait_for_next_prompt(run.session, truecolour));
    EXPECT_EQ(run.difference_from(golden_for_this_machine("pattern_prompt")), "");
    run.session.signal(SIGTERM);
    EXPECT_EQ(run.session.wait_exit(), ExitStatus::killed_by(SIGTERM));
}

// A key typed while the question is out, which reaches the program ahead of
// the answers, stays a key: it ends the title scene's pause and answers its
// prompt.
TEST(KeyReports, AKeyTypedBeforeTheAnswersComeIsAKeyStill) {
    Reporting run;
    bool typed = false;
    run.session.answer_output = [&run, &typed](std::string_view bytes) {
        std::string answers = run.terminal.answer(bytes);
        if (!answers.empty() && !typed) {
            typed = true;
            answers.insert(0, "k");
        }
        return answers;
    };
    const ShowScreen pattern = pattern_pausing();
    EXPECT_TRUE(run.wait_for_screen(pattern)) << run.difference_from(pattern);
    EXPECT_TRUE(typed);
    EXPECT_EQ(run.terminal.flags(), all_key_reports);
    run.session.signal(SIGTERM);
    EXPECT_EQ(run.session.wait_exit(), ExitStatus::killed_by(SIGTERM));
}

struct Ending {
    const char* name;
    std::string report;  // typed, when not empty
    int signo;           // sent otherwise
    ExitStatus status;
};

void PrintTo(const Ending& value, std::ostream* out) { *out << value.name; }

const Ending endings[] = {
    {"CtrlCReported", key_report('c', ctrl), 0, ExitStatus::killed_by(SIGINT)},
    {"CtrlCRepeating", key_report('c', ctrl, 2), 0, ExitStatus::killed_by(SIGINT)},
    {"CtrlBackslashReported", key_report('\\', ctrl), 0, ExitStatus::killed_by(SIGQUIT)},
    {"Sigterm", "", SIGTERM, ExitStatus::killed_by(SIGTERM)},
    {"Sighup", "", SIGHUP, ExitStatus::killed_by(SIGHUP)},
    {"Crash", "", SIGSEGV, ExitStatus::killed_by(SIGSEGV)},
};

class KeyReportsEnding : public ::testing::TestWithParam<Ending> {};

// Reported as keys, Ctrl-C and Ctrl-\ end the show as they do when the
// terminal makes them signals; on every way out the flags are popped and the
// terminal is given back.
TEST_P(KeyReportsEnding, PopsTheFlagsAndGivesTheTerminalBack) {
    const Ending& ending = GetParam();
    const rlimit no_core{0, 0};  // the crash's core file is not wanted
    ::setrlimit(RLIMIT_CORE, &no_core);
    Reporting run;
    ASSERT_TRUE(wait_for_next_prompt(run.session, truecolour));
    ASSERT_EQ(run.terminal.flags(), all_key_reports);

    if (ending.report.empty()) {
        run.session.signal(ending.signo);
    } else {
        run.session.send(ending.report);
    }

    EXPECT_EQ(run.session.wait_exit(), ending.status);
    EXPECT_EQ(run.flags_left(), "");
    EXPECT_EQ(given_back_faults(run.session), "");
}

INSTANTIATE_TEST_SUITE_P(ExitPaths, KeyReportsEnding, ::testing::ValuesIn(endings),
                         [](const auto& info) { return std::string(info.param.name); });

// Ctrl-Z reported as a key stops the show under a shell with job control:
// the flags are popped before the screen is left; continued by fg they are pushed
// again on the alternate screen, and the show goes on with key reports.
TEST(KeyReports, CtrlZReportedSuspendsWithTheFlagsPoppedAndContinuingPushesThemAgain) {
    SessionOptions options;
    options.job_control = true;
    Reporting run(Answers::KeyFlagsAndAttributes, options);
    ASSERT_TRUE(wait_for_next_prompt(run.session, truecolour));

    run.session.send(key_report('z', ctrl));

    ASSERT_TRUE(run.session.wait_stopped()) << "not stopped";
    EXPECT_FALSE(run.terminal.on_alternate_screen());
    EXPECT_EQ(run.flags_left(), "") << "while stopped";
    EXPECT_EQ(given_back_faults(run.session), "") << "while stopped";

    run.session.continue_in_foreground();

    ASSERT_TRUE(run.session.wait_continued());
    const ShowScreen title = golden_for_this_machine("title_prompt");
    ASSERT_TRUE(run.wait_for_screen(title)) << run.difference_from(title);
    EXPECT_EQ(run.terminal.flags(), all_key_reports);
    EXPECT_EQ(run.terminal.alternate_depth(), 1U);

    run.session.send(key_report(13));
    ASSERT_TRUE(wait_for_next_prompt(run.session, truecolour));
    EXPECT_EQ(run.difference_from(golden_for_this_machine("pattern_prompt")), "");
    run.session.signal(SIGTERM);
    EXPECT_EQ(run.session.wait_exit(), ExitStatus::killed_by(SIGTERM));
    EXPECT_EQ(run.flags_left(), "");
}

// Stopped by someone else (SIGSTOP) and continued, the program takes the
// terminal again without knowing what happened meanwhile: the flags are
// popped and pushed again, so the stack still holds one entry.
TEST(KeyReports, AStopFromElsewhereLeavesOneEntryOnTheStack) {
    SessionOptions options;
    options.job_control = true;
    Reporting run(Answers::KeyFlagsAndAttributes, options);
    ASSERT_TRUE(wait_for_next_prompt(run.session, truecolour));

    run.session.signal(SIGSTOP);
    ASSERT_TRUE(run.session.wait_stopped());
    run.session.continue_in_foreground();
    ASSERT_TRUE(run.session.wait_continued());

    const ShowScreen title = golden_for_this_machine("title_prompt");
    ASSERT_TRUE(run.session.send_and_wait_read(key_report(left_shift_key, 1, release)));
    ASSERT_TRUE(run.wait_for_screen(title)) << run.difference_from(title);
    EXPECT_EQ(run.terminal.flags(), all_key_reports);
    EXPECT_EQ(run.terminal.alternate_depth(), 1U);
    run.session.signal(SIGTERM);
    EXPECT_EQ(run.session.wait_exit(), ExitStatus::killed_by(SIGTERM));
    EXPECT_EQ(run.flags_left(), "");
}

// A terminal without the protocol, whether it answers the fence or nothing at
// all, is asked once and sent nothing of the protocol after; its keys come as
// bytes and Ctrl-C as the terminal's own signal, as always.
TEST(KeyReports, ATerminalWithoutThemIsAskedOnceAndSentNothingMore) {
    for (const Answers answers : {Answers::AttributesOnly, Answers::Nothing}) {
        SCOPED_TRACE(answers == Answers::Nothing ? "answers nothing" : "answers the fence");
        Reporting run(answers);
        ASSERT_TRUE(wait_for_next_prompt(run.session, truecolour));
        run.session.send("\x1b");  // a lone Esc, complete after its short wait
        ASSERT_TRUE(wait_for_next_prompt(run.session, truecolour));
        EXPECT_EQ(run.difference_from(golden_for_this_machine("pattern_prompt")), "");
        run.session.send("\x03");
        EXPECT_EQ(run.session.wait_exit(), ExitStatus::killed_by(SIGINT));
        EXPECT_EQ(run.terminal.flags_queries(), 1);
        EXPECT_EQ(run.terminal.pushes(), 0);
        EXPECT_EQ(run.session.output().find("\x1b[<"), std::string::npos);
        EXPECT_EQ(given_back_faults(run.session), "");
    }
}

}  // namespace
}  // namespace cpushow::testing
