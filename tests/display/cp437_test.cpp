#include "display/cp437.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "support/vterm_screen.hpp"

namespace cpushow {
namespace {

using testing::decode_single_utf8;

TEST(Cp437Glyphs, EveryCodeIsOneValidUtf8CharacterOfItsGlyph) {
    // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would not
    // end.
    for (int code = 0; code < 256; ++code) {
        const auto glyph = cp437::utf8_glyph(static_cast<std::uint8_t>(code));
        EXPECT_EQ(decode_single_utf8(glyph), cp437::unicode[static_cast<std::size_t>(code)])
            << "code " << code;
    }
}

TEST(Cp437Glyphs, NoCodeIsShownAsAControlCharacter) {
    for (int code = 0; code < 256; ++code) {
        const char32_t glyph = cp437::unicode[static_cast<std::size_t>(code)];
        EXPECT_GE(glyph, U' ') << "code " << code;
        // 0x7F to 0x9F holds delete and the upper control characters, which the comparison with
        // the blank lets through.
        EXPECT_FALSE(glyph >= 0x7F && glyph <= 0x9F) << "code " << code;
    }
}

TEST(Cp437Glyphs, OnlyTheThreeBlankCodesShareAGlyph) {
    std::set<char32_t> seen;
    for (int code = 0; code < 256; ++code) {
        // The blanks are checked here and kept out of the set, where the second of them would
        // count as a repeat.
        if (code == 0 || code == 32 || code == 255) {
            EXPECT_EQ(cp437::unicode[static_cast<std::size_t>(code)], U' ') << "code " << code;
            continue;
        }
        // insert gives false in second when the character is already there, so a failure names the
        // later of the two codes.
        EXPECT_TRUE(seen.insert(cp437::unicode[static_cast<std::size_t>(code)]).second)
            << "code " << code << " repeats a glyph";
    }
}

// Joins the glyphs of first to last, both included, so that a whole row can be compared with one
// literal.
std::string glyphs(int first, int last) {
    std::string text;
    for (int code = first; code <= last; ++code) {
        text += cp437::utf8_glyph(static_cast<std::uint8_t>(code));
    }
    return text;
}

TEST(Cp437Glyphs, ControlCodesAndDeleteShowTheirPictures) {
    EXPECT_EQ(glyphs(1, 31), "☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼");
    EXPECT_EQ(glyphs(127, 127), "⌂");
}

TEST(Cp437Glyphs, PrintableAsciiIsItself) {
    for (int code = 32; code < 127; ++code) {
        EXPECT_EQ(cp437::unicode[static_cast<std::size_t>(code)], static_cast<char32_t>(code));
    }
}

TEST(Cp437Glyphs, UpperHalfRowsAreTheStandardSet) {
    EXPECT_EQ(glyphs(0x80, 0x8F), "ÇüéâäàåçêëèïîìÄÅ");
    EXPECT_EQ(glyphs(0x90, 0x9F), "ÉæÆôöòûùÿÖÜ¢£¥₧ƒ");
    EXPECT_EQ(glyphs(0xA0, 0xAF), "áíóúñÑªº¿⌐¬½¼¡«»");
    EXPECT_EQ(glyphs(0xB0, 0xBF), "░▒▓│┤╡╢╖╕╣║╗╝╜╛┐");
    EXPECT_EQ(glyphs(0xC0, 0xCF), "└┴┬├─┼╞╟╚╔╩╦╠═╬╧");
    EXPECT_EQ(glyphs(0xD0, 0xDF), "╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀");
    EXPECT_EQ(glyphs(0xE0, 0xEF), "αßΓπΣσµτΦΘΩδ∞φε∩");
    EXPECT_EQ(glyphs(0xF0, 0xFE), "≡±≥≤⌠⌡÷≈°∙·√ⁿ²■");
}

TEST(Cp437Glyphs, TheBlankCodesAreAPlainSpace) {
    EXPECT_EQ(cp437::utf8_glyph(0), " ");
    EXPECT_EQ(cp437::utf8_glyph(32), " ");
    EXPECT_EQ(cp437::utf8_glyph(255), " ");
}

TEST(Cp437Ascii, EveryStandInIsOnePrintableAsciiByte) {
    for (int code = 0; code < 256; ++code) {
        const char stand_in = cp437::ascii_glyph(static_cast<std::uint8_t>(code));
        // A byte above 127 fails one of these two checks whether char is signed or not.
        EXPECT_GE(stand_in, ' ') << "code " << code;
        EXPECT_LE(stand_in, '~') << "code " << code;
    }
}

TEST(Cp437Ascii, PrintableAsciiStandsForItself) {
    for (int code = 32; code < 127; ++code) {
        EXPECT_EQ(cp437::ascii_glyph(static_cast<std::uint8_t>(code)), static_cast<char>(code));
    }
}

TEST(Cp437Ascii, StandInsKeepTheShape) {
    struct Case {
        int code;
        char stand_in;
    };
    // The verticals 179 and 186 share '|', while the horizontals stay apart, '-' for 196 and '='
    // for 205. Accented letters keep their base letter: 130, é, gives 'e'.
    const Case cases[] = {
        {0, ' '},   {255, ' '}, {196, '-'}, {179, '|'}, {205, '='}, {186, '|'}, {218, '+'},
        {191, '+'}, {192, '+'}, {217, '+'}, {201, '+'}, {187, '+'}, {200, '+'}, {188, '+'},
        {197, '+'}, {206, '+'}, {219, '#'}, {220, '#'}, {221, '#'}, {222, '#'}, {223, '#'},
        {178, '#'}, {176, ':'}, {177, ':'}, {254, '#'}, {128, 'C'}, {130, 'e'}, {133, 'a'},
        {142, 'A'}, {144, 'E'}, {148, 'o'}, {154, 'U'}, {164, 'n'}, {165, 'N'}, {16, '>'},
        {17, '<'},  {24, '^'},  {25, 'v'},  {26, '>'},  {27, '<'},  {244, '('}, {245, ')'},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cp437::ascii_glyph(static_cast<std::uint8_t>(c.code)), c.stand_in)
            << "code " << c.code;
    }
}

TEST(Cp437CodeOf, UpperHalfGlyphsReadBackAsTheirCodes) {
    for (int code = 0x80; code < 0x100; ++code) {
        // The table shows code 255 as a plain space, which reads back as 32, so the no-break space
        // is asked for instead.
        const char32_t glyph =
            code == 255 ? U'\u00A0' : cp437::unicode[static_cast<std::size_t>(code)];
        EXPECT_EQ(cp437::code_of(glyph), code) << "code " << code;
    }
}

TEST(Cp437CodeOf, AsciiIsItselfAndOtherCharactersHaveNoCode) {
    EXPECT_EQ(cp437::code_of(U'A'), 'A');
    EXPECT_EQ(cp437::code_of(U' '), ' ');
    EXPECT_EQ(cp437::code_of(U'☺'), std::nullopt);  // the picture of a control code
    EXPECT_EQ(cp437::code_of(U'⌂'), std::nullopt);
    EXPECT_EQ(cp437::code_of(U'€'), std::nullopt);
    // Being ASCII is not enough: code 10 shows a picture, so a newline has no code.
    EXPECT_EQ(cp437::code_of(U'\n'), std::nullopt);
}

}  // namespace
}  // namespace cpushow
