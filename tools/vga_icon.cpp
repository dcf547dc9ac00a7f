// Makes the program's icon with the VGA picture itself: a framed box of the
// show's colours, bright white on blue in double lines, as a piece of the text
// screen 7 cells wide and 4 tall (64x64 pixels with one column of the blue
// border band), at scales 1, 2 and 4.
//
//   vga_icon DIRECTORY    writes cpushow-64.png, cpushow-128.png, cpushow-256.png

#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

#include "console/colour.hpp"
#include "display/psf_font.hpp"
#include "display/vga_picture.hpp"
#include "png_file.hpp"

namespace {

using namespace cpushow;

constexpr int icon_columns = 7;
constexpr int icon_rows = 4;
constexpr Attribute box_attribute = 0x1F;  // bright white on blue
constexpr int box_border = static_cast<int>(Colour::Blue);

// The box in code page 437: the double frame, "CPU" and "x86".
constexpr std::string_view box_rows[icon_rows] = {
    "\xC9\xCD\xCD\xCD\xCD\xCD\xBB",
    "\xBA CPU \xBA",
    "\xBA x86 \xBA",
    "\xC8\xCD\xCD\xCD\xCD\xCD\xBC",
};

// The box's cells at the top left of the screen, pixels 9 wide and 16 tall
// each, with the last column of the band to the left of them.
IndexedPicture icon_picture(const Font8x16& font, int scale) {
    TextScreen::Cells cells{};
    for (int row = 0; row < icon_rows; ++row) {
        for (int column = 0; column < icon_columns; ++column) {
            cells[static_cast<std::size_t>(row * screen_columns + column)] = {
                static_cast<std::uint8_t>(box_rows[row][static_cast<std::size_t>(column)]),
                box_attribute};
        }
    }
    const IndexedPicture screen =
        vga_picture(font, cells, box_border, BlinkPhase::Shown, {scale, Aspect::SquarePixels});
    IndexedPicture icon;
    icon.width = (icon_columns * cell_width + 1) * scale;
    icon.height = icon_rows * cell_height * scale;
    icon.palette = screen.palette;
    const int left = (border_width - 1) * scale;
    const int top = border_height * scale;
    for (int y = 0; y < icon.height; ++y) {
        for (int x = 0; x < icon.width; ++x) {
            icon.indices.push_back(screen.index_at(left + x, top + y));
        }
    }
    return icon;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: vga_icon DIRECTORY\n", stderr);
        return 2;
    }
    try {
        const std::string directory = argv[1];
        const Font8x16 font = load_psf_font(default_font_path);
        for (const int scale : {1, 2, 4}) {
            const IndexedPicture icon = icon_picture(font, scale);
            tools::write_png(directory + "/cpushow-" + std::to_string(icon.width) + ".png", icon);
        }
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "vga_icon: %s\n", error.what());
        return 1;
    }
}
