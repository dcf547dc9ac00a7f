/*
 * Fills the screen with a repeating twenty-character text, shifted one cell left on each following
 * row.
 */
#include "blinking_screen.hpp"

#include <string_view>

namespace cpushow::testing {

TextScreen::Cells blinking_cells() {
    constexpr std::string_view words = "Blink ABC still XYZ ";
    TextScreen::Cells cells{};
    for (int row = 0; row < screen_rows; ++row) {
        for (int column = 0; column < screen_columns; ++column) {
            const int at = (row + column) % static_cast<int>(words.size());
            // Positions 0 to 4 (Blink) and 15 to 19 (XYZ and its spaces) blink; 5 to 14 stay
            // still.
            const bool blinking = (at / 5) % 3 == 0;
            cells[static_cast<std::size_t>(row * screen_columns + column)] = {
                static_cast<std::uint8_t>(words[static_cast<std::size_t>(at)]),
                static_cast<std::uint8_t>(blinking ? 0x9E : 0x1F)};
        }
    }
    return cells;
}

}  // namespace cpushow::testing
