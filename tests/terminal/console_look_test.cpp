#include "terminal/look/console_look.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "display/cp437.hpp"
#include "terminal/look/console_colours.hpp"
#include "terminal/look/console_font.hpp"
#include "terminal_console_fake.hpp"

namespace cpushow {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A font whose every glyph differs from every other's, and from the console's.
Font8x16 numbered_font() {
    Font8x16 font;
    for (std::size_t code = 0; code < font.glyphs.size(); ++code) {
        for (std::size_t row = 0; row < 16; ++row) {
            font.glyphs[code][row] = static_cast<std::uint8_t>(code ^ (row * 17));
        }
    }
    return font;
}

ConsoleLook look_at(FakeConsoleState& console, const Font8x16* font, std::string no_font = {}) {
    return ConsoleLook(std::make_unique<FakeConsole>(console), font, std::move(no_font));
}

std::vector<console_font::UnicodePair> cp437_map() {
    return {console_font::cp437_pairs.begin(), console_font::cp437_pairs.end()};
}

TEST(ConsoleLook, TakesTheVgaFontAndColoursAndGivesBackExactlyWhatItFound) {
    FakeConsoleState console = FakeConsoleState::with_a_users_font();
    const FakeConsoleState found = console;
    const Font8x16 font = numbered_font();
    ConsoleLook look = look_at(console, &font);

    EXPECT_EQ(look.take(), console_colours::vga_palette.view());
    // Read first, every part, before anything is loaded.
    EXPECT_THAT(console.calls, ElementsAre("read_font", "read_unicode_map", "load_font",
                                           "load_unicode_map", "read_colour_map"));
    EXPECT_EQ(console.shape, console_font::vga_shape);
    EXPECT_TRUE(
        std::equal(console.rows.begin(), console.rows.end(), console_font::vga_rows(font).begin()));
    EXPECT_EQ(console.pairs, cp437_map());

    console.calls.clear();
    EXPECT_EQ(look.give_back(), console_colours::PaletteSequence(found.colours).view());
    // The colour map read again only to learn that the console is still there.
    EXPECT_THAT(console.calls, ElementsAre("load_font", "load_unicode_map", "read_colour_map"));
    EXPECT_EQ(console.shape, found.shape);
    EXPECT_EQ(console.rows, found.rows);
    EXPECT_EQ(console.pairs, found.pairs);
    EXPECT_EQ(look.note(), std::nullopt);

    // Given back once a take: a second give-back (a crash on the way out)
    // neither loads nor writes anything.
    console.calls.clear();
    EXPECT_EQ(look.give_back(), "");
    EXPECT_THAT(console.calls, ::testing::IsEmpty());
}

// Stopped and continued: what the user loaded while the show was stopped is
// what the end gives back.
TEST(ConsoleLook, TakenAgainItSavesAgain) {
    FakeConsoleState console = FakeConsoleState::with_a_users_font();
    const Font8x16 font = numbered_font();
    ConsoleLook look = look_at(console, &font);
    static_cast<void>(look.take());
    static_cast<void>(look.give_back());

    console.shape = {8, 14, 256};
    std::fill(console.rows.begin(), console.rows.end(), 0x5A);
    console.rows.resize(256 * console_font::row_pitch);
    console.pairs = {{'A', 1}, {'B', 2}};
    console.colours[0] = 0x12;
    const FakeConsoleState changed = console;

    static_cast<void>(look.take());
    EXPECT_EQ(console.pairs, cp437_map());
    EXPECT_EQ(look.give_back(), console_colours::PaletteSequence(changed.colours).view());
    EXPECT_EQ(console.shape, changed.shape);
    EXPECT_EQ(console.rows, changed.rows);
    EXPECT_EQ(console.pairs, changed.pairs);
}

struct RefusalCase {
    const char* name;
    const char* failing;  // the call that fails
    int error;
    std::vector<std::string> calls;  // what take() asks of the console
    const char* note;
};

void PrintTo(const RefusalCase& value, std::ostream* out) { *out << value.name; }

const RefusalCase refusal_cases[] = {
    // A console in graphics mode, or one without fonts (dummycon): nothing
    // is loaded that could not be put back.
    {"FontUnreadable",
     "read_font",
     EINVAL,
     {"read_font", "read_colour_map"},
     "the console kept its font: its font unreadable (Invalid argument)"},
    {"MapUnreadable",
     "read_unicode_map",
     ENOMEM,
     {"read_font", "read_unicode_map", "read_colour_map"},
     "the console kept its font: its map unreadable (Cannot allocate memory)"},
    // Not the user's console (no controlling terminal, no privilege).
    {"FontRefused",
     "load_font",
     EPERM,
     {"read_font", "read_unicode_map", "load_font", "read_colour_map"},
     "the console kept its font: VGA font refused (Operation not permitted)"},
    // The font went in but its map did not: the console's font goes back at once.
    {"MapRefused",
     "load_unicode_map",
     EINVAL,
     {"read_font", "read_unicode_map", "load_font", "load_unicode_map", "load_font",
      "load_unicode_map", "read_colour_map"},
     "the console kept its font: VGA map refused (Invalid argument)"},
};

class ConsoleRefusal : public ::testing::TestWithParam<RefusalCase> {};

// A font the console cannot take leaves it its own, with the VGA's colours
// all the same, and says why; the next take (after a stop) does not ask again.
TEST_P(ConsoleRefusal, LeavesTheConsolesFontAndSaysWhy) {
    const RefusalCase& c = GetParam();
    FakeConsoleState console = FakeConsoleState::with_a_users_font();
    const FakeConsoleState found = console;
    console.failing[c.failing] = c.error;
    const Font8x16 font = numbered_font();
    ConsoleLook look = look_at(console, &font);

    EXPECT_EQ(look.take(), console_colours::vga_palette.view());
    EXPECT_EQ(console.calls, c.calls);
    EXPECT_EQ(console.shape, found.shape);
    EXPECT_EQ(console.rows, found.rows);
    EXPECT_EQ(console.pairs, found.pairs);
    ASSERT_TRUE(look.note().has_value());
    EXPECT_THAT(*look.note(), HasSubstr(c.note));
    EXPECT_LE(std::string_view("cpushow: ").size() + look.note()->size(), 80U)
        << "the note fits a terminal's line";

    console.calls.clear();
    EXPECT_EQ(look.give_back(), console_colours::PaletteSequence(found.colours).view());
    EXPECT_THAT(console.calls, ElementsAre("read_colour_map"));
    console.calls.clear();
    static_cast<void>(look.take());
    EXPECT_THAT(console.calls, ElementsAre("read_colour_map"));
    static_cast<void>(look.give_back());
}

INSTANTIATE_TEST_SUITE_P(Cases, ConsoleRefusal, ::testing::ValuesIn(refusal_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// No font to load (console-data missing): the colours only, and the reason.
TEST(ConsoleLook, WithoutAFontTakesOnlyTheColours) {
    FakeConsoleState console = FakeConsoleState::with_a_users_font();
    ConsoleLook look = look_at(console, nullptr, "no VGA font (install console-data)");
    EXPECT_EQ(look.take(), console_colours::vga_palette.view());
    EXPECT_THAT(console.calls, ElementsAre("read_colour_map"));
    EXPECT_EQ(look.note(), "the console kept its font: no VGA font (install console-data)");
}

// A console whose colour map cannot be read is reset to its default map.
TEST(ConsoleLook, UnreadableColoursGoBackByTheConsolesReset) {
    FakeConsoleState console = FakeConsoleState::with_a_users_font();
    console.failing["read_colour_map"] = EINVAL;
    const Font8x16 font = numbered_font();
    ConsoleLook look = look_at(console, &font);
    static_cast<void>(look.take());
    EXPECT_EQ(look.give_back(), "\x1b]R");
    EXPECT_EQ(look.note(), std::nullopt);
}

// A console that hung up is opened again by name to put its font back, and
// its colours go there, as the hung-up descriptor takes nothing; one that
// cannot be opened again is said to have kept the VGA's.
TEST(ConsoleLook, AHungUpConsoleIsOpenedAgainForItsFontAndColours) {
    for (const bool reopens : {true, false}) {
        SCOPED_TRACE(reopens ? "reopened" : "not reopened");
        FakeConsoleState console = FakeConsoleState::with_a_users_font();
        const FakeConsoleState found = console;
        const Font8x16 font = numbered_font();
        ConsoleLook look = look_at(console, &font);
        static_cast<void>(look.take());
        console.hung_up = true;
        console.reopens = reopens;
        console.calls.clear();
        const std::string_view colours = look.give_back();
        if (reopens) {
            EXPECT_THAT(console.calls, ElementsAre("load_font", "reopen", "load_font",
                                                   "load_unicode_map", "write_reopened"));
            EXPECT_EQ(console.rows, found.rows);
            EXPECT_EQ(console.pairs, found.pairs);
            EXPECT_EQ(console.written, console_colours::PaletteSequence(found.colours).view());
            EXPECT_EQ(colours, "");
            EXPECT_EQ(look.note(), std::nullopt);
        } else {
            EXPECT_THAT(console.calls,
                        ElementsAre("load_font", "reopen", "read_colour_map", "reopen"));
            EXPECT_EQ(colours, console_colours::PaletteSequence(found.colours).view());
            EXPECT_EQ(look.note(),
                      "the console's font not put back (Input/output error): setfont loads one");
        }
    }
}

// With the console's own font kept, a hang-up is found by the colour map's
// read, and the colours go to the console opened again.
TEST(ConsoleLook, AHungUpConsoleGetsItsColoursBackWithoutAFontLoaded) {
    FakeConsoleState console = FakeConsoleState::with_a_users_font();
    ConsoleLook look = look_at(console, nullptr, "no font");
    static_cast<void>(look.take());
    console.hung_up = true;
    console.calls.clear();
    EXPECT_EQ(look.give_back(), "");
    EXPECT_THAT(console.calls, ElementsAre("read_colour_map", "reopen", "write_reopened"));
    EXPECT_EQ(console.written, console_colours::PaletteSequence(console.colours).view());
}

TEST(ConsoleColours, TheVgaPaletteIsSixteenSequencesInAnsiOrder) {
    // ANSI order: black, red, green, brown, blue, magenta, cyan, light grey,
    // then the bright eight, as the VGA shows them.
    const char* const colours[16] = {"000000", "aa0000", "00aa00", "aa5500", "0000aa", "aa00aa",
                                     "00aaaa", "aaaaaa", "555555", "ff5555", "55ff55", "ffff55",
                                     "5555ff", "ff55ff", "55ffff", "ffffff"};
    std::string expected;
    for (int n = 0; n < 16; ++n) {
        expected += "\x1b]P";
        expected += "0123456789abcdef"[n];
        expected += colours[n];
    }
    EXPECT_EQ(console_colours::vga_palette.view(), expected);
}

TEST(ConsoleFont, TheUnicodeMapDrawsEveryCodesCharacterByItsGlyph) {
    std::set<std::uint16_t> glyphs;
    std::set<std::uint16_t> characters;
    for (const console_font::UnicodePair& pair : console_font::cp437_pairs) {
        EXPECT_TRUE(glyphs.insert(pair.glyph).second) << "glyph " << pair.glyph << " twice";
        EXPECT_TRUE(characters.insert(pair.unicode).second) << "U+" << std::hex << pair.unicode;
        if (pair.glyph != 255) {
            EXPECT_EQ(pair.unicode, static_cast<std::uint16_t>(cp437::unicode[pair.glyph]))
                << "code " << pair.glyph;
        }
    }
    EXPECT_EQ(glyphs.size(), 255U);
    EXPECT_EQ(glyphs.count(0), 0U) << "code 0 is blank, as the space is";
    const auto glyph_of = [](char32_t character) {
        const auto* pair = std::find_if(
            console_font::cp437_pairs.begin(), console_font::cp437_pairs.end(),
            [character](const console_font::UnicodePair& p) { return p.unicode == character; });
        return pair == console_font::cp437_pairs.end() ? -1 : pair->glyph;
    };
    EXPECT_EQ(glyph_of(U' '), 32);
    EXPECT_EQ(glyph_of(U'\u00A0'), 255);
    EXPECT_EQ(glyph_of(U'█'), 0xDB);
    EXPECT_EQ(glyph_of(U'⌠'), 0xF4);
    EXPECT_EQ(glyph_of(U'☼'), 0x0F);
    EXPECT_EQ(glyph_of(U'⌂'), 0x7F);
}

TEST(ConsoleFont, GlyphsGoInAtThePitchOfThirtyTwoRows) {
    const Font8x16 font = numbered_font();
    const console_font::VgaRows rows = console_font::vga_rows(font);
    for (const std::size_t code : {0U, 1U, 65U, 219U, 255U}) {
        for (std::size_t row = 0; row < console_font::row_pitch; ++row) {
            const std::uint8_t wanted = row < 16 ? font.glyphs[code][row] : 0;
            EXPECT_EQ(rows[code * console_font::row_pitch + row], wanted)
                << "code " << code << " row " << row;
        }
    }
}

}  // namespace
}  // namespace cpushow
