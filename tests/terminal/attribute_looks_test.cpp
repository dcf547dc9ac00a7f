#include "terminal/output/attribute_looks.hpp"

#include <gtest/gtest.h>

namespace cpushow {
namespace {

TEST(MonochromeLooks, AttributesShowAsAMonochromeDisplayShowsThem) {
    struct Case {
        Attribute attribute;
        bool hidden;
        bool bold;
        bool reverse;
        bool blink;
    };
    const Case cases[] = {
        {0x07, false, false, false, false},  // normal
        {0x0F, false, true, false, false},   // bright
        {0x1F, false, true, false, false},   // a colour background shows as normal
        {0x7E, false, true, false, false},   // yellow on light grey: bright, not reversed
        {0x70, false, false, true, false},   // black on light grey: reverse video
        {0x78, false, false, true, false},   // dark grey on light grey: reverse too
        {0xF0, false, false, true, true},    // reverse, blinking
        {0x00, true, false, false, false},   // black on black: not shown
        {0x08, true, false, false, false},  {0x87, false, false, false, true},  // normal, blinking
    };
    const auto looks = attribute_looks(ColourDepth::Monochrome);
    for (const auto& c : cases) {
        const AttributeLook& look = looks[c.attribute];
        SCOPED_TRACE(static_cast<int>(c.attribute));
        EXPECT_EQ(look.hidden, c.hidden);
        EXPECT_EQ(look.pen.bold, c.bold);
        EXPECT_EQ(look.pen.reverse, c.reverse);
        if (!c.hidden) {
            EXPECT_EQ(look.pen.blink, c.blink);
        }
        EXPECT_EQ(look.pen.foreground, TerminalColour{});
        EXPECT_EQ(look.pen.background, TerminalColour{});
    }
    EXPECT_EQ(border_pen(4, ColourDepth::Monochrome), Pen{});
}

// The ANSI colour of each VGA colour's name, worked out by hand: black, blue,
// green, cyan, red, magenta, brown as yellow, light grey as white, then the
// bright eight.
constexpr int named_ansi[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

// Whatever the terminal's palette makes of them: light grey is white (7),
// not the bright black that xterm's default palette shows nearer.
TEST(NamedColourLooks, EachVgaColourIsTheTerminalColourOfItsName) {
    const auto sixteen = attribute_looks(ColourDepth::Colours16);
    const auto eight = attribute_looks(ColourDepth::Colours8);
    for (int foreground = 0; foreground < 16; ++foreground) {
        for (int background = 0; background < 8; ++background) {
            SCOPED_TRACE(::testing::Message() << foreground << " on " << background);
            const auto attribute = static_cast<std::size_t>(background * 16 + foreground);
            const Pen& pen16 = sixteen[attribute].pen;
            EXPECT_EQ(pen16.foreground, TerminalColour::indexed(named_ansi[foreground]));
            EXPECT_EQ(pen16.background, TerminalColour::indexed(named_ansi[background]));
            EXPECT_FALSE(pen16.bold);
            // Eight colours: the bright ones as their dark namesakes in bold.
            const Pen& pen8 = eight[attribute].pen;
            EXPECT_EQ(pen8.foreground, TerminalColour::indexed(named_ansi[foreground & 7]));
            EXPECT_EQ(pen8.background, TerminalColour::indexed(named_ansi[background]));
            EXPECT_EQ(pen8.bold, foreground >= 8);
            EXPECT_EQ(sixteen[attribute].hidden, foreground == background);
            EXPECT_EQ(eight[attribute].hidden, foreground == background);
        }
    }
    // Blinking keeps its colours and adds the blink.
    EXPECT_TRUE(sixteen[0x8E].pen.blink);
    EXPECT_EQ(sixteen[0x8E].pen.foreground, TerminalColour::indexed(11));
}

// The border's 64 colours take the name of the VGA colour they are, or else
// of the nearest; with eight colours the dark one of that name, since the
// border is a background.
TEST(NamedColourLooks, BorderColoursTakeTheNearestName) {
    struct Case {
        int border;
        int sixteen;
        int eight;
    };
    const Case cases[] = {
        {0, 0, 0},    // black
        {2, 2, 2},    // green
        {4, 1, 1},    // red
        {20, 3, 3},   // brown, (170,85,0): yellow
        {14, 7, 7},   // (170,170,85): nearest light grey, white
        {62, 11, 3},  // (255,255,85): yellow, bright
        {57, 12, 4},  // (85,85,255): light blue
        {9, 4, 4},    // (0,0,255): nearer blue than light blue
        {63, 15, 7},  // white
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.border);
        const TerminalColour sixteen = TerminalColour::indexed(c.sixteen);
        const TerminalColour eight = TerminalColour::indexed(c.eight);
        EXPECT_EQ(border_pen(c.border, ColourDepth::Colours16), (Pen{sixteen, sixteen}));
        EXPECT_EQ(border_pen(c.border, ColourDepth::Colours8), (Pen{eight, eight}));
    }
}

}  // namespace
}  // namespace cpushow
