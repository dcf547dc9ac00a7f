#pragma once

#include <array>
#include <cstdint>

#include "console/console.hpp"

namespace cpushow {

struct PatternGlyphs {
    std::uint8_t odd_rows;   // rows 1, 3, ..., 25
    std::uint8_t even_rows;  // rows 2, 4, ..., 24
};

// Patterns 1 to 10; every other number draws pattern 1.
inline constexpr std::array<PatternGlyphs, 10> pattern_table{{
    {244, 245},  // 1: integral halves
    {174, 175},  // 2: guillemets
    {242, 243},  // 3: greater and less or equal
    {47, 92},    // 4: slash and backslash
    {220, 240},  // 5: lower half block and triple bar
    {221, 222},  // 6: left and right half blocks
    {180, 195},  // 7: box tees
    {254, 222},  // 8: square and right half block
    {146, 158},  // 9: AE ligature and peseta
    {159, 159},  // 10: florin on every row
}};

constexpr PatternGlyphs pattern_glyphs(int pattern) {
    return (pattern >= 1 && pattern <= 10) ? pattern_table[static_cast<std::size_t>(pattern - 1)]
                                           : pattern_table[0];
}

// Covers all 25 rows, odd rows first, one full-width print per row in the
// current colours. Nothing scrolls: the cursor is left behind column 80 of
// row 24 with its wrap pending.
void fill_pattern(Console& console, int pattern);

}  // namespace cpushow
