/*
 * Centres text by its length and prints it there; a 10-character text starts at column 36.
 */
#include "toolkit/placement.hpp"

#include "console/text.hpp"

namespace cpushow {

int centre_column(std::string_view text) {
    return centre_column(static_cast<int>(text_length(text)));
}

void print_centred(Console& console, int row, std::string_view text) {
    console_set_cursor(console, row, centre_column(text));
    console_print(console, text);
}

}  // namespace cpushow
