#pragma once

#include <string>
#include <vector>

#include "console/text_screen.hpp"
#include "display/psf_font.hpp"
#include "display/vga_picture.hpp"
#include "terminal/common/picture_facts.hpp"
#include "terminal/common/terminal_facts.hpp"
#include "terminal/pictures/picture_layout.hpp"

namespace cpushow {

// Turns the wanted TextScreen into the pictures that make a terminal show it
// as the VGA drew it, and keeps the canvas the terminal shows, so that each
// frame sends only the cell rows that changed. With sixel, for each run of
// changed rows the columns of cells that changed, as an image at its
// top-left cell. With kitty, each row of cells is an image of its own (every
// terminal replaces an image by its id, while few can edit one's pixels in
// place), and a changed row is sent again whole. The first frame, and the
// first after invalidate(), clears the screen and sends the whole canvas.
//
// A sixel image that ends in the terminal's last row scrolls the screen, so
// with sixel the canvas leaves that row out, and it shows the border colour
// as erased text instead (in 24-bit colour).
//
// Each frame is one string wrapped in synchronised-update mode, or empty when
// nothing that shows has changed.
class PicturePainter {
public:
    // `colour_registers`: how many colours one sixel image may have.
    PicturePainter(PictureProtocol protocol, Font8x16 font, int colour_registers);

    std::string frame(const TextScreen::Cells& cells, int border, BlinkPhase blink,
                      TerminalSize size, CellPixels cell);
    // The frame for the kept screen: a resize, a resume, a blink change.
    std::string frame(BlinkPhase blink, TerminalSize size, CellPixels cell);
    // Forgets what the terminal shows: the next frame draws everything.
    void invalidate() { known_ = false; }

    // Whether the kept screen has a blinking cell, whose phase shows.
    bool blinking() const { return blinking_; }
    PictureProtocol protocol() const { return protocol_; }
    // The canvas the last frame left on the terminal.
    const IndexedPicture& canvas() const { return shown_; }
    const PictureLayout& layout() const { return layout_; }

private:
    // The rectangles of whole cells where `wanted_` differs from `shown_`.
    std::vector<PixelRect> changed_cells() const;
    std::string image_at(PixelRect rect) const;
    // Kitty: the rows of cells from `first` to before `end`, an image each.
    std::string kitty_rows(int first, int end) const;
    // The last row in the border colour, where the canvas leaves it out.
    std::string last_row(TerminalSize size) const;

    PictureProtocol protocol_;
    Font8x16 font_;
    int colour_registers_;
    TextScreen::Cells cells_{};
    int border_ = 0;
    bool blinking_ = false;
    PictureLayout layout_{};
    Rgb last_row_colour_{};
    IndexedPicture picture_;
    IndexedPicture wanted_;
    IndexedPicture shown_;
    bool known_ = false;
};

}  // namespace cpushow
