#include "terminal/common/terminal_modes.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "support/vterm_screen.hpp"

namespace cpushow {
namespace {

TEST(TerminalModes, EnteringTakesTheAlternateScreenAndHidesTheCursor) {
    testing::VtermScreen terminal(25, 80);
    terminal.feed("main screen text");
    terminal.feed(terminal_modes::enter);
    EXPECT_TRUE(terminal.alternate_screen());
    EXPECT_FALSE(terminal.cursor_visible());
    EXPECT_EQ(terminal.cell(0, 0).glyph, U' ');

    terminal.feed(terminal_modes::leave);
    EXPECT_FALSE(terminal.alternate_screen());
    EXPECT_TRUE(terminal.cursor_visible());
    EXPECT_EQ(terminal.cell(0, 0).glyph, U'm');
}

TEST(TerminalModes, WithAutowrapOffTheLastCellNeverScrolls) {
    testing::VtermScreen terminal(2, 4);
    terminal.feed(terminal_modes::enter);
    terminal.feed("abcd\x1b[2;1Hwxyz!");
    EXPECT_EQ(terminal.row_text(0), "abcd");
    EXPECT_EQ(terminal.row_text(1), "wxy!");
}

TEST(TerminalModes, LeavingEndsAnOpenFrameAndResetsThePen) {
    EXPECT_TRUE(terminal_modes::leave.starts_with(terminal_modes::synchronised_end));
    EXPECT_NE(terminal_modes::leave.find(terminal_modes::sgr_reset), std::string_view::npos);
    EXPECT_NE(terminal_modes::leave.find("\x1b[?7h"), std::string_view::npos);
}

// Every mode entering changes, leaving changes back.
TEST(TerminalModes, LeavingUndoesEachModeEnteringChanges) {
    struct Mode {
        std::string_view on;
        std::string_view off;
    };
    for (const Mode mode : {Mode{"\x1b[?1049h", "\x1b[?1049l"}, Mode{"\x1b[?25l", "\x1b[?25h"},
                            Mode{"\x1b[?7l", "\x1b[?7h"}, Mode{"\x1b[?2004h", "\x1b[?2004l"}}) {
        SCOPED_TRACE(std::string(mode.on.substr(1)));
        EXPECT_NE(terminal_modes::enter.find(mode.on), std::string_view::npos);
        EXPECT_NE(terminal_modes::leave.find(mode.off), std::string_view::npos);
    }
}

}  // namespace
}  // namespace cpushow
