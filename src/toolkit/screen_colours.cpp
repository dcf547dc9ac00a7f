/*
 * Reads the top-left cell's attribute and returns it both raw and decoded.
 */
#include "toolkit/screen_colours.hpp"

namespace cpushow {

ScreenColours read_screen_colours(const Console& console) {
    const Attribute attribute = console_cell_attribute(console, 1, 1);
    return ScreenColours{decode_attribute(attribute), attribute};
}

}  // namespace cpushow
