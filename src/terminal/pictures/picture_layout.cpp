/*
 * Works out where the VGA picture lies in the terminal's text area, and paints the canvas to
 * match. The two steps are tied by the layout: picture_layout picks the scale, the picture has to
 * be made at that scale (or at 1 when it is 0), and paint_canvas then copies or samples it without
 * checking the sizes.
 */
#include "terminal/pictures/picture_layout.hpp"

#include <algorithm>
#include <cstddef>

namespace cpushow {

PictureLayout picture_layout(TerminalSize size, CellPixels cell, int free_rows) {
    PictureLayout layout;
    layout.cell = cell;
    // Negative sizes count as 0, which leaves an empty canvas and a picture of size 0.
    layout.canvas_width = std::max(size.columns, 0) * std::max(cell.width, 0);
    layout.canvas_height = std::max(size.rows - free_rows, 0) * std::max(cell.height, 0);
    const PictureSize own = picture_size({});
    // Integer division rounds down, and the tighter direction decides: a 1600x900 canvas gives
    // min(2, 2) = 2 for the 738x416 picture, so 1476x832 at left 62, top 34.
    const int scale = std::min(layout.canvas_width / own.width, layout.canvas_height / own.height);
    if (scale >= 1) {
        layout.scale = scale;
        layout.width = own.width * scale;
        layout.height = own.height * scale;
    } else {
        layout.scale = 0;
        // The wider of the two sizes that keep the aspect and fit.
        layout.width = std::min(layout.canvas_width, layout.canvas_height * own.width / own.height);
        // Taken from the rounded width, so the height fits as well: a 640x400 canvas gives width
        // min(640, 709) = 640 and height 360.
        layout.height = layout.width * own.height / own.width;
    }
    layout.left = (layout.canvas_width - layout.width) / 2;
    layout.top = (layout.canvas_height - layout.height) / 2;
    return layout;
}

void paint_canvas(IndexedPicture& canvas, const PictureLayout& layout,
                  const IndexedPicture& picture) {
    canvas.width = layout.canvas_width;
    canvas.height = layout.canvas_height;
    // The palette comes along because the picture's indices are copied unchanged.
    canvas.palette = picture.palette;
    // Every pixel is overwritten, so a canvas reused from an earlier frame leaves nothing behind.
    canvas.indices.assign(
        static_cast<std::size_t>(canvas.width) * static_cast<std::size_t>(canvas.height),
        border_index);
    const auto canvas_width = static_cast<std::size_t>(canvas.width);
    const auto picture_width = static_cast<std::size_t>(picture.width);
    for (int y = 0; y < layout.height; ++y) {
        std::uint8_t* out = canvas.indices.data() +
                            static_cast<std::size_t>(layout.top + y) * canvas_width +
                            static_cast<std::size_t>(layout.left);
        if (layout.scale > 0) {
            const std::uint8_t* in =
                picture.indices.data() + static_cast<std::size_t>(y) * picture_width;
            std::copy_n(in, layout.width, out);
            continue;
        }
        // Shrunk: the VGA pixel at the centre of each terminal pixel.
        const int source_y = (2 * y + 1) * picture.height / (2 * layout.height);
        const std::uint8_t* in =
            picture.indices.data() + static_cast<std::size_t>(source_y) * picture_width;
        for (int x = 0; x < layout.width; ++x) {
            out[x] = in[(2 * x + 1) * picture.width / (2 * layout.width)];
        }
    }
}

}  // namespace cpushow
