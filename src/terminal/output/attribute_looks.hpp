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

// The look of every attribute at this depth, the sixteen colours chosen by
// what the terminal's `palette` shows.
//
// With sixteen colours each VGA colour takes the nearest entry of the palette;
// where a foreground would then fall on its own background although the VGA
// shows them apart, it takes the next nearest, so that no text vanishes.
// A foreground the same as its background hides the glyph.
//
// Monochrome shows attributes as a monochrome display does: black on light
// grey in reverse video, black on black not at all, and everything else
// normal, bright where the foreground's intensity bit is set; blinking as the
// attribute says.
std::array<AttributeLook, 256> attribute_looks(ColourDepth depth, const AnsiPalette& palette);

// The pen of the blanks around the screen, in the border colour.
Pen border_pen(int border, ColourDepth depth, const AnsiPalette& palette);

}  // namespace cpushow
