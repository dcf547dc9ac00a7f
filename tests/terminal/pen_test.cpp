/*
 * Checks the escape sequences that take a terminal from one pen to another, and which differences
 * between pens can be seen at all. Exact strings are compared for chosen pens; the last test feeds
 * 2000 random changes to a libvterm terminal and reads one cell back, so it holds whatever form
 * the sequences take. terminal_colour turns an RGB value into what a colour depth can show, while
 * looks_alike and drawing_pen go by a glyph's coverage. A pen of std::nullopt stands for a
 * terminal whose state is unknown.
 */
#include "terminal/output/pen.hpp"

#include <gtest/gtest.h>

#include <random>

#include "support/vterm_screen.hpp"

namespace cpushow {
namespace {

constexpr Rgb red{170, 0, 0};
constexpr Rgb blue{0, 0, 170};
constexpr Rgb grey{170, 170, 170};

Pen direct(Rgb foreground, Rgb background, bool blink = false) {
    return {TerminalColour::direct(foreground), TerminalColour::direct(background), blink};
}

TEST(PenChange, AnUnknownPenIsResetAndSetInOneSequence) {
    EXPECT_EQ(pen_change(std::nullopt, direct(grey, blue)),
              "\x1b[0;38;2;170;170;170;48;2;0;0;170m");
    EXPECT_EQ(pen_change(std::nullopt, direct(grey, blue, true)),
              "\x1b[0;38;2;170;170;170;48;2;0;0;170;5m");
}

TEST(PenChange, SamePenNeedsNothing) {
    EXPECT_EQ(pen_change(direct(grey, blue), direct(grey, blue)), "");
    EXPECT_EQ(pen_change(direct(grey, blue, true), direct(grey, blue, true)), "");
}

TEST(PenChange, OnlyWhatChangesIsSentWithoutAReset) {
    EXPECT_EQ(pen_change(direct(grey, blue), direct(red, blue)), "\x1b[38;2;170;0;0m");
    EXPECT_EQ(pen_change(direct(grey, blue), direct(grey, red)), "\x1b[48;2;170;0;0m");
    EXPECT_EQ(pen_change(direct(grey, blue), direct(grey, blue, true)), "\x1b[5m");
    EXPECT_EQ(pen_change(direct(grey, blue), direct(red, grey, true)),
              "\x1b[38;2;170;0;0;48;2;170;170;170;5m");
}

TEST(PenChange, TurningBlinkOffResetsAndSetsBothColoursAgain) {
    // SGR 0 clears the colours along with the blink, so grey and blue must follow it although
    // neither differs between the two pens.
    EXPECT_EQ(pen_change(direct(grey, blue, true), direct(grey, blue)),
              "\x1b[0;38;2;170;170;170;48;2;0;0;170m");
}

TEST(PenChange, IndexedColoursUseTheShortestSgrForm) {
    const auto indexed = [](int foreground, int background) {
        return Pen{TerminalColour::indexed(foreground), TerminalColour::indexed(background), false};
    };
    // Indices 0-7 are added to 30 or 40 and 8-15 to 82 or 92: 4 gives 34, 12 gives 94 and, as a
    // background, 9 gives 101. From 16 on the index itself follows 38;5 or 48;5.
    EXPECT_EQ(pen_change(std::nullopt, indexed(4, 1)), "\x1b[0;34;41m");
    EXPECT_EQ(pen_change(std::nullopt, indexed(12, 9)), "\x1b[0;94;101m");
    EXPECT_EQ(pen_change(std::nullopt, indexed(130, 248)), "\x1b[0;38;5;130;48;5;248m");
    EXPECT_EQ(pen_change(indexed(4, 1), indexed(15, 1)), "\x1b[97m");
}

TEST(TerminalColour, EachDepthTakesItsOwnForm) {
    EXPECT_EQ(terminal_colour(red, ColourDepth::TrueColour), TerminalColour::direct(red));
    // The 256-colour cube starts at 16 with steps of 36, 6 and 1. Red's 170 is nearest to level 3
    // (175), so the index is 16 + 3 * 36 = 124.
    EXPECT_EQ(terminal_colour(red, ColourDepth::Colours256), TerminalColour::indexed(124));
    EXPECT_EQ(terminal_colour(red, ColourDepth::Colours16), TerminalColour::indexed(1));
    // VGA numbers count blue as 1 and red as 4, ANSI the other way round: 14 is bright, red and
    // green, thus 8 + 1 + 2 = 11. With eight colours the bright 8 is dropped and 3 is left.
    EXPECT_EQ(terminal_colour(vga_palette[14], ColourDepth::Colours16),
              TerminalColour::indexed(11));
    // Light grey is white by name, though bright black may look nearer.
    EXPECT_EQ(terminal_colour(vga_palette[7], ColourDepth::Colours16), TerminalColour::indexed(7));
    EXPECT_EQ(terminal_colour(vga_palette[14], ColourDepth::Colours8), TerminalColour::indexed(3));
    EXPECT_EQ(terminal_colour(red, ColourDepth::Monochrome), TerminalColour{});
}

TEST(PenChange, BoldAndReverseTurnOnAloneAndOffWithAReset) {
    const Pen normal{};
    // The last three values are blink, bold and reverse. Default colours need no parameters after
    // a reset, which is why leaving reverse video is a bare 0.
    const Pen bright{{}, {}, false, true, false};
    const Pen reversed{{}, {}, false, false, true};
    EXPECT_EQ(pen_change(normal, bright), "\x1b[1m");
    EXPECT_EQ(pen_change(normal, reversed), "\x1b[7m");
    EXPECT_EQ(pen_change(bright, reversed), "\x1b[0;7m");
    EXPECT_EQ(pen_change(reversed, normal), "\x1b[0m");
    EXPECT_EQ(pen_change(std::nullopt, Pen{{}, {}, true, true, true}), "\x1b[0;1;5;7m");
}

TEST(VisibleColours, OnlyWhatAGlyphShowsOfItsPenMatters) {
    const Pen grey_on_blue = direct(grey, blue);
    const Pen red_on_blue = direct(red, blue);
    const Pen grey_on_red = direct(grey, red);
    const Pen blinking = direct(grey, blue, true);
    struct Case {
        Coverage coverage;
        Pen a;
        Pen b;
        bool alike;
    };
    const Case cases[] = {
        {Coverage::Blank, grey_on_blue, red_on_blue, true},  // a blank shows no foreground
        {Coverage::Blank, grey_on_blue, blinking, true},     // nor blink
        {Coverage::Blank, grey_on_blue, grey_on_red, false},
        {Coverage::Full, grey_on_blue, grey_on_red, true},  // a full block shows no background
        {Coverage::Full, grey_on_blue, red_on_blue, false},
        {Coverage::Full, grey_on_blue, blinking, false},
        {Coverage::Partial, grey_on_blue, grey_on_red, false},
        {Coverage::Partial, grey_on_blue, red_on_blue, false},
        {Coverage::Partial, grey_on_blue, grey_on_blue, true},
        // Reverse video shows the foreground as the background: everything counts.
        {Coverage::Blank, Pen{{}, {}, false, false, true}, Pen{}, false},
        {Coverage::Blank, Pen{{}, {}, false, true, false}, Pen{}, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(looks_alike(c.coverage, c.a, c.b), c.alike)
            << "coverage " << static_cast<int>(c.coverage);
    }
}

TEST(VisibleColours, TheDrawingPenKeepsWhatCannotBeSeen) {
    // For a blank the result takes the wanted background with the current foreground and blink;
    // for a full block, the wanted foreground and blink with the current background.
    const Pen current = direct(grey, blue, true);
    // A red blank keeps the grey, blinking foreground; a red full block the blue background.
    EXPECT_EQ(drawing_pen(Coverage::Blank, direct(red, red), current), direct(grey, red, true));
    EXPECT_EQ(drawing_pen(Coverage::Full, direct(red, grey), current), direct(red, blue));
    EXPECT_EQ(drawing_pen(Coverage::Partial, direct(red, grey), current), direct(red, grey));
    EXPECT_EQ(drawing_pen(Coverage::Blank, direct(red, red), std::nullopt), direct(red, red));
    // Reverse video on either side swaps what the two colours paint, so nothing is kept and the
    // wanted pen comes back unchanged.
    const Pen reversed{{}, {}, false, false, true};
    EXPECT_EQ(drawing_pen(Coverage::Blank, reversed, Pen{}), reversed);
    EXPECT_EQ(drawing_pen(Coverage::Blank, Pen{}, reversed), Pen{});
    // Whatever it keeps, the cell looks as wanted.
    for (const Coverage coverage : {Coverage::Blank, Coverage::Full, Coverage::Partial}) {
        const Pen wanted = direct(red, grey);
        EXPECT_TRUE(looks_alike(coverage, drawing_pen(coverage, wanted, current), wanted));
    }
}

// Every change, from any pen to any other, leaves the terminal with exactly the wanted pen.
TEST(PenChange, ATerminalEndsWithTheWantedPenAfterAnyChange) {
    testing::VtermScreen terminal(1, 80);
    // Colours 0-15 are compared by RGB value below, so the terminal must show them in the VGA
    // palette.
    terminal.use_vga_palette();
    std::mt19937 random(11);
    std::uniform_int_distribution<int> any(0, 255);
    const auto random_colour = [&]() {
        switch (any(random) % 3) {
        case 0:
            return TerminalColour::direct({static_cast<std::uint8_t>(any(random)),
                                           static_cast<std::uint8_t>(any(random)),
                                           static_cast<std::uint8_t>(any(random))});
        case 1:
            return TerminalColour::indexed(any(random) % 16);
        default:
            return TerminalColour::indexed(any(random));
        }
    };
    // What the terminal reports for a colour: direct ones and 0-15 by their RGB
    // value, 16-255 by their index (libvterm has cube levels of its own).
    const auto check = [](const TerminalColour& wanted, Rgb rgb, int index) {
        if (wanted.kind == TerminalColour::Kind::Direct) {
            return index == -1 && rgb == wanted.rgb;
        }
        // The index is tested first, and vga_palette is read for indices below 16 alone, after the
        // ANSI number is turned into the VGA one.
        return index == wanted.index &&
               (wanted.index >= 16 ||
                rgb == vga_palette[static_cast<std::size_t>(vga_of_ansi(wanted.index))]);
    };

    std::optional<Pen> pen;
    for (int i = 0; i < 2000; ++i) {
        const Pen wanted{random_colour(), random_colour(), any(random) % 2 == 0};
        // The carriage return brings each x to the same cell, which then carries the pen just set.
        terminal.feed("\r" + pen_change(pen, wanted) + "x");
        // The next change starts from this pen. A failed check ends the test, since later steps
        // would build on a wrong state.
        pen = wanted;
        const auto cell = terminal.cell(0, 0);
        ASSERT_TRUE(check(wanted.foreground, cell.foreground, cell.foreground_index))
            << "step " << i;
        ASSERT_TRUE(check(wanted.background, cell.background, cell.background_index))
            << "step " << i;
        ASSERT_EQ(cell.blink, wanted.blink) << "step " << i;
    }
}

}  // namespace
}  // namespace cpushow
