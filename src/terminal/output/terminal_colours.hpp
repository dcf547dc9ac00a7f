#pragma once

#include <array>

#include "display/palette.hpp"
#include "terminal/common/terminal_facts.hpp"

namespace cpushow {

// The colour of an xterm-256 index: 0-15 as the VGA colours of the same
// ANSI colours, 16-231 the 6x6x6 cube, 232-255 the grey ramp.
Rgb xterm256_rgb(int index);

// The nearest xterm-256 colour, searched among the cube and the grey ramp
// (16-255) only: terminals redefine 0-15, so those could show anything. On a
// tie the lower index wins.
int nearest_xterm256(Rgb colour);

// The VGA text colour (0-15) nearest `colour`: the one it is, for the VGA's
// own colours. On a tie the lower number wins.
int nearest_vga(Rgb colour);

}  // namespace cpushow
