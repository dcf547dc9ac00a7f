#pragma once

#include <string>

#include "console/text_screen.hpp"

namespace cpushow::testing {

// A backdrop where neighbouring cells differ in character and attribute, and
// no cell holds a control code or the attributes the toolkit draws in
// (0x07, 0x0B, 0x1F, 0x4D, 0x4F, 0x7E): a cell a drawing missed or touched
// by mistake stands out.
inline TextScreen::Cells lettered_cells() {
    TextScreen::Cells cells{};
    for (int row = 1; row <= screen_rows; ++row) {
        for (int column = 1; column <= screen_columns; ++column) {
            auto& cell = cells[static_cast<std::size_t>((row - 1) * screen_columns + column - 1)];
            cell.code = static_cast<std::uint8_t>('A' + (row * 7 + column) % 26);
            cell.attribute = static_cast<Attribute>(0x90 + (row * 3 + column) % 0x60);
        }
    }
    return cells;
}

inline TextScreen lettered_screen(Cursor cursor = {}) {
    return TextScreen::taken_over(lettered_cells(), cursor, 0);
}

// The characters of columns first to last of a row.
inline std::string row_chars(const TextScreen& screen, int row, int first = 1,
                             int last = screen_columns) {
    std::string text;
    for (int column = first; column <= last; ++column) {
        text += static_cast<char>(screen.at(row, column).code);
    }
    return text;
}

inline std::string repeated(int count, unsigned char code) {
    return std::string(static_cast<std::size_t>(count), static_cast<char>(code));
}

}  // namespace cpushow::testing
