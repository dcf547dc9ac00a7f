#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "terminal/common/terminal_facts.hpp"

// The Linux console's sixteen colours as the console sets them: by
// ESC ] P n rrggbb, colour n in ANSI order, on this console alone.
namespace cpushow::console_colours {

// The console's colour map as GIO_CMAP gives it: red, green and blue of each
// ANSI colour in turn.
using ColourMap = std::array<std::uint8_t, 48>;

// Sixteen ESC ] P sequences, kept whole in the object: it is written from a
// crash's handler too.
class PaletteSequence {
public:
    static constexpr std::size_t colour_bytes = 10;  // ESC ] P n rr gg bb

    constexpr PaletteSequence() = default;
    constexpr explicit PaletteSequence(const ColourMap& map) {
        constexpr std::string_view digits = "0123456789abcdef";
        for (std::size_t colour = 0; colour < 16; ++colour) {
            put('\x1b');
            put(']');
            put('P');
            put(digits[colour]);
            for (std::size_t part = 0; part < 3; ++part) {
                const std::uint8_t value = map[colour * 3 + part];
                put(digits[value >> 4]);
                put(digits[value & 0xF]);
            }
        }
    }
    constexpr std::string_view view() const { return {bytes_.data(), size_}; }

private:
    constexpr void put(char c) { bytes_[size_++] = c; }
    std::array<char, 16 * colour_bytes> bytes_{};
    std::size_t size_ = 0;
};

constexpr ColourMap map_of(const AnsiPalette& palette) {
    ColourMap map{};
    for (std::size_t colour = 0; colour < palette.size(); ++colour) {
        map[colour * 3] = palette[colour].red;
        map[colour * 3 + 1] = palette[colour].green;
        map[colour * 3 + 2] = palette[colour].blue;
    }
    return map;
}

// The VGA's sixteen colours.
inline constexpr PaletteSequence vga_palette{map_of(vga_ansi_palette)};

// ESC ] R: this console's colours back to the console's default map, where
// the map itself cannot be read.
inline constexpr std::string_view reset_palette = "\x1b]R";

}  // namespace cpushow::console_colours
