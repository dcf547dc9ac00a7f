/*
 * Converts xterm-256 indices to RGB and finds the palette entry nearest a colour by measuring
 * every candidate with colour_distance. The xterm search measures against the colours xterm256_rgb
 * computes, so a change to the cube or the ramp reaches both directions.
 */
#include "terminal/output/terminal_colours.hpp"

#include <algorithm>

namespace cpushow {

namespace {

constexpr std::array<std::uint8_t, 6> cube_levels = {0, 95, 135, 175, 215, 255};
constexpr int cube_start = 16;
constexpr int grey_start = 232;

}  // namespace

Rgb xterm256_rgb(int index) {
    // Keeps the low eight bits, so any int lands in 0-255 and the table lookups below stay in
    // range.
    index &= 0xFF;
    if (index < cube_start) {
        return vga_palette[static_cast<std::size_t>(vga_of_ansi(index))];
    }
    if (index < grey_start) {
        const int cube = index - cube_start;
        // The cube offset is read as three base-6 digits, red first: index 208 gives offset 192,
        // digits 5, 2, 0 and the colour 255, 135, 0.
        return {cube_levels[static_cast<std::size_t>(cube / 36)],
                cube_levels[static_cast<std::size_t>(cube / 6 % 6)],
                cube_levels[static_cast<std::size_t>(cube % 6)]};
    }
    // Runs from 8 at index 232 to 238 at index 255, so it fits a byte.
    const auto grey = static_cast<std::uint8_t>(8 + 10 * (index - grey_start));
    return {grey, grey, grey};
}

int nearest_xterm256(Rgb colour) {
    int best = cube_start;
    int best_distance = colour_distance(colour, xterm256_rgb(best));
    for (int index = cube_start + 1; index < 256; ++index) {
        const int distance = colour_distance(colour, xterm256_rgb(index));
        if (distance < best_distance) {
            best = index;
            best_distance = distance;
        }
    }
    return best;
}

int nearest_vga(Rgb colour) {
    int best = 0;
    for (int vga = 1; vga < 16; ++vga) {
        if (colour_distance(colour, vga_palette[static_cast<std::size_t>(vga)]) <
            colour_distance(colour, vga_palette[static_cast<std::size_t>(best)])) {
            best = vga;
        }
    }
    return best;
}

}  // namespace cpushow
