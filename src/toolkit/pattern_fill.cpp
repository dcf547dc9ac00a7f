/*
 * Fills the screen from two full-width strings, each built once and printed on alternate rows.
 * Every row sets its own cursor position, so no print depends on where the last one ended.
 */
#include "toolkit/pattern_fill.hpp"

#include "console/text.hpp"

namespace cpushow {

void fill_pattern(Console& console, int pattern) {
    const PatternGlyphs glyphs = pattern_glyphs(pattern);
    const Text odd = copies_of_code(screen_columns, glyphs.odd_rows);
    const Text even = copies_of_code(screen_columns, glyphs.even_rows);
    for (int row = 1; row <= screen_rows; row += 2) {
        console_set_cursor(console, row, 1);
        console_print(console, odd);
    }
    for (int row = 2; row <= screen_rows; row += 2) {
        console_set_cursor(console, row, 1);
        console_print(console, even);
    }
}

}  // namespace cpushow
