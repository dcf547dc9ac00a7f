#pragma once

#include <string>
#include <string_view>

#include "console/text_screen.hpp"

namespace cpushow {

// A text read back from the screen, made safe to print again at the same
// place: a control code becomes a blank, so that writing back never moves the
// cursor, rings or clears. No screen of the show holds such a code.
inline std::string printable_copy(std::string_view cells) {
    std::string copy(cells);
    for (char& c : copy) {
        if (is_control_code(static_cast<unsigned char>(c))) {
            c = ' ';
        }
    }
    return copy;
}

}  // namespace cpushow
