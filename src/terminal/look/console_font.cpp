/*
 * Copies each glyph's sixteen rows to the start of its 32-byte slot, so glyph 2 begins at byte 64,
 * leaving the rest zero.
 */
#include "terminal/look/console_font.hpp"

#include <algorithm>

namespace cpushow::console_font {

VgaRows vga_rows(const Font8x16& font) {
    VgaRows rows{};
    for (std::size_t code = 0; code < font.glyphs.size(); ++code) {
        std::copy(font.glyphs[code].begin(), font.glyphs[code].end(),
                  rows.begin() + static_cast<std::ptrdiff_t>(code * row_pitch));
    }
    return rows;
}

}  // namespace cpushow::console_font
