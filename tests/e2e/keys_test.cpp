#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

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

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point from) {
    return std::chrono::duration<double>(Clock::now() - from).count();
}

// The pattern scene drawn and pausing, before its prompt.
ShowScreen pattern_pausing() {
    ShowScreen pattern = golden_for_this_machine("pattern_prompt");
    for (int column = 26; column <= 56; ++column) {
        pattern.at(24, column) = pattern.at(24, 1);  // the backdrop under the prompt
    }
    return pattern;
}

// Waits for the pattern scene and then for its prompt: the seconds between
// the two, which the scene's pause takes unless a key ends it.
std::optional<double> pattern_pause_seconds(PtySession& session) {
    const ShowScreen pattern = pattern_pausing();
    if (!session.wait_until([&pattern](const VtermScreen& terminal) {
            return screen_difference(terminal, pattern, truecolour).empty();
        })) {
        return std::nullopt;
    }
    const auto drawn = Clock::now();
    if (!wait_for_next_prompt(session, truecolour)) {
        return std::nullopt;
    }
    const double seconds = seconds_since(drawn);
    EXPECT_EQ(
        screen_difference(session.screen(), golden_for_this_machine("pattern_prompt"), truecolour),
        "");
    return seconds;
}

// Well under the pattern scene's 2 seconds: a key that ends the pause ends
// it at once.
constexpr double pattern_pause_at_least = 1.2;

std::string rows_of(const VtermScreen& terminal) {
    std::string rows;
    for (int row = 0; row < terminal.rows(); ++row) {
        rows += terminal.row_text(row);
    }
    return rows;
}

// Waits for the title picture, calls `meanwhile` once it shows, and waits
// until the wipe begins: the seconds the title showed, which its pause
// takes unless a key ends it.
std::optional<double> title_pause_seconds(PtySession& session,
                                          const std::function<void()>& meanwhile = {}) {
    const std::string blank(25 * 80, ' ');
    if (!session.wait_until([&](const VtermScreen& terminal) {
            return terminal.alternate_screen() && rows_of(terminal) != blank;
        })) {
        return std::nullopt;
    }
    const auto title_drawn = Clock::now();
    const std::string title = rows_of(session.screen());
    if (meanwhile) {
        meanwhile();
    }
    if (!session.wait_until(
            [&](const VtermScreen& terminal) { return rows_of(terminal) != title; })) {
        return std::nullopt;
    }
    return seconds_since(title_drawn);
}

// Well under the title's pause of about a second.
constexpr double title_pause_at_least = 0.6;

// A key typed before the program starts waits in the keyboard buffer: it was
// there when the title pause began, so that pause runs its full length, the
// wipe follows, and the key answers the title prompt. The pattern scene then
// pauses its full length too, with no key left over. A lone Esc, which
// could begin a longer key, is no different. (The lower bounds are well
// under the pauses' 1 and 2 seconds: a key that ended a pause would end it
// at once.)
TEST(Keys, AKeyTypedBeforeTheStartAnswersTheTitlePromptAfterTheFullPause) {
    for (const char* typed : {"k", "\x1b"}) {
        SCOPED_TRACE(::testing::PrintToString(std::string(typed)));
        PtySession session({.typed_before_start = typed});
        const auto title_seconds = title_pause_seconds(session);
        ASSERT_TRUE(title_seconds);

        const auto pattern_seconds = pattern_pause_seconds(session);
        ASSERT_TRUE(pattern_seconds) << "the title prompt was not answered";
        EXPECT_GT(*title_seconds, title_pause_at_least) << "the title pause was cut short";
        EXPECT_GT(*pattern_seconds, pattern_pause_at_least) << "the pattern pause was cut short";
        session.signal(SIGTERM);
        EXPECT_EQ(session.wait_exit(), ExitStatus::killed_by(SIGTERM));
        EXPECT_EQ(given_back_faults(session), "");
    }
}

// What terminals send on their own or in answer: none of it is a key.
constexpr std::string_view reports =
    "\x1b[I"                            // focus in
    "\x1b[O"                            // focus out
    "\x1b[<0;40;12M\x1b[<0;40;12m"      // an SGR mouse click
    "\x1b[12;40R"                       // cursor position
    "\x1b[?62;22c"                      // DA1, late or repeated
    "\x1b[>41;380;0c"                   // DA2
    "\x1b]11;rgb:0000/0000/0000\x1b\\"  // OSC 11, the background colour
    "\x1b[?0u";                         // the keyboard flags

// Reports sent during the title pause leave it its full length; sent at the
// title prompt they do not answer it: the key after them does, and the
// pattern pause runs its full length.
TEST(Keys, ReportsEndNoPauseAndAnswerNoPrompt) {
    PtySession session;
    const auto title_seconds =
        title_pause_seconds(session, [&session] { session.send_and_wait_read(reports); });
    ASSERT_TRUE(title_seconds);
    EXPECT_GT(*title_seconds, title_pause_at_least) << "a report ended the title pause";

    ASSERT_TRUE(wait_for_next_prompt(session, truecolour));
    ASSERT_TRUE(session.send_and_wait_read(reports));
    session.send("k");
    const auto pattern_seconds = pattern_pause_seconds(session);
    ASSERT_TRUE(pattern_seconds);
    EXPECT_GT(*pattern_seconds, pattern_pause_at_least)
        << "a report answered the title prompt, and the key ended the pattern pause";
    session.signal(SIGTERM);
    EXPECT_EQ(session.wait_exit(), ExitStatus::killed_by(SIGTERM));
    EXPECT_EQ(given_back_faults(session), "");
}

// Takes in the program's output while `duration` passes: a gap between the
// bytes of one key, as a slow link makes it.
void read_output_for(PtySession& session, std::chrono::milliseconds duration) {
    const auto end = Clock::now() + duration;
    for (auto now = Clock::now(); now < end; now = Clock::now()) {
        session.pump(std::chrono::ceil<std::chrono::milliseconds>(end - now));
    }
}

// One key whose bytes arrive 80 ms apart answers the title prompt, and
// nothing of it is left to end the pattern pause.
TEST(Keys, AKeyWhoseBytesComeApartAnswersOnePrompt) {
    const struct {
        const char* what;
        std::string_view first;
        std::string_view rest;
    } keys[] = {
        {"Up as Esc, then [A", "\x1b", "[A"},
        {"Up as Esc [, then A", "\x1b[", "A"},
        {"F5 as Esc [15, then ~", "\x1b[15", "~"},
        {"e acute as its two bytes", "\xc3", "\xa9"},
    };
    for (const auto& key : keys) {
        SCOPED_TRACE(key.what);
        PtySession session;
        ASSERT_TRUE(wait_for_next_prompt(session, truecolour));
        ASSERT_TRUE(session.send_and_wait_read(key.first));
        read_output_for(session, std::chrono::milliseconds(80));
        session.send(key.rest);

        const auto pattern_seconds = pattern_pause_seconds(session);
        ASSERT_TRUE(pattern_seconds) << "the title prompt was not answered";
        EXPECT_GT(*pattern_seconds, pattern_pause_at_least)
            << "the rest of the key ended the pattern pause";
        session.signal(SIGTERM);
        EXPECT_EQ(session.wait_exit(), ExitStatus::killed_by(SIGTERM));
    }
}

// One write that ends in the start of a longer key (Esc, which may begin a
// sequence; the first byte of a UTF-8 character) answers one prompt: the
// prompt's drain takes the key that part becomes, as typed before it.
TEST(Keys, AWriteEndingInAnUnfinishedKeyAnswersOnePrompt) {
    for (const char* typed : {"x\x1b", "x\xc3"}) {
        SCOPED_TRACE(::testing::PrintToString(std::string(typed)));
        PtySession session;
        ASSERT_TRUE(wait_for_next_prompt(session, truecolour));

        session.send(typed);

        const auto pattern_seconds = pattern_pause_seconds(session);
        ASSERT_TRUE(pattern_seconds);
        EXPECT_GT(*pattern_seconds, pattern_pause_at_least)
            << "the rest of the write ended the pattern pause";
        session.signal(SIGTERM);
        EXPECT_EQ(session.wait_exit(), ExitStatus::killed_by(SIGTERM));
    }
}

// A megabyte of shell commands, as a user's paste would bring them.
std::string pasted_text() {
    std::string text;
    for (int line = 0; text.size() < (1U << 20); ++line) {
        text += "echo pasted line " + std::to_string(line) + "\r";
    }
    return text;
}

constexpr std::string_view paste_start = "\x1b[200~";
constexpr std::string_view paste_end = "\x1b[201~";

// The terminal marks a paste (the show turns that on): the paste answers one
// prompt, and the next scene runs as though one key had been pressed.
TEST(Keys, ABracketedPasteAnswersOnePrompt) {
    PtySession session;
    ASSERT_TRUE(wait_for_next_prompt(session, truecolour));

    session.send(std::string(paste_start) + pasted_text() + std::string(paste_end));

    const auto pattern_seconds = pattern_pause_seconds(session);
    ASSERT_TRUE(pattern_seconds);
    EXPECT_GT(*pattern_seconds, pattern_pause_at_least) << "the paste ended the pattern pause";
    session.send("k");
    ASSERT_TRUE(wait_for_next_prompt(session, truecolour));
    EXPECT_EQ(
        screen_difference(session.screen(), golden_for_this_machine("report_prompt"), truecolour),
        "");
    session.signal(SIGTERM);
    EXPECT_EQ(session.wait_exit(), ExitStatus::killed_by(SIGTERM));
    EXPECT_EQ(session.unread_input(), 0U);
    EXPECT_EQ(given_back_faults(session), "");
}

// However the show ends after a paste, no pasted line is left for the shell:
// a Ctrl-C after it, or a signal while the terminal is still sending it (the
// rest is read to its end marker while the program ends).
TEST(Keys, APasteLeavesNothingUnreadWhenTheShowIsEnded) {
    const std::string text = pasted_text();
    const std::string_view half = std::string_view(text).substr(0, text.size() / 2);
    const std::string_view rest = std::string_view(text).substr(text.size() - 65536);
    {
        SCOPED_TRACE("Ctrl-C after the paste");
        PtySession session;
        ASSERT_TRUE(wait_for_next_prompt(session, truecolour));
        session.send(std::string(paste_start) + text + std::string(paste_end) + "\x03");
        EXPECT_EQ(session.wait_exit(), ExitStatus::killed_by(SIGINT));
        EXPECT_EQ(session.unread_input(), 0U);
        EXPECT_EQ(given_back_faults(session), "");
    }
    {
        SCOPED_TRACE("SIGTERM during the paste");
        PtySession session;
        ASSERT_TRUE(wait_for_next_prompt(session, truecolour));
        session.send(std::string(paste_start) + std::string(half));
        session.signal(SIGTERM);
        session.send(std::string(rest) + std::string(paste_end));
        EXPECT_EQ(session.wait_exit(), ExitStatus::killed_by(SIGTERM));
        EXPECT_EQ(session.unread_input(), 0U);
        EXPECT_EQ(given_back_faults(session), "");
    }
}

}  // namespace
}  // namespace cpushow::testing
