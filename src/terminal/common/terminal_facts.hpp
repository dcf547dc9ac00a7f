#pragma once

#include <array>
#include <string>
#include <string_view>

#include "console/text_screen.hpp"
#include "display/palette.hpp"

// What every room of the terminal knows of the terminal it draws on: its size,
// its colours, its characters and the sequences beyond the basic ones it
// understands, and where the 80x25 screen sits in it.
namespace cpushow {

// How many colours the terminal shows, and how it is asked for them.
// Colours16 and Colours8 are the ANSI colours, chosen by name (what they look
// like is the user's choice); Colours8 shows the bright eight by bold.
// Monochrome: none at all, only the attributes a monochrome display has.
enum class ColourDepth { TrueColour, Colours256, Colours16, Colours8, Monochrome };

// What the sixteen ANSI colours look like on a terminal, by ANSI colour number.
using AnsiPalette = std::array<Rgb, 16>;

// ANSI colour numbers 0-15 (0-7 for SGR 30-37 and 40-47, 8-15 for 90-97 and
// 100-107) order red, green, blue the other way round from VGA colour numbers.
constexpr int ansi_of_vga(int vga) {
    return (vga & 8) | ((vga & 1) << 2) | (vga & 2) | ((vga & 4) >> 2);
}
constexpr int vga_of_ansi(int ansi) { return ansi_of_vga(ansi); }

// The VGA's own colours at their ANSI numbers: a terminal that shows exactly them.
inline constexpr AnsiPalette vga_ansi_palette = [] {
    AnsiPalette palette{};
    for (int ansi = 0; ansi < 16; ++ansi) {
        palette[static_cast<std::size_t>(ansi)] =
            vga_palette[static_cast<std::size_t>(vga_of_ansi(ansi))];
    }
    return palette;
}();

// The palette most terminals start with.
inline constexpr AnsiPalette xterm_default_palette = {{
    {0, 0, 0},
    {205, 0, 0},
    {0, 205, 0},
    {205, 205, 0},
    {0, 0, 238},
    {205, 0, 205},
    {0, 205, 205},
    {229, 229, 229},
    {127, 127, 127},
    {255, 0, 0},
    {0, 255, 0},
    {255, 255, 0},
    {92, 92, 255},
    {255, 0, 255},
    {0, 255, 255},
    {255, 255, 255},
}};

// How the terminal is sent characters: UTF-8, or single bytes of ASCII (with
// the line-drawing characters of the alternate set where it has them).
enum class GlyphSet { Utf8, Ascii };

// The terminal's line-drawing characters, as its description lists them
// (acsc): for each VT100 line-drawing letter the byte to send for it in the
// alternate character set, or 0 where the terminal has none.
using AlternateCharacters = std::array<char, 128>;

// The alternate characters of a description's acsc string (pairs of a VT100
// letter and the terminal's byte for it).
AlternateCharacters alternate_characters_from(std::string_view acsc);

struct TerminalSize {
    int rows = screen_rows;
    int columns = screen_columns;
    bool operator==(const TerminalSize&) const = default;
};

// The sequences beyond cursor moves and colours that the terminal understands,
// as its description says. None of them by default.
struct TerminalCapabilities {
    bool repeat = false;               // REP (CSI n b): the last character again, n times
    bool erase_characters = false;     // ECH (CSI n X): n blanks from the cursor on
    bool erase_line = false;           // EL (CSI K): blanks to the end of the line
    bool background_erase = false;     // erased cells take the current background (bce)
    AlternateCharacters alternates{};  // the line-drawing characters, for ASCII glyphs
    // How the line-drawing set is made ready (enacs), selected (smacs) and
    // left (rmacs): the Linux console's is G1, by SO and SI, since it ignores
    // G0's in UTF-8 mode. VT100's G0 where a description does not say.
    std::string alternates_ready;
    std::string alternates_on = "\x1b(0";
    std::string alternates_off = "\x1b(B";
    bool operator==(const TerminalCapabilities&) const = default;
};

// What the renderer needs to know of the real terminal.
struct TerminalProfile {
    TerminalSize size{};
    ColourDepth depth = ColourDepth::TrueColour;
    GlyphSet glyphs = GlyphSet::Utf8;
    TerminalCapabilities capabilities{};
    // The Linux console, which applies bold after reverse video swaps the
    // colours (so bold brightens what was the background) and has no bright
    // background at all: a bright colour can only be a bold foreground.
    bool linux_console = false;
    bool operator==(const TerminalProfile&) const = default;
};

// Where the 80x25 screen sits in a terminal of a given size.
struct Placement {
    bool fits = true;        // false: too small, a notice is shown instead of the screen
    int top = 0;             // terminal row of screen row 1 (0-based)
    int left = 0;            // terminal column of screen column 1 (0-based)
    int rows = screen_rows;  // screen rows shown: 25, or rows 1-24 in a 24-row terminal
    bool operator==(const Placement&) const = default;
};

// 80x25 and larger: centred, with (rows - 25) / 2 rows above and
// (columns - 80) / 2 columns to the left. 24 rows and at least 80 columns:
// rows 1-24, centred across. Anything smaller does not fit.
Placement placement_for(TerminalSize size);

}  // namespace cpushow
