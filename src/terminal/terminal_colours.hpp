#pragma once

#include "display/palette.hpp"

namespace cpushow {

// How many colours the terminal shows, and how it is asked for them.
enum class ColourDepth { TrueColour, Colours256, Colours16 };

// The colour of an xterm-256 index: 0-15 as the VGA colours of the same
// ANSI colours, 16-231 the 6x6x6 cube, 232-255 the grey ramp.
Rgb xterm256_rgb(int index);

// The nearest xterm-256 colour, searched among the cube and the grey ramp
// (16-255) only: terminals redefine 0-15, so those could show anything. On a
// tie the lower index wins.
int nearest_xterm256(Rgb colour);

// ANSI colour numbers 0-15 (0-7 for SGR 30-37 and 40-47, 8-15 for 90-97 and
// 100-107) order red, green, blue the other way round from VGA colour numbers.
constexpr int ansi_of_vga(int vga) {
    return (vga & 8) | ((vga & 1) << 2) | (vga & 2) | ((vga & 4) >> 2);
}
constexpr int vga_of_ansi(int ansi) { return ansi_of_vga(ansi); }

// The nearest of the sixteen ANSI colours, taking each to look like its VGA
// counterpart. On a tie the lower VGA colour number wins.
int nearest_ansi16(Rgb colour);

}  // namespace cpushow
