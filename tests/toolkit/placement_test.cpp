/*
 * Checks how texts are centred and how a cell attribute turns back into a colour pair. The centre
 * column is computed from the length alone, and the centred print starts there and leaves the
 * cursor behind the text. Decoding is tested with single values and as the inverse of encoding,
 * and reading the screen colours applies it to the top left cell.
 */
#include "toolkit/placement.hpp"

#include <gtest/gtest.h>

#include "screen_support.hpp"
#include "simulated/simulated_host.hpp"
#include "toolkit/screen_colours.hpp"

namespace cpushow {
namespace {

using testing::lettered_screen;

TEST(CentreColumn, IsFortyOneLessHalfTheLengthTruncated) {
    struct Case {
        int length;
        int column;
    };
    // The half is rounded down, so 31 characters give 41 - 15 = 26 and 79 give 41 - 39 = 2.
    // Lengths 0 and 1 share column 41, and 80 characters just fit from column 1.
    const Case cases[] = {{0, 41}, {1, 41}, {3, 40}, {20, 31}, {31, 26}, {79, 2}, {80, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(centre_column(std::string(static_cast<std::size_t>(c.length), 'x')), c.column)
            << c.length;
    }
    EXPECT_EQ(centre_column("  PRESS: A Key to Continue...  "), 26);
}

TEST(PrintCentred, WritesTheTextFromItsCentreColumnAndLeavesTheCursorBehindIt) {
    SimulatedHost host;
    Console console{host, lettered_screen()};
    console_set_colours(console, 15, 4);
    const TextScreen before = console.screen();
    print_centred(console, 4, "A test for your CPU!");

    const TextScreen& screen = console.screen();
    EXPECT_EQ(testing::row_chars(screen, 4, 31, 50), "A test for your CPU!");
    for (int column = 1; column <= screen_columns; ++column) {
        if (column >= 31 && column <= 50) {
            EXPECT_EQ(screen.at(4, column).attribute, 0x4F);
        } else {
            EXPECT_EQ(screen.at(4, column), before.at(4, column)) << column;
        }
    }
    // Twenty characters from column 31 end at 50, so the cursor is at 51.
    EXPECT_EQ(screen.cursor(), (Cursor{4, 51, false}));
    EXPECT_EQ(screen.colours(), (ColourPair{15, 4}));
}

TEST(PrintCentred, AFullWidthTextFillsTheRowAndLeavesTheWrapPending) {
    SimulatedHost host;
    Console console{host, lettered_screen()};
    print_centred(console, 7, std::string(80, '='));
    EXPECT_EQ(testing::row_chars(console.screen(), 7), std::string(80, '='));
    // After column 80 the cursor stays on the row and the wrap is only noted, so a full row does
    // not by itself move on to the next one.
    EXPECT_EQ(console.screen().cursor(), (Cursor{7, 80, true}));
}

TEST(DecodeAttribute, TurnsTheBlinkBitIntoSixteenOnTheForeground) {
    struct Case {
        Attribute attribute;
        ColourPair colours;
    };
    // The low four bits are the foreground, bits 4-6 the background, and bit 7 adds 16 to the
    // foreground: 0x9E is 14 + 16 = 30 on 1.
    const Case cases[] = {{0x1F, {15, 1}}, {0x9E, {30, 1}}, {0xF0, {16, 7}},
                          {0x07, {7, 0}},  {0x00, {0, 0}},  {0xFF, {31, 7}}};
    for (const auto& c : cases) {
        EXPECT_EQ(decode_attribute(c.attribute), c.colours) << int{c.attribute};
    }
}

// The ranges give 32 * 8 = 256 pairs, one for each attribute byte. Backgrounds from 8 up are left
// out because they reach the attribute reduced, 9 as 1, and could not come back.
TEST(DecodeAttribute, GivesBackEveryPairThatMadeTheAttribute) {
    for (int foreground = 0; foreground <= 31; ++foreground) {
        for (int background = 0; background <= 7; ++background) {
            const ColourPair pair{foreground, background};
            EXPECT_EQ(decode_attribute(attribute_of(pair)), pair);
        }
    }
}

TEST(ReadScreenColours, ReadsTheAttributeOfTheTopLeftCellWhateverItsCharacter) {
    for (const std::uint8_t code : {std::uint8_t{'Q'}, std::uint8_t{0}, std::uint8_t{219}}) {
        TextScreen::Cells cells = testing::lettered_cells();
        // The backdrop has 0x94 in this cell, so 0x9E can only have come from here.
        cells[0] = Cell{code, 0x9E};
        SimulatedHost host;
        Console console{host, TextScreen::taken_over(cells, {}, 0)};
        const ScreenColours read = read_screen_colours(console);
        EXPECT_EQ(read.attribute, 0x9E);
        EXPECT_EQ(read.colours, (ColourPair{30, 1}));
        EXPECT_EQ(console.screen().cells(), cells) << "reading changes nothing";
    }
}

}  // namespace
}  // namespace cpushow
