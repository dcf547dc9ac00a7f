#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace cpushow {

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    bool operator==(const Rgb&) const = default;
};

// The sixteen text colours exactly as the VGA shows them, by colour number.
inline constexpr std::array<Rgb, 16> vga_palette = {{
    {0, 0, 0},        // 0 black
    {0, 0, 170},      // 1 blue
    {0, 170, 0},      // 2 green
    {0, 170, 170},    // 3 cyan
    {170, 0, 0},      // 4 red
    {170, 0, 170},    // 5 magenta
    {170, 85, 0},     // 6 brown
    {170, 170, 170},  // 7 light grey
    {85, 85, 85},     // 8 dark grey
    {85, 85, 255},    // 9 light blue
    {85, 255, 85},    // 10 light green
    {85, 255, 255},   // 11 light cyan
    {255, 85, 85},    // 12 light red
    {255, 85, 255},   // 13 light magenta
    {255, 255, 85},   // 14 yellow
    {255, 255, 255},  // 15 white
}};

// The border as EGA and VGA show a 6-bit value: bits 0-2 add blue, green and
// red at 170, bits 3-5 add them at 85. Bits above 5 are ignored.
constexpr Rgb border_rgb(int value) {
    auto level = [value](int high_bit, int low_bit) {
        return static_cast<std::uint8_t>(((value >> high_bit) & 1) * 170 +
                                         ((value >> low_bit) & 1) * 85);
    };
    return {level(2, 5), level(1, 4), level(0, 3)};
}

// Closeness of colours: the squared distance between them in RGB, each
// channel weighted alike.
constexpr int colour_distance(Rgb a, Rgb b) {
    auto square = [](int d) { return d * d; };
    return square(a.red - b.red) + square(a.green - b.green) + square(a.blue - b.blue);
}

}  // namespace cpushow
