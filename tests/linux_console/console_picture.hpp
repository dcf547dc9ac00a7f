#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "console/text_screen.hpp"
#include "display/palette.hpp"
#include "display/psf_font.hpp"

// The console's display as pixels: what QEMU's screendump gives, and what a
// screen of the show must look like there.
namespace cpushow::testing {

struct ConsolePicture {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;  // row by row

    Rgb at(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
    bool operator==(const ConsolePicture&) const = default;
};

// A binary PPM (P6, maxval 255), as screendump writes it. Throws
// std::runtime_error when the file is missing or not such a picture.
ConsolePicture read_ppm(const std::filesystem::path& path);
void write_ppm(const ConsolePicture& picture, const std::filesystem::path& path);

// The pixels where two pictures differ; every pixel of the larger when their
// sizes differ.
std::size_t differing_pixels(const ConsolePicture& shown, const ConsolePicture& wanted);

// Each cell's colours, whatever its glyph's shape: the distinct colours of its
// pixels as one value, cells row by row (9x16 cells in a picture 720 wide, 8x16
// otherwise). Two fonts draw a screen with the same colours in each cell, so
// this finds which screen a console shows even where its font is not the VGA's.
std::vector<std::uint64_t> cell_colours(const ConsolePicture& picture);
// The cells whose colours differ; every cell of the larger where the sizes differ.
std::size_t differing_cells(const std::vector<std::uint64_t>& a,
                            const std::vector<std::uint64_t>& b);

// The screen on vgacon: the VGA's text mode as the VGA draws it, 9x16 cells
// with the ninth column repeated for C0h-DFh, 720x400, no border band (QEMU
// draws none) and no cursor, each colour as the DAC's six bits a channel give
// it back.
ConsolePicture vgacon_picture(const Font8x16& font, const TextScreen::Cells& cells);

// The screen on fbcon at 1024x768: the font's 8x16 cells, 128x48 of them, the
// 80x25 screen centred (24 columns left, 11 rows above) and every cell around
// it a blank in the console colour nearest the border's.
inline constexpr int fbcon_width = 1024;
inline constexpr int fbcon_height = 768;
ConsolePicture fbcon_picture(const Font8x16& font, const TextScreen::Cells& cells, int border);

// The console colour (of the sixteen, in the VGA's palette) nearest a border value.
Rgb nearest_console_colour(int border);

}  // namespace cpushow::testing
