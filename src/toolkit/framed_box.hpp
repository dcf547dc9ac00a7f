#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "console/console.hpp"
#include "console/text.hpp"
#include "console/text_screen.hpp"

namespace cpushow {

inline constexpr int frame_glyph_count = 56;
inline constexpr int max_box_text = 60;

// The glyph table behind every framed box, entries 1-56 (stored 0-55): seven
// sets of top-left, top, top-right, left, right, bottom-left, bottom,
// bottom-right. The caller owns it for the whole run; the first box fills it.
struct FrameGlyphs {
    std::array<Text, frame_glyph_count> entries{};
    bool filled = false;

    // Entry 1-56.
    const Text& entry(int index) const { return entries[static_cast<std::size_t>(index - 1)]; }
};

// The seven glyph sets in table order: styles 1 to 6, then the blank set.
inline constexpr std::array<std::array<std::uint8_t, 8>, 7> frame_glyph_sets{{
    {218, 196, 191, 179, 179, 192, 196, 217},  // 1: single line
    {213, 205, 184, 179, 179, 212, 205, 190},  // 2: double top and bottom
    {214, 196, 183, 186, 186, 211, 196, 189},  // 3: double sides
    {201, 205, 187, 186, 186, 200, 205, 188},  // 4: double line
    {219, 223, 219, 219, 219, 219, 220, 219},  // 5: blocks, half blocks top and bottom
    {219, 219, 219, 219, 219, 219, 219, 219},  // 6: full blocks
    {blank_code, blank_code, blank_code, blank_code, blank_code, blank_code, blank_code,
     blank_code},  // 0 and any other style: blank
}};

// The first table entry of a style's set: 1, 9, ..., 41 for styles 1-6, 49
// for every other value.
constexpr int frame_set_start(int style) {
    return (style >= 1 && style <= 6) ? (style - 1) * 8 + 1 : 49;
}

// Where a framed box goes and how it looks.
struct FramedBox {
    int row = 1;          // of the top edge
    int column = 0;       // of the left edge; 0 centres the box
    int style = 0;        // 1-6, any other value the blank set
    bool shadow = false;  // one row down and two columns right
    // Rows between the edges beyond the first; -1 or less leaves only the edges.
    int extra_lines = 0;
};

// A frame around box.extra_lines + 1 rows that each carry the text (cut to
// 60 characters). The shadow recolours the cells it covers light grey on
// black, keeping their characters. Draws in the current colours, which are
// current again afterwards; the cursor stays behind the last cell written.
void draw_framed_box(Console& console, FrameGlyphs& glyphs, const FramedBox& box,
                     std::string_view text);

}  // namespace cpushow
