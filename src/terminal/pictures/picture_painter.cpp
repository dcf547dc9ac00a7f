/*
 * Renders the kept text screen into a canvas, compares it with the canvas the terminal shows, and
 * returns the escape sequences that bring the terminal up to date. Each frame draws the picture,
 * paints it into `wanted_`, encodes either everything or the changed parts, and then swaps
 * `wanted_` with `shown_`. The painter takes a returned string as displayed, so a caller that
 * drops one must call invalidate() before the next frame.
 */
#include "terminal/pictures/picture_painter.hpp"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "terminal/common/terminal_modes.hpp"
#include "terminal/pictures/kitty_image.hpp"
#include "terminal/pictures/sixel_image.hpp"

namespace cpushow {

namespace {

// Takes row and column from 0, while the terminal counts them from 1.
std::string cursor_to(int row, int column) {
    return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
}

constexpr std::string_view clear_screen = "\x1b[H\x1b[2J";

}  // namespace

PicturePainter::PicturePainter(PictureProtocol protocol, Font8x16 font, int colour_registers)
    : protocol_(protocol), font_(std::move(font)), colour_registers_(colour_registers) {}

// Stores the screen before drawing, so that the other overload can redraw it later without being
// given the cells again.
std::string PicturePainter::frame(const TextScreen::Cells& cells, int border, BlinkPhase blink,
                                  TerminalSize size, CellPixels cell) {
    cells_ = cells;
    border_ = border;
    blinking_ = has_blinking_cell(cells_);
    return frame(blink, size, cell);
}

std::string PicturePainter::frame(BlinkPhase blink, TerminalSize size, CellPixels cell) {
    const int free_rows = protocol_ == PictureProtocol::Sixel ? 1 : 0;
    const PictureLayout layout = picture_layout(size, cell, free_rows);
    // A new layout may change the canvas size, and changed_cells reads both canvases with the
    // width of `wanted_`, so the old one must not be compared any more.
    if (layout != layout_) {
        layout_ = layout;
        known_ = false;
    }
    // A shrunk layout has scale 0, but the picture is still made at scale 1 for paint_canvas to
    // sample from.
    make_vga_picture(picture_, font_, cells_, border_, blink,
                     {std::max(layout_.scale, 1), Aspect::SquarePixels});
    paint_canvas(wanted_, layout_, picture_);

    std::string out;
    if (!known_) {
        out += clear_screen;
        if (protocol_ == PictureProtocol::Kitty) {
            out += kitty_delete_pictures;
            // Without a cell height there are no rows to send, and the division must not run.
            out += kitty_rows(0, cell.height > 0 ? wanted_.height / cell.height : 0);
        } else {
            out += sixel_image(wanted_, {0, 0, wanted_.width, wanted_.height}, colour_registers_);
        }
    } else {
        for (const PixelRect& rect : changed_cells()) {
            out += image_at(rect);
        }
    }
    // The canvas leaves this row out, so changed_cells can't notice a new border colour there; the
    // colour last sent is kept to compare with.
    if (free_rows > 0 && (!known_ || wanted_.palette[border_index] != last_row_colour_)) {
        last_row_colour_ = wanted_.palette[border_index];
        out += last_row(size);
    }
    // Swapping keeps both buffers allocated. The older canvas left in `wanted_` does no harm, as
    // paint_canvas overwrites it in the next frame.
    std::swap(shown_, wanted_);
    known_ = true;
    if (out.empty()) {
        return out;
    }
    return std::string(terminal_modes::synchronised_begin) + out +
           std::string(terminal_modes::synchronised_end);
}

std::string PicturePainter::image_at(PixelRect rect) const {
    if (protocol_ == PictureProtocol::Kitty) {
        // Only the rows of the rectangle matter here, because a kitty image spans the full width:
        // with cells 16 pixels high, top 48 and height 32 resend rows 3 and 4.
        const int first = rect.top / layout_.cell.height;
        return kitty_rows(first, first + rect.height / layout_.cell.height);
    }
    return cursor_to(rect.top / layout_.cell.height, rect.left / layout_.cell.width) +
           sixel_image(wanted_, rect, colour_registers_);
}

std::string PicturePainter::kitty_rows(int first, int end) const {
    std::string out;
    const int height = layout_.cell.height;
    for (int row = first; row < end; ++row) {
        out += cursor_to(row, 0);
        // The id depends on the row alone, so sending a row again replaces its own image and
        // leaves the others.
        out += kitty_image(wanted_, {0, row * height, wanted_.width, height},
                           kitty_picture_id + static_cast<std::uint32_t>(row));
    }
    return out;
}

std::string PicturePainter::last_row(TerminalSize size) const {
    const Rgb colour = last_row_colour_;
    // Erasing the line fills it with the background colour just set, without printing in the last
    // column; the reset keeps that colour from reaching later output.
    return cursor_to(size.rows - 1, 0) + "\x1b[48;2;" + std::to_string(colour.red) + ";" +
           std::to_string(colour.green) + ";" + std::to_string(colour.blue) + "m\x1b[2K" +
           std::string(terminal_modes::sgr_reset);
}

// Finds the changed pixel columns of each cell row, widens them to whole cells and joins
// neighbouring changed rows into one rectangle. Both canvases must have the same size, so it may
// be called only while `known_` is set.
std::vector<PixelRect> PicturePainter::changed_cells() const {
    const int cell_width = layout_.cell.width;
    const int cell_height = layout_.cell.height;
    const int rows = cell_height > 0 ? wanted_.height / cell_height : 0;
    std::vector<PixelRect> rects;
    // The run of changed rows under way: its first row and its columns.
    int run_start = -1;
    int run_left = 0;
    int run_right = 0;
    auto finish_run = [&](int end_row) {
        if (run_start >= 0) {
            rects.push_back({run_left * cell_width, run_start * cell_height,
                             (run_right - run_left) * cell_width,
                             (end_row - run_start) * cell_height});
            run_start = -1;
        }
    };
    const auto width = static_cast<std::size_t>(wanted_.width);
    for (int row = 0; row < rows; ++row) {
        // Start values for a row without changes: the first difference lowers `first` and raises
        // `last`, and a `last` still at -1 means none was found.
        int first = wanted_.width;
        int last = -1;
        for (int y = row * cell_height; y < (row + 1) * cell_height; ++y) {
            const std::uint8_t* want = wanted_.indices.data() + static_cast<std::size_t>(y) * width;
            const std::uint8_t* have = shown_.indices.data() + static_cast<std::size_t>(y) * width;
            // Colours, not indices: a border colour that equals a text colour
            // looks the same.
            for (int x = 0; x < wanted_.width; ++x) {
                if (wanted_.palette[want[x]] != shown_.palette[have[x]]) {
                    first = std::min(first, x);
                    last = std::max(last, x);
                }
            }
        }
        if (last < 0) {
            finish_run(row);
            continue;
        }
        // `right` is one past the last changed column: with cells 8 pixels wide, changes in pixels
        // 19 to 42 give columns 2 up to, not including, 6.
        const int left = first / cell_width;
        const int right = last / cell_width + 1;
        if (run_start < 0) {
            run_start = row;
            run_left = left;
            run_right = right;
        } else {
            // One rectangle has to cover all rows of the run, so columns 2-6 in one row and 8-10
            // in the next become 2-10, and the unchanged cells between are sent too.
            run_left = std::min(run_left, left);
            run_right = std::max(run_right, right);
        }
    }
    // Closes a run that reaches the bottom row, which no unchanged row has ended.
    finish_run(rows);
    return rects;
}

}  // namespace cpushow
