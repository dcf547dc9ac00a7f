#pragma once

#include <cstdint>

namespace cpushow {

// The sixteen text colours by their colour numbers 0-15. A foreground of
// 16-31 is the colour 16 lower, blinking; a background takes only 0-7.
enum class Colour : std::uint8_t {
    Black,
    Blue,
    Green,
    Cyan,
    Red,
    Magenta,
    Brown,
    LightGrey,
    DarkGrey,
    LightBlue,
    LightGreen,
    LightCyan,
    LightRed,
    LightMagenta,
    Yellow,
    White,
};

inline constexpr int colour_count = 16;

constexpr int colour_number(Colour colour) { return static_cast<int>(colour); }

}  // namespace cpushow
