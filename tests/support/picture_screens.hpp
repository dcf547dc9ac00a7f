#pragma once

#include <string>
#include <vector>

#include "console/text_screen.hpp"
#include "display/palette.hpp"
#include "display/psf_font.hpp"
#include "display/vga_picture.hpp"
#include "terminal/common/picture_facts.hpp"
#include "terminal/common/terminal_facts.hpp"
#include "terminal/pictures/picture_layout.hpp"

namespace cpushow::testing {

// The VGA's own font, read once.
const Font8x16& vga_font();

// The layout a protocol's canvas has: sixel leaves the last row out.
PictureLayout layout_for(TerminalSize size, CellPixels cell, PictureProtocol protocol);

// What a terminal of this geometry must show for `cells`, row by row: the
// border colour everywhere but where the layout puts the VGA picture at its
// scale. Image colours as the protocol carries them (sixel: whole
// percentages); sixel's last row, erased text, in the border colour exactly.
std::vector<Rgb> expected_screen(const TextScreen::Cells& cells, int border, BlinkPhase blink,
                                 TerminalSize size, CellPixels cell, PictureProtocol protocol);

// The first few pixels where two screens of `width` differ, for a readable
// failure; empty when they are the same.
std::string pixel_difference(const std::vector<Rgb>& shown, const std::vector<Rgb>& wanted,
                             int width);

}  // namespace cpushow::testing
