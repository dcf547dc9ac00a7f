#pragma once

#include <string>

#include "display/vga_picture.hpp"
#include "terminal/pictures/picture_layout.hpp"

namespace cpushow {

// A rectangle of a canvas as one sixel image, encoded by libsixel from the
// canvas's colour indices: a fixed palette of the colours the rectangle
// uses, no dithering, so every pixel keeps its colour (to the whole percent
// a sixel colour is given in). A colour the border shares with a text colour
// takes one register. Where the rectangle needs more colours than the
// terminal has registers (`colour_registers`), the least used ones are drawn
// in the nearest kept colour.
//
// Pixels the image leaves clear stay as they were (P2 = 1), so that the
// last band of six, where the rectangle is not a multiple of six high, does
// not paint over the cell row below. The image ends without a graphics new
// line, which would scroll a terminal whose last row it reaches.
std::string sixel_image(const IndexedPicture& canvas, PixelRect rect, int colour_registers);

}  // namespace cpushow
