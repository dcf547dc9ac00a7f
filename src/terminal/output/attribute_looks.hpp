#pragma once

#include <array>

#include "console/attribute.hpp"
#include "terminal/output/pen.hpp"

namespace cpushow {

// How the terminal shows one attribute byte: the pen to draw with, and whether
// the glyph can be seen at all. A hidden glyph is drawn as a blank.
struct AttributeLook {
    Pen pen{};
    bool hidden = false;
    bool operator==(const AttributeLook&) const = default;
};

// The look of every attribute at this depth.
//
// With 16 and 8 colours each VGA colour is the terminal's colour of the same
// name; with 8, a bright foreground is its dark namesake in bold, which
// terminals show bright. A foreground the same as its background hides the
// glyph.
//
// Monochrome shows attributes as a monochrome display does: black on light
// grey in reverse video, black on black not at all, and everything else
// normal, bright where the foreground's intensity bit is set; blinking as the
// attribute says.
std::array<AttributeLook, 256> attribute_looks(ColourDepth depth);

// The pen of the blanks around the screen, in the border colour: with 16 and
// 8 colours the one named as the nearest VGA colour (in the dark eight with 8,
// which has no bright background).
Pen border_pen(int border, ColourDepth depth);

}  // namespace cpushow
