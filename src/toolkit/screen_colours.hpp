#pragma once

#include "console/attribute.hpp"
#include "console/console.hpp"

namespace cpushow {

// The blink bit comes back as +16 on the foreground, so every foreground 0-31
// on background 0-7 survives a round trip through an Attribute.
constexpr ColourPair decode_attribute(Attribute attribute) {
    return ColourPair{(attribute & 128) / 8 + (attribute & 15), (attribute & 112) / 16};
}

struct ScreenColours {
    ColourPair colours;
    Attribute attribute = 0x07;
};

// The colours of cell (1, 1): the user's colours at start-up, and the colours
// the curtain wipe blanks the screen in.
ScreenColours read_screen_colours(const Console& console);

}  // namespace cpushow
