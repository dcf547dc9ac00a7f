#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "display/cp437.hpp"
#include "display/psf_font.hpp"

// A font as the Linux console's font calls take it: each glyph's rows at a
// pitch of 32 rows, whatever its height, and the Unicode map from
// characters to glyphs, one pair a character.
namespace cpushow::console_font {

// The rows the console keeps for each glyph, whatever the font's height.
inline constexpr std::size_t row_pitch = 32;

struct Shape {
    unsigned width = 0;
    unsigned height = 0;
    unsigned glyphs = 0;
    bool operator==(const Shape&) const = default;
};

// A character drawn by one glyph; the kernel's struct unipair.
struct UnicodePair {
    std::uint16_t unicode = 0;
    std::uint16_t glyph = 0;
    bool operator==(const UnicodePair&) const = default;
};

inline constexpr Shape vga_shape{8, 16, 256};
inline constexpr std::size_t vga_bytes = vga_shape.glyphs * row_pitch;
using VgaRows = std::array<std::uint8_t, vga_bytes>;

// The 8x16 font in the console's layout: sixteen rows a glyph, then blank ones.
VgaRows vga_rows(const Font8x16& font);

// Code page 437 as the console's Unicode map: every code's character drawn
// by that code's glyph. The space is code 32's, the no-break space code
// 255's; code 0 (blank, as 32 and 255 are) draws no character of its own.
inline constexpr std::size_t cp437_pair_count = 255;
inline constexpr std::array<UnicodePair, cp437_pair_count> cp437_pairs = [] {
    std::array<UnicodePair, cp437_pair_count> pairs{};
    std::size_t next = 0;
    for (std::size_t code = 1; code < 256; ++code) {
        const char32_t character = code == 255 ? U'\u00A0' : cp437::unicode[code];
        pairs[next++] = {static_cast<std::uint16_t>(character), static_cast<std::uint16_t>(code)};
    }
    return pairs;
}();

}  // namespace cpushow::console_font
