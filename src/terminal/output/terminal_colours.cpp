#include "terminal/output/terminal_colours.hpp"

#include <algorithm>
#include <cmath>

namespace cpushow {

namespace {

constexpr std::array<std::uint8_t, 6> cube_levels = {0, 95, 135, 175, 215, 255};
constexpr int cube_start = 16;
constexpr int grey_start = 232;

double linear_channel(std::uint8_t value) {
    const double channel = value / 255.0;
    return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

}  // namespace

Rgb xterm256_rgb(int index) {
    index &= 0xFF;
    if (index < cube_start) {
        return vga_palette[static_cast<std::size_t>(vga_of_ansi(index))];
    }
    if (index < grey_start) {
        const int cube = index - cube_start;
        return {cube_levels[static_cast<std::size_t>(cube / 36)],
                cube_levels[static_cast<std::size_t>(cube / 6 % 6)],
                cube_levels[static_cast<std::size_t>(cube % 6)]};
    }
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

double relative_luminance(Rgb colour) {
    return 0.2126 * linear_channel(colour.red) + 0.7152 * linear_channel(colour.green) +
           0.0722 * linear_channel(colour.blue);
}

double contrast_ratio(Rgb a, Rgb b) {
    const double first = relative_luminance(a);
    const double second = relative_luminance(b);
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

}  // namespace cpushow
