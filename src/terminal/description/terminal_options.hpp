#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "terminal/common/terminal_facts.hpp"

namespace cpushow {

// What a terminal's description (terminfo) says, as far as the show uses it.
struct TerminalDescription {
    bool found = false;                   // the name has a description
    bool cursor_addressing = false;       // cup: the cursor can be placed anywhere
    bool ansi_cursor_addressing = false;  // and cup is an ANSI control sequence (CSI ... H)
    bool hardcopy = false;                // hc: prints on paper
    bool generic = false;                 // gn: a type that says nothing of the terminal
    int colours = -1;                     // colors; -1 where not given
    bool direct_colour = false;           // RGB: colours are given as red, green and blue
    bool repeat = false;                  // rep
    bool erase_characters = false;        // ech
    bool erase_line = false;              // el
    bool background_erase = false;        // bce
    std::string alternate_characters;     // acsc, where smacs and rmacs are given too
    std::string alternates_ready;         // enacs
    std::string alternates_on;            // smacs
    std::string alternates_off;           // rmacs
};

// The description of a terminal name; one not found where the name is empty
// or unknown, or the terminal database cannot be read.
TerminalDescription read_terminal_description(const std::string& name);

// The environment's say beside the description.
struct TerminalEnvironment {
    std::string_view colorterm;    // COLORTERM, empty where unset
    bool no_color = false;         // NO_COLOR set and not empty
    bool utf8 = true;              // the locale's character set is UTF-8
    bool virtual_console = false;  // the output answers a Linux virtual console's ioctls
};

// What the terminal host is told about the terminal it takes.
struct TerminalOptions {
    int in_fd = 0;
    int out_fd = 1;
    ColourDepth depth = ColourDepth::TrueColour;
    GlyphSet glyphs = GlyphSet::Utf8;
    // As the description says; the host uses REP only once the terminal
    // has shown that it repeats (see repeat_probe).
    TerminalCapabilities capabilities{};
    // The Linux console (a `linux*` description), here or at the far end of
    // a login: it draws by rules of its own and prints what it does not
    // parse (it has no DCS), so questions go out only where it would not
    // show them.
    bool linux_console = false;
    // And the output is one of this machine's virtual consoles, whose font
    // and palette the show can load and put back.
    bool virtual_console = false;
    // Set when the terminal cannot show the show: why, in one line.
    std::optional<std::string> refusal;
};

// COLORTERM "truecolor" or "24bit", the RGB flag or 2^24 colours give true
// colour; otherwise 256 colours or more give the 256 palette, 8 to 15 give
// eight; otherwise (16, or none given) sixteen. (A description that gives
// none is monochrome: see terminal_options_for.)
ColourDepth colour_depth_from(std::string_view colorterm, int colours, bool direct_colour);

// The options for the terminal named `name` with this description. A
// terminal that cannot place its cursor (or prints on paper), or places it
// by other sequences than ANSI's (vt52's ESC Y), is refused. One without a
// description gets what every ANSI terminal understands: 16 colours (unless
// COLORTERM says more), erase to the line's end, nothing else. A description
// without colours (vt100, vt220) and NO_COLOR make it monochrome; a locale
// that is not UTF-8 gets ASCII and the line-drawing characters.
TerminalOptions terminal_options_for(std::string_view name, const TerminalDescription& description,
                                     const TerminalEnvironment& environment);

// The options for standard input and output, from TERM and its description,
// COLORTERM, NO_COLOR and the locale's character set.
TerminalOptions terminal_options_from_environment();

}  // namespace cpushow
