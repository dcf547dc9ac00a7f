/*
 * Pins down the bytes cursor_motion returns for a move from one position, or from an unknown one,
 * to another. The first test compares exact strings for chosen pairs; the second plays random
 * moves into a terminal emulator and reads back where its cursor stands. Positions count from 0
 * and the escape sequences from 1, so {5, 10} is sent as row 6, column 11.
 */
#include "terminal/output/cursor_motion.hpp"

#include <gtest/gtest.h>

#include <random>

#include "support/vterm_screen.hpp"

namespace cpushow {
namespace {

TEST(CursorMotion, TakesTheShortestForm) {
    struct Case {
        // nullopt is an unknown starting position, which rules out relative moves.
        std::optional<TerminalPosition> from;
        TerminalPosition to;
        std::string bytes;
    };
    const Case cases[] = {
        {std::nullopt, {0, 0}, "\x1b[H"},
        {std::nullopt, {3, 0}, "\x1b[4H"},
        {std::nullopt, {5, 10}, "\x1b[6;11H"},
        {TerminalPosition{7, 7}, {7, 7}, ""},
        {TerminalPosition{2, 5}, {2, 6}, "\x1b[C"},
        {TerminalPosition{2, 5}, {2, 9}, "\x1b[4C"},
        {TerminalPosition{2, 9}, {2, 5}, "\x1b[4D"},
        {TerminalPosition{2, 9}, {2, 0}, "\r"},
        {TerminalPosition{0, 70}, {0, 1}, "\r\x1b[C"},
        {TerminalPosition{2, 9}, {3, 9}, "\x1b[B"},
        {TerminalPosition{12, 9}, {13, 0}, "\x1b[B\r"},
        {TerminalPosition{2, 9}, {3, 0}, "\x1b[4H"},  // as short as CUD and CR
        {TerminalPosition{9, 9}, {4, 9}, "\x1b[5A"},
        {TerminalPosition{10, 50}, {3, 2}, "\x1b[4;3H"},  // relative would take 9 bytes
        {TerminalPosition{0, 3}, {9, 0}, "\x1b[10H"},     // a tie with CUD and CR goes to CUP
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cursor_motion(c.from, c.to), c.bytes) << "to " << c.to.row << "," << c.to.column;
    }
}

TEST(CursorMotion, LandsOnTheTargetInATerminalAndIsNeverLongerThanCup) {
    testing::VtermScreen terminal(60, 200);
    std::mt19937 random(7);
    std::uniform_int_distribution<int> row(0, 59);
    std::uniform_int_distribution<int> column(0, 199);
    for (int i = 0; i < 3000; ++i) {
        const TerminalPosition from{row(random), column(random)};
        // Random positions seldom share a row or a column, so every tenth move keeps the row and
        // every seventh the column. Multiples of 70 keep both and ask for no move.
        const TerminalPosition to{i % 10 == 0 ? from.row : row(random),
                                  i % 7 == 0 ? from.column : column(random)};
        // The start is reached by an absolute move and checked first, so a later failure points at
        // the motion from there.
        terminal.feed(cursor_motion(std::nullopt, from));
        ASSERT_EQ(terminal.cursor_row(), from.row);
        ASSERT_EQ(terminal.cursor_column(), from.column);
        const std::string motion = cursor_motion(from, to);
        terminal.feed(motion);
        ASSERT_EQ(terminal.cursor_row(), to.row) << "from " << from.row << "," << from.column;
        ASSERT_EQ(terminal.cursor_column(), to.column) << "from " << from.row << "," << from.column;
        ASSERT_LE(motion.size(), cursor_motion(std::nullopt, to).size());
    }
}

}  // namespace
}  // namespace cpushow
