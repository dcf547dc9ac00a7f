#include <gtest/gtest.h>

#include <csignal>
#include <ostream>
#include <string>

#include "e2e/pty_session.hpp"
#include "e2e/show_screens.hpp"
#include "e2e/terminal_checks.hpp"

namespace cpushow::testing {
namespace {

SessionOptions sized(int rows, int columns) {
    SessionOptions options;
    options.rows = rows;
    options.columns = columns;
    return options;
}

// Waits until the terminal shows `wanted` exactly; the difference if it never does.
std::string wait_for_screen(PtySession& session, const ShowScreen& wanted) {
    session.wait_until([&wanted](const VtermScreen& terminal) {
        return screen_difference(terminal, wanted, truecolour).empty();
    });
    return screen_difference(session.screen(), wanted, truecolour);
}

std::string wait_for_notice(PtySession& session) {
    session.wait_until([](const VtermScreen& terminal) {
        return terminal.alternate_screen() && notice_difference(terminal).empty();
    });
    return notice_difference(session.screen());
}

void end_and_expect_terminal_back(PtySession& session) {
    session.signal(SIGTERM);
    EXPECT_EQ(session.wait_exit(), ExitStatus::killed_by(SIGTERM));
    EXPECT_EQ(given_back_faults(session), "");
}

// The common 80x24 terminal shows rows 1-24 of the screen; row 25 only ever
// holds backdrop.
TEST(TerminalSize, A24RowTerminalShowsRows1To24) {
    PtySession session(sized(24, 80));
    for (const char* name : {"title_prompt", "pattern_prompt"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(wait_for_next_prompt(session, truecolour));
        EXPECT_EQ(screen_difference(session.screen(), golden_for_this_machine(name), truecolour),
                  "");
        session.send("k");
    }
    end_and_expect_terminal_back(session);
}

struct SmallSize {
    const char* name;
    int rows;
    int columns;
};

// Test output names the case only.
void PrintTo(const SmallSize& value, std::ostream* out) { *out << value.name; }

const SmallSize small_sizes[] = {
    {"60x20", 20, 60},
    {"79x25", 25, 79},
    {"80x23", 23, 80},
    {"40x2", 2, 40},
    // Shorter wordings, wrapped: nothing of the notice is cut off.
    {"10x5", 5, 10},
};

class SmallTerminal : public ::testing::TestWithParam<SmallSize> {};

// Smaller than 80x24: only a short centred notice asking for a larger
// window, in the terminal's own colours.
TEST_P(SmallTerminal, ShowsOnlyTheNoticeAskingForALargerWindow) {
    PtySession session(sized(GetParam().rows, GetParam().columns));
    EXPECT_EQ(wait_for_notice(session), "");
    end_and_expect_terminal_back(session);
}

INSTANTIATE_TEST_SUITE_P(TerminalSize, SmallTerminal, ::testing::ValuesIn(small_sizes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TerminalSize, TheNoticeNamesTheSizeNeededAndTheSizeThereIs) {
    PtySession session(sized(20, 60));
    ASSERT_EQ(wait_for_notice(session), "");
    std::string text;
    for (int row = 0; row < session.screen().rows(); ++row) {
        text += session.screen().row_text(row);
    }
    EXPECT_NE(text.find("80x24"), std::string::npos) << text;
    EXPECT_NE(text.find("60x20"), std::string::npos) << text;
    EXPECT_NE(text.find("Ctrl-C to quit"), std::string::npos) << text;
}

// The show goes on under the notice, and keys typed at the notice answer no
// hidden prompt: a terminal made large enough later shows the show where it
// has got to, at the first prompt, which the next key answers.
TEST(TerminalSize, GrowingATooSmallTerminalShowsTheShowWithNoSceneSkipped) {
    PtySession session(sized(20, 60));
    ASSERT_EQ(wait_for_notice(session), "");
    ASSERT_TRUE(session.send_and_wait_read("k k\r"));

    session.resize(25, 80);

    ASSERT_TRUE(wait_for_next_prompt(session, truecolour));
    EXPECT_EQ(
        screen_difference(session.screen(), golden_for_this_machine("title_prompt"), truecolour),
        "");
    session.send("k");
    ASSERT_TRUE(wait_for_next_prompt(session, truecolour));
    EXPECT_EQ(
        screen_difference(session.screen(), golden_for_this_machine("pattern_prompt"), truecolour),
        "");
    end_and_expect_terminal_back(session);
}

struct Resize {
    int rows;
    int columns;
};

// While the show waits at a key prompt, each resize redraws it for the new
// size: centred with the border around it, rows 1-24, or the notice; and
// the next scene is drawn right at the last size.
TEST(TerminalSize, EachResizeAtAPromptRedrawsTheScreenForTheNewSize) {
    PtySession session;
    const ShowScreen pattern = golden_for_this_machine("pattern_prompt");
    ASSERT_TRUE(wait_for_next_prompt(session, truecolour));
    session.send("k");
    ASSERT_TRUE(wait_for_next_prompt(session, truecolour));

    constexpr Resize resizes[] = {{31, 100}, {24, 80}, {20, 60}, {26, 81}, {25, 80}, {30, 120}};
    for (const Resize& resize : resizes) {
        SCOPED_TRACE(std::to_string(resize.columns) + "x" + std::to_string(resize.rows));
        session.resize(resize.rows, resize.columns);
        if (resize.rows < 24 || resize.columns < 80) {
            EXPECT_EQ(wait_for_notice(session), "");
        } else {
            EXPECT_EQ(wait_for_screen(session, pattern), "");
        }
    }

    session.send("k");
    ASSERT_TRUE(wait_for_next_prompt(session, truecolour));
    EXPECT_EQ(
        screen_difference(session.screen(), golden_for_this_machine("report_prompt"), truecolour),
        "");
    end_and_expect_terminal_back(session);
}

// A resize while the title scene animates: what is drawn after it is right
// at the new size, up to the prompt.
TEST(TerminalSize, AResizeDuringTheCurtainWipeLeavesTheRestDrawnRight) {
    PtySession session;
    const ShowScreen title = golden_for_this_machine("title_prompt");
    auto text_of = [](const VtermScreen& terminal) {
        std::string text;
        for (int row = 0; row < terminal.rows(); ++row) {
            text += terminal.row_text(row);
        }
        return text;
    };
    const std::string blank(25 * 80, ' ');
    std::string picture;
    ASSERT_TRUE(session.wait_until([&](const VtermScreen& terminal) {
        picture = text_of(terminal);
        return terminal.alternate_screen() && picture != blank;
    }));
    // The wipe has begun once the picture starts to change.
    ASSERT_TRUE(session.wait_until(
        [&](const VtermScreen& terminal) { return text_of(terminal) != picture; }));

    session.resize(27, 90);

    ASSERT_TRUE(wait_for_next_prompt(session, truecolour));
    EXPECT_EQ(screen_difference(session.screen(), title, truecolour), "");
    end_and_expect_terminal_back(session);
}

}  // namespace
}  // namespace cpushow::testing
