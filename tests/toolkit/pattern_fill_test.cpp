/*
 * Fills the simulated screen with numbered patterns and checks all cells, the colours and the
 * final cursor. A pattern is a pair of glyphs, one for the odd rows and one for the even rows. The
 * fill uses the console's current colours, so these are set before each checked fill. Numbers
 * outside 1 to 10 give the same pair as pattern 1.
 */
#include "toolkit/pattern_fill.hpp"

#include <gtest/gtest.h>

#include "screen_support.hpp"
#include "simulated/simulated_host.hpp"

namespace cpushow {
namespace {

struct PatternCase {
    int pattern;
    std::uint8_t odd;
    std::uint8_t even;
};

// GoogleTest finds this through the namespace of the type and prints the number in a failure,
// where it would otherwise show raw bytes.
void PrintTo(const PatternCase& c, std::ostream* os) { *os << "pattern " << c.pattern; }

class FillPattern : public ::testing::TestWithParam<PatternCase> {};

TEST_P(FillPattern, CoversEveryCellWithItsGlyphPairInTheCurrentColours) {
    const PatternCase& c = GetParam();
    SimulatedHost host;
    // The cursor starts in the middle of the screen, so a fill that began at the cursor would miss
    // the cells before it.
    Console console{host, testing::lettered_screen({7, 33, false})};
    console_set_colours(console, 15, 1);
    fill_pattern(console, c.pattern);

    const TextScreen& screen = console.screen();
    for (int row = 1; row <= screen_rows; ++row) {
        // The last row is 25 and odd, so it holds the odd glyph although the cursor ends on row
        // 24.
        const Cell expected{row % 2 == 1 ? c.odd : c.even, 0x1F};
        for (int column = 1; column <= screen_columns; ++column) {
            ASSERT_EQ(screen.at(row, column), expected)
                << "pattern " << c.pattern << " at " << row << "," << column;
        }
    }
    EXPECT_EQ(screen.colours(), (ColourPair{15, 1}));
    EXPECT_EQ(screen.cursor(), (Cursor{24, 80, true})) << "behind column 80 of row 24, no wrap";
    EXPECT_EQ(console_cursor_row(console), 24);
    // With the wrap pending, the reported column is 1 while the cursor itself still stands at 80.
    EXPECT_EQ(console_cursor_col(console), 1);
    EXPECT_EQ(host.bells(), 0);
}

INSTANTIATE_TEST_SUITE_P(EveryNumber, FillPattern,
                         ::testing::Values(PatternCase{1, 244, 245}, PatternCase{2, 174, 175},
                                           PatternCase{3, 242, 243}, PatternCase{4, '/', '\\'},
                                           PatternCase{5, 220, 240}, PatternCase{6, 221, 222},
                                           PatternCase{7, 180, 195}, PatternCase{8, 254, 222},
                                           PatternCase{9, 146, 158}, PatternCase{10, 159, 159},
                                           PatternCase{0, 244, 245}, PatternCase{-1, 244, 245},
                                           PatternCase{11, 244, 245}, PatternCase{32767, 244, 245},
                                           PatternCase{-32768, 244, 245}),
                         [](const auto& info) {
                             const int p = info.param.pattern;
                             // Test names may not contain a minus sign, so -1 becomes minus_1.
                             return p < 0 ? "minus_" + std::to_string(-p) : std::to_string(p);
                         });

TEST(FillPatternColours, KeepsTheCurrentColoursAndTheBorder) {
    SimulatedHost host;
    Console console{host};
    console.screen().set_border(3);
    console_set_colours(console, 30, 9);  // background 9 reaches the cells as 1
    fill_pattern(console, 4);
    // Row 13 is odd, hence the slash. The foreground 30 is 16 + 14, which sets the blink bit: 0x80
    // + 0x10 + 0x0E = 0x9E.
    EXPECT_EQ(console.screen().at(13, 40), (Cell{'/', 0x9E}));
    // The console keeps the pair as it was given; the 9 is reduced just in the cells.
    EXPECT_EQ(console.screen().colours(), (ColourPair{30, 9}));
    EXPECT_EQ(console.screen().border(), 3);
}

}  // namespace
}  // namespace cpushow
