/*
 * Works out, pixel by pixel, what a terminal must show for a VGA text screen, and puts into words
 * where a shown screen departs from it. expected_screen starts from the border colour, lays the
 * canvas over it in the colours the protocol carries, then the picture, so each step overwrites
 * part of the one before. Both pixel vectors run row by row from the top left.
 */
#include "support/picture_screens.hpp"

#include <sstream>

#include "support/picture_terminal.hpp"

namespace cpushow::testing {

const Font8x16& vga_font() {
    static const Font8x16 font = load_psf_font(default_font_path);
    return font;
}

PictureLayout layout_for(TerminalSize size, CellPixels cell, PictureProtocol protocol) {
    return picture_layout(size, cell, protocol == PictureProtocol::Sixel ? 1 : 0);
}

std::vector<Rgb> expected_screen(const TextScreen::Cells& cells, int border, BlinkPhase blink,
                                 TerminalSize size, CellPixels cell, PictureProtocol protocol) {
    const PictureLayout layout = layout_for(size, cell, protocol);
    const IndexedPicture picture = vga_picture(vga_font(), cells, border, blink, {layout.scale});
    auto carried = [protocol](Rgb colour) {
        return protocol == PictureProtocol::Sixel ? sixel_rounded(colour) : colour;
    };
    const int width = size.columns * cell.width;
    std::vector<Rgb> screen(static_cast<std::size_t>(width) * size.rows * cell.height,
                            border_rgb(border));
    for (int y = 0; y < layout.canvas_height; ++y) {
        for (int x = 0; x < width; ++x) {
            screen[static_cast<std::size_t>(y) * width + x] = carried(border_rgb(border));
        }
    }
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            // Nothing is clipped here: the layout must keep the picture within the screen at its
            // left and top offsets, or the index would run into the next row or past the end.
            screen[static_cast<std::size_t>(layout.top + y) * width + layout.left + x] =
                carried(picture.rgb_at(x, y));
        }
    }
    return screen;
}

std::string pixel_difference(const std::vector<Rgb>& shown, const std::vector<Rgb>& wanted,
                             int width) {
    if (shown.size() != wanted.size()) {
        return "sizes differ";
    }
    std::ostringstream out;
    int listed = 0;
    // Stops after six differences. The index gives the place: with a width of 640, pixel 1285 is
    // (5,2).
    for (std::size_t i = 0; i < shown.size() && listed < 6; ++i) {
        if (shown[i] != wanted[i]) {
            out << "(" << i % width << "," << i / width << ") shows " << int{shown[i].red} << ","
                << int{shown[i].green} << "," << int{shown[i].blue} << " for " << int{wanted[i].red}
                << "," << int{wanted[i].green} << "," << int{wanted[i].blue} << "; ";
            ++listed;
        }
    }
    return out.str();
}

}  // namespace cpushow::testing
