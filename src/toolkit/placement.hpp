#pragma once

#include <string_view>

#include "console/console.hpp"

namespace cpushow {

// The column the middle of a centred text falls on.
inline constexpr int screen_centre_column = screen_columns / 2 + 1;

// screen_centre_column - length \ 2: where every centred text, box and
// prompt of that length starts. Not clamped; callers keep to 80 characters.
constexpr int centre_column(int length) { return screen_centre_column - length / 2; }
int centre_column(std::string_view text);

// Prints the text from centre_column on the row, in the current colours and
// with no line end; the cursor stays behind the text.
void print_centred(Console& console, int row, std::string_view text);

}  // namespace cpushow
