#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "console/colour.hpp"

namespace cpushow {

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    bool operator==(const Rgb&) const = default;
};

// The sixteen text colours exactly as the VGA shows them.
constexpr Rgb vga_rgb(Colour colour) {
    switch (colour) {
    case Colour::Black:
        return {0, 0, 0};
    case Colour::Blue:
        return {0, 0, 170};
    case Colour::Green:
        return {0, 170, 0};
    case Colour::Cyan:
        return {0, 170, 170};
    case Colour::Red:
        return {170, 0, 0};
    case Colour::Magenta:
        return {170, 0, 170};
    case Colour::Brown:
        return {170, 85, 0};
    case Colour::LightGrey:
        return {170, 170, 170};
    case Colour::DarkGrey:
        return {85, 85, 85};
    case Colour::LightBlue:
        return {85, 85, 255};
    case Colour::LightGreen:
        return {85, 255, 85};
    case Colour::LightCyan:
        return {85, 255, 255};
    case Colour::LightRed:
        return {255, 85, 85};
    case Colour::LightMagenta:
        return {255, 85, 255};
    case Colour::Yellow:
        return {255, 255, 85};
    case Colour::White:
        return {255, 255, 255};
    }
    return {};
}

// The same by colour number.
inline constexpr std::array<Rgb, colour_count> vga_palette = [] {
    std::array<Rgb, colour_count> palette{};
    for (int number = 0; number < colour_count; ++number) {
        palette[static_cast<std::size_t>(number)] = vga_rgb(static_cast<Colour>(number));
    }
    return palette;
}();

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
