#include "terminal/terminal_modes.hpp"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace cpushow
