#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "terminal/output/terminal_colours.hpp"

namespace cpushow {

// A colour as the terminal is told it: its default, a direct RGB value, or a
// palette index (0-15 by SGR 30-37/90-97 and 40-47/100-107, 16-255 by 38;5 and 48;5).
struct TerminalColour {
    enum class Kind : std::uint8_t { Default, Direct, Indexed };
    Kind kind = Kind::Default;
    std::uint8_t index = 0;
    Rgb rgb{};
    bool operator==(const TerminalColour&) const = default;

    static constexpr TerminalColour direct(Rgb colour) { return {Kind::Direct, 0, colour}; }
    static constexpr TerminalColour indexed(int index) {
        return {Kind::Indexed, static_cast<std::uint8_t>(index), {}};
    }
};

// The colour that shows `wanted` best at this depth: itself in true colour,
// else the nearest of the xterm-256 cube and grey ramp. With 16 colours the
// ANSI colour named as the nearest VGA colour (brown is yellow, light grey
// white, the bright eight 8-15), whatever the user's palette makes of it;
// with 8 the dark one of that name, as a bright colour is bold there.
// Monochrome has only the default.
TerminalColour terminal_colour(Rgb wanted, ColourDepth depth);

// The terminal's drawing state (its SGR state) as far as the show uses it.
// Bold and reverse are what a monochrome display has instead of colours.
struct Pen {
    TerminalColour foreground{};
    TerminalColour background{};
    bool blink = false;
    bool bold = false;
    bool reverse = false;
    bool operator==(const Pen&) const = default;
};

// The one SGR sequence that takes the terminal from pen `from` (unknown when
// empty) to `to`, or nothing when they are the same. Only a change that must
// turn an attribute off (blink, bold, reverse) or an unknown pen starts with
// a reset (0).
std::string pen_change(const std::optional<Pen>& from, const Pen& to);

// How much of its cell a glyph covers, which decides the colours that can be
// seen: a blank shows only its background, a full block only its foreground.
enum class Coverage : std::uint8_t { Blank, Full, Partial };

// Whether a cell drawn with a glyph of this coverage looks the same in pens
// `a` and `b`. A blinking blank looks like a steady one; under reverse video
// every part of the pen shows.
bool looks_alike(Coverage coverage, const Pen& a, const Pen& b);

// The pen to draw a glyph of this coverage that looks as in `wanted`, changing
// as little of the `current` pen (unknown when empty) as can be seen.
Pen drawing_pen(Coverage coverage, const Pen& wanted, const std::optional<Pen>& current);

}  // namespace cpushow
