/*
 * Checks the tables glyph_table builds, which are indexed by code page 437 byte. For ASCII output,
 * a terminal's line-drawing string goes through alternate_characters_from, and the pairs found
 * there decide which codes use the alternate set and which fall back to a plain character. The
 * second test covers the coverage and canonical fields, which tell how much of a cell a glyph
 * fills and which glyphs look the same.
 */
#include "terminal/output/glyph_table.hpp"

#include <gtest/gtest.h>

#include "display/cp437.hpp"

namespace cpushow {
namespace {

// Pairs as in terminfo's acsc: the first character names a VT100 glyph, the second is the byte
// that draws it in the alternate set.
constexpr std::string_view xterm_line_drawing =
    "``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";
// Holds the pair 00, the solid block, which the string above lacks; code 0xDB depends on it.
constexpr std::string_view console_line_drawing =
    "++,,--..00``aaffgghhiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";

TEST(GlyphTable, AsciiUsesTheLineDrawingSetWhereTheTerminalHasIt) {
    struct Case {
        std::uint8_t code;
        std::string_view line_drawing;
        char byte;
        bool alternate;
    };
    const Case cases[] = {
        {0xC4, xterm_line_drawing, 'q', true},     // ─
        {0xCD, xterm_line_drawing, 'q', true},     // ═ as a single line
        {0xC9, xterm_line_drawing, 'l', true},     // ╔
        {0xDB, xterm_line_drawing, '#', false},    // █: xterm's set has no block
        {0xDB, console_line_drawing, '0', true},   // the console's has
        {0xDC, console_line_drawing, '#', false},  // ▄: no set has half blocks
        {0xC4, "", '-', false},                    // no set at all: the stand-in
        {'A', xterm_line_drawing, 'A', false},
    };
    for (const auto& c : cases) {
        const GlyphTable table =
            glyph_table(GlyphSet::Ascii, alternate_characters_from(c.line_drawing));
        const TerminalGlyph& glyph = table[c.code];
        EXPECT_EQ(glyph.view(), std::string(1, c.byte)) << int(c.code);
        // The byte alone is ambiguous: 'q' is a horizontal line in the alternate set and a letter
        // outside it.
        EXPECT_EQ(glyph.alternate, c.alternate) << int(c.code);
    }
}

TEST(GlyphTable, CoverageAndSharedLooks) {
    const GlyphTable utf8 = glyph_table(GlyphSet::Utf8, {});
    EXPECT_EQ(utf8[32].coverage, Coverage::Blank);
    EXPECT_EQ(utf8[0].coverage, Coverage::Blank);
    EXPECT_EQ(utf8[255].coverage, Coverage::Blank);
    EXPECT_EQ(utf8[219].coverage, Coverage::Full);
    EXPECT_EQ(utf8[220].coverage, Coverage::Partial);
    EXPECT_EQ(utf8[255].canonical, utf8[32].canonical);  // all blanks look alike
    EXPECT_EQ(utf8[219].view(), cp437::utf8_glyph(219));

    const GlyphTable ascii = glyph_table(GlyphSet::Ascii, {});
    EXPECT_EQ(ascii[219].coverage, Coverage::Partial);  // '#' leaves its background showing
    // Without an alternate set code 219 falls back to '#', so it must count as the same look as a
    // real '#'.
    EXPECT_EQ(ascii[219].canonical, ascii['#'].canonical);
    const GlyphTable console =
        glyph_table(GlyphSet::Ascii, alternate_characters_from(console_line_drawing));
    EXPECT_EQ(console[219].coverage, Coverage::Full);
    EXPECT_NE(console['0'].canonical, console[219].canonical);  // same byte, other set
}

}  // namespace
}  // namespace cpushow
