/*
 * Feeds terminal_modes::enter and terminal_modes::leave to an emulated terminal and checks the
 * screen, cursor and pen that result, then searches the strings themselves for the sequences they
 * must hold. A test that feeds a terminal builds its own, so no state passes between tests. Within
 * a test the order of feeds matters, as leave is judged against what was set before it.
 */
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
    // The first four letters fill row 0, the cursor jumps to the start of row 1, and "wxyz" fills
    // that. With autowrap off '!' replaces the z; with it on the screen would scroll and "abcd"
    // would be lost.
    terminal.feed("abcd\x1b[2;1Hwxyz!");
    EXPECT_EQ(terminal.row_text(0), "abcd");
    EXPECT_EQ(terminal.row_text(1), "wxy!");
}

// Where the terminal has no alternate screen the show's last frame is
// erased in the default colours, and the cursor, visible and with the plain
// pen, waits in the first column of the last row; no synchronised update is
// ended there (each frame ends its own).
TEST(TerminalModes, LeavingErasesThePlainScreenAndPutsTheCursorAtTheStartOfTheLastRow) {
    for (const int rows : {25, 24, 50}) {
        SCOPED_TRACE(rows);
        testing::VtermScreen terminal(rows, 80);
        // A blue screen, a hidden cursor and a bold red pen give leave something to undo.
        terminal.feed("\x1b[?25l\x1b[44;97m\x1b[2J\x1b[5;7Hshow\x1b[1;31m");
        const std::string_view without_alternate_screen =
            terminal_modes::leave.substr(0, terminal_modes::leave.find("\x1b[?1049l"));
        terminal.feed(without_alternate_screen);
        EXPECT_TRUE(terminal.cursor_visible());
        for (int row = 0; row < rows; ++row) {
            EXPECT_EQ(terminal.row_text(row), std::string(80, ' ')) << "row " << row;
            EXPECT_EQ(terminal.cell(row, 40).background_index, -1) << "row " << row;
        }
        // A printed character shows both where the cursor waited and which pen it had.
        terminal.feed("x");
        EXPECT_EQ(terminal.cursor_row(), rows - 1);
        EXPECT_EQ(terminal.cursor_column(), 1);
        const auto cell = terminal.cell(rows - 1, 0);
        EXPECT_EQ(cell.glyph, U'x');
        EXPECT_FALSE(cell.bold);
        EXPECT_EQ(cell.foreground_index, -1);
        EXPECT_EQ(cell.background_index, -1);
    }
    EXPECT_EQ(terminal_modes::leave.find(terminal_modes::synchronised_end), std::string_view::npos);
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
        // Dropping the escape byte keeps the trace printable.
        SCOPED_TRACE(std::string(mode.on.substr(1)));
        EXPECT_NE(terminal_modes::enter.find(mode.on), std::string_view::npos);
        EXPECT_NE(terminal_modes::leave.find(mode.off), std::string_view::npos);
    }
}

}  // namespace
}  // namespace cpushow
