/*
 * Checks the colour tables and the conversions between them: the 16 VGA text colours, six-bit
 * border values, ANSI numbers and the xterm 256-colour palette. Small tables worked out by hand
 * sit beside exhaustive or random sweeps that test the same functions by a rule. The last test
 * covers how many colours a terminal is taken to have, which is a choice made from its environment
 * and its description.
 */
#include "terminal/output/terminal_colours.hpp"
#include "terminal/description/terminal_options.hpp"

#include <gtest/gtest.h>

#include <random>

namespace cpushow {
namespace {

TEST(VgaPalette, HoldsTheExactTextColours) {
    // The index is the VGA number, with bit 0 for blue, bit 1 for green, bit 2 for red and bit 3
    // for brightness. Entry 6 breaks the pattern: its green is 85, which makes it brown instead of
    // dark yellow.
    const std::array<Rgb, 16> expected = {{
        {0, 0, 0},
        {0, 0, 170},
        {0, 170, 0},
        {0, 170, 170},
        {170, 0, 0},
        {170, 0, 170},
        {170, 85, 0},
        {170, 170, 170},
        {85, 85, 85},
        {85, 85, 255},
        {85, 255, 85},
        {85, 255, 255},
        {255, 85, 85},
        {255, 85, 255},
        {255, 255, 85},
        {255, 255, 255},
    }};
    EXPECT_EQ(vga_palette, expected);
}

TEST(BorderColour, ValuesOfTheShowAndSingleBits) {
    struct Case {
        int value;
        Rgb rgb;
    };
    // 14 is 8 + 4 + 2: low blue 85, high red 170 and high green 170, so (170,170,85). In 0x40 + 4
    // the bit above the six is ignored, leaving plain red.
    const Case cases[] = {
        {0, {0, 0, 0}},       {2, {0, 170, 0}},     {3, {0, 170, 170}}, {4, {170, 0, 0}},
        {14, {170, 170, 85}}, {7, {170, 170, 170}}, {56, {85, 85, 85}}, {63, {255, 255, 255}},
        {1, {0, 0, 170}},     {8, {0, 0, 85}},      {32, {85, 0, 0}},   {0x40 + 4, {170, 0, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(border_rgb(c.value), c.rgb) << "value " << c.value;
    }
}

TEST(BorderColour, EachChannelIsSumOfItsHighAndLowBit) {
    // Each channel has a high bit worth 170 and a low bit three places above it worth 85, so its
    // levels are 0, 85, 170 and 255.
    for (int value = 0; value < 64; ++value) {
        const Rgb rgb = border_rgb(value);
        EXPECT_EQ(rgb.blue, (value & 1 ? 170 : 0) + (value & 8 ? 85 : 0)) << value;
        EXPECT_EQ(rgb.green, (value & 2 ? 170 : 0) + (value & 16 ? 85 : 0)) << value;
        EXPECT_EQ(rgb.red, (value & 4 ? 170 : 0) + (value & 32 ? 85 : 0)) << value;
    }
}

TEST(AnsiColours, VgaColoursMapByTheStandardCorrespondence) {
    // VGA number -> ANSI number: blue and red trade places, brightness stays.
    const int expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
    for (int vga = 0; vga < 16; ++vga) {
        EXPECT_EQ(ansi_of_vga(vga), expected[vga]) << "VGA " << vga;
        // The table holds each number from 0 to 15 once, so the way back is well defined: 12
        // becomes 9, and 9 becomes 12 again.
        EXPECT_EQ(vga_of_ansi(expected[vga]), vga) << "VGA " << vga;
    }
}

TEST(VgaColours, EachVgaColourIsItsOwnNearest) {
    for (int vga = 0; vga < 16; ++vga) {
        // Holds only while the 16 colours all differ; of two equal entries one would come back
        // under the other's number.
        EXPECT_EQ(nearest_vga(vga_palette[static_cast<std::size_t>(vga)]), vga) << "VGA " << vga;
    }
}

TEST(VgaColours, BorderColoursFallToTheClosestTextColour) {
    // Light grey is off by 85 in blue alone, while brown is off by 85 in both green and blue.
    EXPECT_EQ(nearest_vga(border_rgb(14)), 7);   // (170,170,85): light grey
    EXPECT_EQ(nearest_vga(border_rgb(2)), 2);    // exact green
    EXPECT_EQ(nearest_vga(border_rgb(20)), 6);   // exact brown
    EXPECT_EQ(nearest_vga(border_rgb(63)), 15);  // white
    // Red 85 lies midway between black's 0 and dark red's 170, so number 0 is preferred to number
    // 4.
    EXPECT_EQ(nearest_vga(border_rgb(32)), 0);   // (85,0,0): a tie, lower wins
}

TEST(Xterm256, VgaColoursTakeTheirClosestCubeOrGreyEntry) {
    // Worked out by hand: the cube levels are 0 95 135 175 215 255, the greys 8 + 10n.
    const int expected[16] = {16,  19, 34, 37, 124, 127, 130, 248,
                              240, 63, 83, 87, 203, 207, 227, 231};
    for (int vga = 0; vga < 16; ++vga) {
        EXPECT_EQ(nearest_xterm256(vga_palette[static_cast<std::size_t>(vga)]), expected[vga])
            << "VGA " << vga;
    }
}

TEST(Xterm256, EveryCubeAndGreyColourIsItsOwnNearest) {
    // The round trip works because no grey of the ramp equals a cube colour: the ramp has 98 and
    // 138 where the cube has 95 and 135.
    for (int index = 16; index < 256; ++index) {
        EXPECT_EQ(nearest_xterm256(xterm256_rgb(index)), index);
    }
}

TEST(Xterm256, CubeAndRampValues) {
    EXPECT_EQ(xterm256_rgb(16), (Rgb{0, 0, 0}));
    EXPECT_EQ(xterm256_rgb(17), (Rgb{0, 0, 95}));
    EXPECT_EQ(xterm256_rgb(130), (Rgb{175, 95, 0}));
    EXPECT_EQ(xterm256_rgb(231), (Rgb{255, 255, 255}));
    EXPECT_EQ(xterm256_rgb(232), (Rgb{8, 8, 8}));
    EXPECT_EQ(xterm256_rgb(255), (Rgb{238, 238, 238}));
    EXPECT_EQ(xterm256_rgb(4), vga_palette[1]);  // ANSI blue taken as VGA blue
}

TEST(Xterm256, NearestIsNeverAnAnsiIndexAndNoOtherEntryIsCloser) {
    // A fixed seed, so a failing colour turns up again on the next run.
    std::mt19937 random(2026);
    std::uniform_int_distribution<int> channel(0, 255);
    for (int i = 0; i < 2000; ++i) {
        const Rgb colour{static_cast<std::uint8_t>(channel(random)),
                         static_cast<std::uint8_t>(channel(random)),
                         static_cast<std::uint8_t>(channel(random))};
        const int nearest = nearest_xterm256(colour);
        // The first 16 entries are commonly changed by the user's colour scheme, so they are no
        // dependable match.
        ASSERT_GE(nearest, 16);
        const int distance = colour_distance(colour, xterm256_rgb(nearest));
        for (int index = 16; index < 256; ++index) {
            // Equal distances are allowed: which of two tied entries is returned is left open
            // here.
            ASSERT_LE(distance, colour_distance(colour, xterm256_rgb(index)))
                << "index " << index << " is closer than " << nearest;
        }
    }
}

TEST(ColourDepth, ChosenFromColortermThenTheDescription) {
    struct Case {
        const char* colorterm;
        int colours;
        bool direct;
        ColourDepth depth;
    };
    // Only the exact words truecolor and 24bit count; "yes" and "256color" change nothing. The
    // number of colours is then cut at 1 << 24, 256, 16 and 8, while fewer than 8, or -1, gives 16
    // and not 8.
    const Case cases[] = {
        {"truecolor", 256, false, ColourDepth::TrueColour},
        {"24bit", -1, false, ColourDepth::TrueColour},
        {"truecolor", 8, false, ColourDepth::TrueColour},
        {"", 256, true, ColourDepth::TrueColour},
        {"", 1 << 24, false, ColourDepth::TrueColour},
        {"", (1 << 24) - 1, false, ColourDepth::Colours256},
        {"", 256, false, ColourDepth::Colours256},
        {"yes", 256, false, ColourDepth::Colours256},
        {"", 255, false, ColourDepth::Colours16},
        {"", 16, false, ColourDepth::Colours16},
        {"", 15, false, ColourDepth::Colours8},
        {"", 8, false, ColourDepth::Colours8},
        {"", 7, false, ColourDepth::Colours16},
        {"", -1, false, ColourDepth::Colours16},
        {"256color", 8, false, ColourDepth::Colours8},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(colour_depth_from(c.colorterm, c.colours, c.direct), c.depth)
            << "COLORTERM=" << c.colorterm << " colors#" << c.colours << (c.direct ? " RGB" : "");
    }
}

}  // namespace
}  // namespace cpushow
