#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "e2e/pty_session.hpp"
#include "e2e/show_screens.hpp"
#include "e2e/terminal_checks.hpp"

namespace cpushow::testing {
namespace {

struct PromptKey {
    const char* prompt;
    const char* key;
    const char* what;
};

// Keys that are several bytes, or a lone Esc that is complete only after its
// short wait, each answer a prompt like any other key.
TEST(Keys, EscapeSequencesAndALoneEscAnswerAPromptLikeAnyKey) {
    constexpr PromptKey keys[] = {
        {"title_prompt", "\x1b[A", "cursor up, CSI"},
        {"pattern_prompt", "\x1b", "a lone Esc"},
        {"report_prompt", "\x1b[1;5C", "Ctrl-Right, CSI with a modifier"},
        {"contact_prompt", "\x1bOP", "F1, SS3"},
    };
    PtySession session;
    for (const PromptKey& key : keys) {
        SCOPED_TRACE(std::string(key.prompt) + " answered by " + key.what);
        ASSERT_TRUE(wait_for_next_prompt(session, truecolour));
        EXPECT_EQ(
            screen_difference(session.screen(), golden_for_this_machine(key.prompt), truecolour),
            "");
        session.send(key.key);
    }
    EXPECT_EQ(session.wait_exit(), ExitStatus::exited(0));
    EXPECT_EQ(given_back_faults(session), "");
}

// A key pressed during the pause of a scene ends the pause and is left for
// the prompt that follows, which it answers: the next scene comes with no
// other key.
TEST(Keys, AKeyPressedDuringAPauseAnswersThePromptThatFollows) {
    PtySession session;
    ASSERT_TRUE(wait_for_next_prompt(session, truecolour));
    session.send("k");
    // The pattern scene is drawn and pausing: the title's prompt has gone
    // and the pattern fills the screen.
    ShowScreen pattern = golden_for_this_machine("pattern_prompt");
    for (int column = 26; column <= 56; ++column) {
        pattern.at(24, column) = pattern.at(24, 1);  // the backdrop under the prompt
    }
    ASSERT_TRUE(session.wait_until([&pattern](const VtermScreen& terminal) {
        return screen_difference(terminal, pattern, truecolour).empty();
    })) << screen_difference(session.screen(), pattern, truecolour);

    session.send("k");

    const ShowScreen report = golden_for_this_machine("report_prompt");
    EXPECT_TRUE(session.wait_until([&report](const VtermScreen& terminal) {
        return screen_difference(terminal, report, truecolour).empty();
    })) << screen_difference(session.screen(), report, truecolour);
    session.signal(SIGTERM);
    EXPECT_EQ(session.wait_exit(), ExitStatus::killed_by(SIGTERM));
}

}  // namespace
}  // namespace cpushow::testing
