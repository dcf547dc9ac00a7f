#pragma once

#include <array>

#include "display/palette.hpp"

namespace cpushow {

// How many colours the terminal shows, and how it is asked for them.
// Monochrome: none at all, only the attributes a monochrome display has.
enum class ColourDepth { TrueColour, Colours256, Colours16, Monochrome };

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

// The palette most terminals start with, and the one assumed when a terminal
// does not say what it shows.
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

// The colour of an xterm-256 index: 0-15 as the VGA colours of the same
// ANSI colours, 16-231 the 6x6x6 cube, 232-255 the grey ramp.
Rgb xterm256_rgb(int index);

// The nearest xterm-256 colour, searched among the cube and the grey ramp
// (16-255) only: terminals redefine 0-15, so those could show anything. On a
// tie the lower index wins.
int nearest_xterm256(Rgb colour);

// The ANSI colour number whose entry in `shown` is nearest `colour`, leaving
// out `excluded` (-1: none). On a tie the lower VGA colour number wins.
int nearest_ansi16(Rgb colour, const AnsiPalette& shown = vga_ansi_palette, int excluded = -1);

// The relative luminance of a colour (0 black to 1 white) and the contrast
// ratio of two colours (1 to 21), as readability guidelines measure them.
double relative_luminance(Rgb colour);
double contrast_ratio(Rgb a, Rgb b);

}  // namespace cpushow
