#pragma once

#include <string_view>

#include "console/console.hpp"

namespace cpushow {

// 41 - length \ 2: where every centred text, box and prompt starts. Not
// clamped; callers keep their texts to 80 characters.
int centre_column(std::string_view text);

// Prints the text from centre_column on the row, in the current colours and
// with no line end; the cursor stays behind the text.
void print_centred(Console& console, int row, std::string_view text);

}  // namespace cpushow
