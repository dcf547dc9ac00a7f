/*
 * Draws the title banner on simulated hosts and compares the result with a picture held here as
 * letters, one for each cell of rows 4 to 23. expected_letter turns a screen position into a
 * letter, and expected_kinds turns the letter into a character code and attribute. One group of
 * tests checks the finished screen, starting from one full of letters. The others walk the list
 * from banner_runs, to see that the runs follow each other without gaps and set colours just where
 * they change.
 */
#include "toolkit/title_banner.hpp"

#include <gtest/gtest.h>

#include <map>

#include "screen_support.hpp"
#include "simulated/simulated_host.hpp"

namespace cpushow {
namespace {

// The flag picture, rows 4 to 23, one cell code per column; kept here as its
// own copy so that a slip in the drawing's table shows up.
const char* const expected_picture[20] = {
    "kBSBBBsBSBBBBBSBBBBBSBBBBBSBBBBBSBBBBRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRk",  // row 4
    "kBBBsSsBBBBSBBBBBSBBBBBSBBBBBSBBBBBSBHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHk",  // row 5
    "kBSBsBsBSBBBBBSBBBBBSBBBBBSBBBBBSBBBBWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWk",  // row 6
    "kBBBBSsBBBBSBBBBBSBBBBBSBBBBBSBBBBBSBRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRk",  // row 7
    "kBSBsBsBSBBBBBSBBBBBSBBBBBSBBBBBSBBBBHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHk",  // row 8
    "kBBBsSsBBBBSBBBBBSBBBBBSBBBBBSBBBBBSBWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWk",  // row 9
    "kBSBsBsBSBBBBBSBBBBBSBBBBBSBBBBBSBBBBRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRk",  // row 10
    "kBBBsSsBBBBSBBBBBSBBBBBSBBBBBSBBBBBSBHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHk",  // row 11
    "kBSBsBsBSBBBBBSBBBBBSBBBBBSBBBBBSBBBBWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWk",  // row 12
    "kBBBBSsBBBBSBBBBBSBBBBBSBBBBBSBBBBBSBRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRk",  // row 13
    "khhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHk",  // row 14
    "kWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWk",  // row 15
    "kRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRk",  // row 16
    "kHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHk",  // row 17
    "kWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWk",  // row 18
    "kRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRk",  // row 19
    "kHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHk",  // row 20
    "kWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWk",  // row 21
    "kRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRk",  // row 22
    "kTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTx",  // row 23
};

struct ExpectedKind {
    std::uint8_t code;
    Attribute attribute;
};

// The low four bits of an attribute are the foreground and the bits above them the background, so
// 0x71 is blue on light grey. H is the lower half block, 220, with 0x4F: white below and red
// above, two stripes in one cell. k and x are both blanks and differ only in attribute.
const std::map<char, ExpectedKind> expected_kinds = {
    {'k', {32, 0x07}},  {'B', {219, 0x71}}, {'S', {15, 0x1F}},  {'s', {32, 0x1F}},
    {'R', {219, 0x74}}, {'W', {219, 0x7F}}, {'H', {220, 0x4F}}, {'h', {220, 0x1F}},
    {'T', {223, 0x04}}, {'x', {32, 0x04}},
};

// Rows and columns count from 1, so (4, 3) reads expected_picture[0][2], an S. Rows outside 4 to
// 23 must be blank.
char expected_letter(int row, int column) {
    if (row < 4 || row > 23) {
        return 'k';
    }
    return expected_picture[row - 4][column - 1];
}

struct BannerOnBusyScreen : ::testing::Test {
    SimulatedHost host;
    Console console{host, testing::lettered_screen({18, 9, false})};

    void SetUp() override {
        // Colours that the banner's first cell does not have, so that a drawing which went on in
        // the caller's colours would show them.
        console_set_colours(console, 12, 3);
        draw_title_banner(console);
    }
};

TEST_F(BannerOnBusyScreen, TheScreenHoldsExactlyThePicture) {
    for (int row = 1; row <= screen_rows; ++row) {
        for (int column = 1; column <= screen_columns; ++column) {
            const ExpectedKind& kind = expected_kinds.at(expected_letter(row, column));
            ASSERT_EQ(console.screen().at(row, column), (Cell{kind.code, kind.attribute}))
                << row << "," << column << " should be " << expected_letter(row, column);
        }
    }
}

TEST_F(BannerOnBusyScreen, TheNamedCellsHoldTheirCodesAndAttributes) {
    struct Case {
        int row, column;
        Cell cell;
    };
    // These values are written out apart from the picture and the map, so a mistake in either of
    // those does not carry over here.
    const Case cases[] = {
        {1, 1, {32, 0x07}},   {4, 3, {15, 0x1F}},    {4, 2, {219, 0x71}},
        {14, 2, {220, 0x1F}}, {14, 38, {220, 0x4F}}, {23, 2, {223, 0x04}},
        {23, 80, {32, 0x04}}, {22, 80, {32, 0x07}},  {25, 80, {32, 0x07}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(console.screen().at(c.row, c.column), c.cell) << c.row << "," << c.column;
    }
}

TEST_F(BannerOnBusyScreen, EndsInFourOnZeroBehindColumn80OfRow23) {
    EXPECT_EQ(console.screen().colours(), (ColourPair{4, 0}));
    EXPECT_EQ(console.screen().cursor(), (Cursor{23, 80, true}));
    EXPECT_EQ(host.bells(), 0);
}

// The drawing prints each run in the run's colours, and a run that sets no
// colours goes on in those of the run before it: so the colours are set only
// where the next cell drawn has other colours than the one before it.
TEST(BannerDrawing, PrintsEachRunInItsColoursAndSetsOnlyWhereTheyChange) {
    SimulatedHost fresh_host;
    Console fresh{fresh_host};
    draw_title_banner(fresh);
    Attribute previous = 0x07;  // the clear's light grey on black
    for (const BannerRun& run : banner_runs()) {
        const Attribute colours =
            attribute_of({colour_number(run.foreground), colour_number(run.background)});
        // The first run starts in 0x07, the colours left by the clear, and so must not set any.
        EXPECT_EQ(run.sets_colours, colours != previous) << run.row << "," << run.column;
        for (int column = run.column; column < run.column + run.length; ++column) {
            ASSERT_EQ(fresh.screen().cell_attribute(run.row, column), colours)
                << run.row << "," << column;
        }
        previous = colours;
    }
}

TEST(BannerRuns, SetColoursOnlyWhereTheyChangeAndNeverCrossARowEnd) {
    // Colour changes in reading order from (4, 1), starting from the 7 on 0 of
    // the clear.
    int changes = 0;
    Attribute current = 0x07;
    for (int row = 4; row <= 23; ++row) {
        for (int column = 1; column <= screen_columns; ++column) {
            const Attribute next = expected_kinds.at(expected_letter(row, column)).attribute;
            // Row 4 begins k, B, S, B: 0x07 to 0x71, to 0x1F and back to 0x71, three changes.
            // Going from the k that ends a row to the k that starts the next adds none.
            changes += next != current ? 1 : 0;
            current = next;
        }
    }

    const std::vector<BannerRun> runs = banner_runs();
    int sets = 0;
    int row = 4;
    int column = 1;
    for (const BannerRun& run : runs) {
        sets += run.sets_colours ? 1 : 0;
        // The step to the next row waits until there is another run, so after the last one the
        // position stays at row 23, column 81.
        if (column > screen_columns) {
            ++row;
            column = 1;
        }
        ASSERT_EQ(run.row, row);
        ASSERT_EQ(run.column, column);
        ASSERT_LE(column + run.length - 1, screen_columns);
        column += run.length;
    }
    EXPECT_EQ(row, 23);
    EXPECT_EQ(column, 81);
    EXPECT_EQ(sets, changes);
    // Row 23 has k in column 1, T up to column 79 and x in column 80. T and x share 0x04, so
    // columns 2 to 80 make one run of 79.
    EXPECT_EQ(runs.back().length, 79) << "row 23's blocks and blank go in one print";
}

}  // namespace
}  // namespace cpushow
