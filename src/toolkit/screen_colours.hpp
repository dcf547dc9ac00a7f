#pragma once

#include "console/attribute.hpp"
#include "console/console.hpp"

namespace cpushow {

struct ScreenColours {
    ColourPair colours;
    Attribute attribute = plain_attribute;
};

// The colours of cell (1, 1): the user's colours at start-up, and the colours
// the curtain wipe blanks the screen in.
ScreenColours read_screen_colours(const Console& console);

}  // namespace cpushow
