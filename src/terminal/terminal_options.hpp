#pragma once

#include <string_view>

#include "terminal/renderer.hpp"
#include "terminal/terminal_colours.hpp"

namespace cpushow {

// What the terminal host is told about the terminal it takes.
struct TerminalOptions {
    int in_fd = 0;
    int out_fd = 1;
    ColourDepth depth = ColourDepth::TrueColour;
    GlyphSet glyphs = GlyphSet::Utf8;
};

// COLORTERM "truecolor" or "24bit" gives true colour; otherwise a TERM naming
// "256color" gives 256 colours; otherwise 16. Empty strings stand for unset.
ColourDepth colour_depth_from(std::string_view colorterm, std::string_view term);

// The options for standard input and output, from COLORTERM, TERM and the
// locale's character set.
TerminalOptions terminal_options_from_environment();

}  // namespace cpushow
