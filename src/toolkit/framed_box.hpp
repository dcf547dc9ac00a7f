#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "console/console.hpp"
#include "console/text.hpp"

namespace cpushow {

inline constexpr int frame_glyph_count = 56;
inline constexpr int max_box_text = 60;

// The glyph table behind every framed box, entries 1-56 (stored 0-55): seven
// sets of top-left, top, top-right, left, right, bottom-left, bottom,
// bottom-right. The caller owns it for the whole run; the first box fills it.
struct FrameGlyphs {
    std::array<Text, frame_glyph_count> frame_glyphs{};
    bool frame_glyphs_filled = false;

    // Entry 1-56.
    const Text& entry(int index) const { return frame_glyphs[static_cast<std::size_t>(index - 1)]; }
};

// The seven glyph sets in table order: styles 1 to 6, then the blank set.
inline constexpr std::array<std::array<std::uint8_t, 8>, 7> frame_glyph_sets{{
    {218, 196, 191, 179, 179, 192, 196, 217},  // 1: single line
    {213, 205, 184, 179, 179, 212, 205, 190},  // 2: double top and bottom
    {214, 196, 183, 186, 186, 211, 196, 189},  // 3: double sides
    {201, 205, 187, 186, 186, 200, 205, 188},  // 4: double line
    {219, 223, 219, 219, 219, 219, 220, 219},  // 5: blocks, half blocks top and bottom
    {219, 219, 219, 219, 219, 219, 219, 219},  // 6: full blocks
    {32, 32, 32, 32, 32, 32, 32, 32},          // 0 and any other style: blank
}};

// The first table entry of a style's set: 1, 9, ..., 41 for styles 1-6, 49
// for every other value.
constexpr int frame_set_start(int style) {
    return (style >= 1 && style <= 6) ? (style - 1) * 8 + 1 : 49;
}

// A frame of style `style` whose top edge is on `row`, starting at `col` or
// centred when col is 0, around extra_lines + 1 rows that each carry the
// text (cut to 60 characters); extra_lines -1 or less leaves only the two
// edges. A non-zero shadow recolours the cells one row down and two columns
// right of the box 7 on 0, keeping their characters. Draws in the current
// colours, which are current again afterwards; the cursor stays behind the
// last cell written.
void draw_framed_box(Console& console, FrameGlyphs& glyphs, int row, int col, std::string_view text,
                     int style, int shadow, int extra_lines);

}  // namespace cpushow
