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
    const auto looks = attribute_looks(ColourDepth::Monochrome, xterm_default_palette);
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
    EXPECT_EQ(border_pen(4, ColourDepth::Monochrome, xterm_default_palette), Pen{});
}

TEST(SixteenColourLooks, EachColourTakesWhatThePaletteShowsNearest) {
    const auto looks = attribute_looks(ColourDepth::Colours16, xterm_default_palette);
    // Light grey on black: xterm's dark grey is nearer than its light grey.
    EXPECT_EQ(looks[0x07].pen.foreground, TerminalColour::indexed(8));
    // Yellow on light grey, as the report shows it.
    EXPECT_EQ(looks[0x7E].pen.foreground, TerminalColour::indexed(11));
    EXPECT_EQ(looks[0x7E].pen.background, TerminalColour::indexed(8));
    // With the VGA's own colours, every colour is its ANSI namesake.
    const auto vga = attribute_looks(ColourDepth::Colours16, vga_ansi_palette);
    for (int colour = 0; colour < 16; ++colour) {
        EXPECT_EQ(vga[static_cast<std::size_t>(colour)].pen.foreground,
                  TerminalColour::indexed(ansi_of_vga(colour)));
    }
}

TEST(SixteenColourLooks, TextNeverFallsOnItsOwnBackground) {
    for (const AnsiPalette& palette : {xterm_default_palette, vga_ansi_palette}) {
        const auto looks = attribute_looks(ColourDepth::Colours16, palette);
        for (int attribute = 0; attribute < 256; ++attribute) {
            const auto a = static_cast<Attribute>(attribute);
            const AttributeLook& look = looks[a];
            EXPECT_EQ(look.hidden, foreground_of(a) == background_of(a)) << attribute;
            if (!look.hidden) {
                EXPECT_NE(look.pen.foreground, look.pen.background) << attribute;
            }
        }
    }
    // Dark grey on light grey: both nearest xterm's dark grey, so the text
    // takes its next nearest.
    const auto looks = attribute_looks(ColourDepth::Colours16, xterm_default_palette);
    EXPECT_EQ(looks[0x78].pen.background, TerminalColour::indexed(8));
    EXPECT_NE(looks[0x78].pen.foreground, TerminalColour::indexed(8));
}

TEST(Contrast, RatiosAsReadabilityGuidelinesMeasureThem) {
    EXPECT_NEAR(contrast_ratio({0, 0, 0}, {255, 255, 255}), 21.0, 1e-9);
    EXPECT_NEAR(contrast_ratio({255, 255, 0}, {229, 229, 229}), 1.2, 0.05);
    EXPECT_NEAR(contrast_ratio({255, 255, 85}, {170, 170, 170}), 2.2, 0.05);
    EXPECT_NEAR(contrast_ratio({255, 255, 0}, {127, 127, 127}), 3.7, 0.05);
    EXPECT_DOUBLE_EQ(contrast_ratio({10, 20, 30}, {40, 50, 60}),
                     contrast_ratio({40, 50, 60}, {10, 20, 30}));
}

}  // namespace
}  // namespace cpushow
