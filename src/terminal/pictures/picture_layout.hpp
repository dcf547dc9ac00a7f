#pragma once

#include "display/vga_picture.hpp"
#include "terminal/common/picture_facts.hpp"
#include "terminal/common/terminal_facts.hpp"

namespace cpushow {

// Where the VGA picture (738x416 at scale 1, border band included) lies in
// the terminal's text area. The area is the canvas every image is cut from:
// it starts at the top-left cell, so an image that starts at a cell lines up
// with it, and around the picture it shows the border colour.
//
// The scale is the largest whole number at which the picture fits, so that
// each VGA pixel is a square of scale x scale; a terminal too small for
// scale 1 gets the picture shrunk to the largest size that fits, each
// terminal pixel the VGA pixel nearest it. Either way every pixel shows one
// of the VGA's own colours, never a blend. Centred, to the pixel.
struct PictureLayout {
    int canvas_width = 0;
    int canvas_height = 0;
    CellPixels cell{};
    int scale = 1;  // 0: shrunk to fit
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool operator==(const PictureLayout&) const = default;
};

// `free_rows`: rows at the bottom the canvas leaves out (a sixel image that
// reaches the last row scrolls the screen when it ends).
PictureLayout picture_layout(TerminalSize size, CellPixels cell, int free_rows = 0);

// Paints the canvas for `layout`: `picture` (made at the layout's scale, or
// at scale 1 when shrunk) in its place and the border colour around it.
void paint_canvas(IndexedPicture& canvas, const PictureLayout& layout,
                  const IndexedPicture& picture);

}  // namespace cpushow
