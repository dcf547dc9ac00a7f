// The renderer on the Linux console, read back by the console's own rules:
// bright colours only as bold foregrounds, no bright background, and bold
// applied after reverse video.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>
#include <string>

#include "support/linux_console_screen.hpp"
#include "terminal/common/terminal_modes.hpp"
#include "terminal/description/terminal_options.hpp"
#include "terminal/output/renderer.hpp"

namespace cpushow {
namespace {

using Cells = TextScreen::Cells;

std::size_t index_of_cell(int row, int column) {
    return static_cast<std::size_t>(row * screen_columns + column);
}

// The profile the host draws the console with, from the console's own description.
TerminalProfile console_profile(const char* term, TerminalSize size = {}) {
    TerminalEnvironment environment;
    environment.utf8 = false;  // the console is switched to UTF-8 whatever the locale
    const TerminalOptions options =
        terminal_options_for(term, read_terminal_description(term), environment);
    TerminalProfile profile{size, options.depth, GlyphSet::Utf8, options.capabilities, true};
    profile.capabilities.repeat = false;
    return profile;
}

// Every attribute that does not blink, with each kind of cell: full block,
// the half blocks, blank, a letter, a line.
Cells every_kind_of_cell() {
    constexpr std::uint8_t codes[] = {219, 220, 223, 32, 'A', 0xB3, 0xDD};
    Cells cells{};
    std::size_t at = 0;
    for (const std::uint8_t code : codes) {
        for (int attribute = 0; attribute < 128; ++attribute) {
            cells[at++ % cells.size()] = {code, static_cast<Attribute>(attribute)};
        }
    }
    return cells;
}

struct ConsoleCase {
    const char* term;
    TerminalSize size;
    int border;
};

void PrintTo(const ConsoleCase& c, std::ostream* out) {
    *out << c.term << " " << c.size.columns << "x" << c.size.rows << " border " << c.border;
}

class ConsoleRules : public ::testing::TestWithParam<ConsoleCase> {};

// Each cell's colours are the VGA's, frame after frame, and nothing is sent
// that the console would show otherwise.
TEST_P(ConsoleRules, EveryKindOfCellLooksAsOnTheVga) {
    const ConsoleCase& c = GetParam();
    const TerminalProfile profile = console_profile(c.term, c.size);
    testing::LinuxConsoleScreen console(c.size.rows, c.size.columns);
    console.feed(terminal_modes::enter);
    Renderer renderer;
    Cells cells = every_kind_of_cell();
    console.feed(renderer.frame(cells, c.border, profile));
    EXPECT_EQ(testing::vga_difference(console, cells, c.border, c.size.rows, c.size.columns), "");
    std::mt19937 random(25);
    std::uniform_int_distribution<int> place(0, static_cast<int>(cells.size()) - 1);
    std::uniform_int_distribution<int> attribute(0, 127);
    for (int frame = 0; frame < 20; ++frame) {
        for (int change = 0; change < 200; ++change) {
            cells[static_cast<std::size_t>(place(random))] =
                cells[static_cast<std::size_t>(place(random))];
            cells[static_cast<std::size_t>(place(random))].attribute =
                static_cast<Attribute>(attribute(random));
        }
        console.feed(renderer.frame(cells, c.border, profile));
        ASSERT_EQ(testing::vga_difference(console, cells, c.border, c.size.rows, c.size.columns),
                  "")
            << "frame " << frame;
    }
    EXPECT_EQ(console.faults(), std::vector<std::string>{});
}

const ConsoleCase console_cases[] = {
    {"linux", {25, 80}, 0},
    {"linux-16color", {25, 80}, 0},
    // vgacon's 80x25 and fbcon's 128x48 (1024x768 in 8x16 cells), in a
    // dark border and in bright ones.
    {"linux", {48, 128}, 3},
    {"linux", {48, 128}, 0x3F},
    {"linux-16color", {30, 100}, 0x3C},
};

INSTANTIATE_TEST_SUITE_P(Consoles, ConsoleRules, ::testing::ValuesIn(console_cases),
                         [](const auto& info) {
                             std::string name = info.param.term;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name + "_" + std::to_string(info.param.size.columns) + "x" +
                                    std::to_string(info.param.size.rows) + "_border" +
                                    std::to_string(info.param.border);
                         });

// For each kind of cell, what the renderer sends (the glyph and its pen) and
// what the console shows of it. Colours are ANSI numbers: 1 red, 3 brown,
// 4 blue, 6 cyan, 7 light grey; shown foregrounds 8-15 are the bright ones.
TEST(ConsoleRules, EachKindOfCellIsSentAsTheConsoleShowsIt) {
    struct Case {
        const char* name;
        std::uint8_t code;
        std::uint8_t attribute;
        char32_t glyph_sent;
        bool bold;
        int shown_foreground;  // where the glyph shows it
        int shown_background;  // where anything of the background shows
    };
    const Case cases[] = {
        // A bright block: the block glyph in bold, whatever lies behind it.
        {"white block on red", 219, 0x4F, U'█', true, 15, -1},
        {"light red block on black", 219, 0x0C, U'█', true, 9, -1},
        {"yellow block on blue", 219, 0x1E, U'█', true, 11, -1},
        // A dark block: a blank on its colour.
        {"red block on blue", 219, 0x14, U' ', false, -1, 1},
        {"light grey block on black", 219, 0x07, U' ', false, -1, 7},
        // Half blocks, letters and lines: bold for a bright foreground only.
        {"light red lower half on blue", 220, 0x1C, U'▄', true, 9, 4},
        {"cyan upper half on black", 223, 0x03, U'▀', false, 6, 0},
        {"yellow letter on brown", 'A', 0x6E, U'A', true, 11, 3},
        {"white line on cyan", 0xB3, 0x3F, U'│', true, 15, 6},
        {"light grey letter on black", 'A', 0x07, U'A', false, 7, 0},
        // A blank shows its background alone, and a glyph in its own
        // background colour is one.
        {"blank in white on green", 32, 0x2F, U' ', false, -1, 2},
        {"red letter on red", 'A', 0x44, U' ', false, -1, 1},
    };
    const TerminalProfile profile = console_profile("linux");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Cells cells{};
        cells.fill({32, 0x07});
        Renderer renderer;
        testing::LinuxConsoleScreen console(25, 80);
        console.feed(renderer.frame(cells, 0, profile));
        cells[index_of_cell(12, 40)] = {c.code, static_cast<Attribute>(c.attribute)};
        console.feed(renderer.frame(cells, 0, profile));
        const testing::LinuxConsoleScreen::Cell& got = console.cell(12, 40);
        EXPECT_EQ(got.glyph, c.glyph_sent);
        EXPECT_EQ(got.pen.bold, c.bold);
        EXPECT_FALSE(got.pen.reverse);
        if (c.shown_foreground >= 0) {
            EXPECT_EQ(got.shown_foreground, c.shown_foreground);
        }
        if (c.shown_background >= 0) {
            EXPECT_EQ(got.shown_background, c.shown_background);
        }
        EXPECT_EQ(console.faults(), std::vector<std::string>{});
    }
}

// What the console does with what it was given, as the show found it: bold
// brightens after the swap (light red on grey for CSI 1;37;41;7m), 97 is bold
// until 22, and 107 is a light grey background. The model the tests above
// read the renderer by, held to those facts.
TEST(ConsoleRules, TheConsoleBrightensAfterReverseVideoAndHasNoBrightBackground) {
    struct Case {
        const char* bytes;
        int shown_foreground;
        int shown_background;
    };
    const Case cases[] = {
        {"\x1b[1;37;41;7mA", 9, 7}, {"\x1b[97mA\x1b[31mB", 9, 0}, {"\x1b[97mA\x1b[22;31mB", 1, 0},
        {"\x1b[107mB", 7, 7},       {"\x1b[1;37;44mB", 15, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes + 1);
        testing::LinuxConsoleScreen console(2, 4);
        console.feed(c.bytes);
        const auto& got = console.cell(0, console.cursor_column() - 1);
        EXPECT_EQ(got.shown_foreground, c.shown_foreground);
        EXPECT_EQ(got.shown_background, c.shown_background);
    }
}

// With ASCII glyphs on a console in UTF-8 mode, line drawing works only in
// G1 by SO and SI, as the console's description says (enacs, smacs, rmacs):
// the lines are drawn, never through G0's ESC ( 0, and the frame ends in G0.
TEST(ConsoleRules, LinesInAsciiGoThroughTheDescriptionsLineDrawingSet) {
    TerminalProfile profile = console_profile("linux");
    profile.glyphs = GlyphSet::Ascii;
    EXPECT_EQ(profile.capabilities.alternates_ready, "\x1b)0");
    EXPECT_EQ(profile.capabilities.alternates_on, "\x0e");
    EXPECT_EQ(profile.capabilities.alternates_off, "\x0f");
    Cells cells{};
    cells.fill({32, 0x07});
    const std::string_view line = "\xDA\xC4\xC4\xBF a \xB3 b \xC0\xD9";
    for (std::size_t i = 0; i < line.size(); ++i) {
        cells[index_of_cell(3, 10 + static_cast<int>(i))] = {static_cast<std::uint8_t>(line[i]),
                                                             0x1F};
    }
    Renderer renderer;
    testing::LinuxConsoleScreen console(25, 80);
    const std::string frame = renderer.frame(cells, 0, profile);
    console.feed(frame);
    EXPECT_EQ(frame.find("\x1b(0"), std::string::npos);
    std::u32string shown;
    for (std::size_t i = 0; i < line.size(); ++i) {
        shown += console.cell(3, 10 + static_cast<int>(i)).glyph;
    }
    EXPECT_EQ(shown, U"┌──┐ a │ b └┘");
    EXPECT_EQ(frame.rfind('\x0f') > frame.rfind('\x0e'), true);
    EXPECT_EQ(console.faults(), std::vector<std::string>{});
}

}  // namespace
}  // namespace cpushow
