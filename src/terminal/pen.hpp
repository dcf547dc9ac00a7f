#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "terminal/terminal_colours.hpp"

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
// else the nearest of the xterm-256 cube and grey ramp, else of the 16 ANSI colours.
TerminalColour terminal_colour(Rgb wanted, ColourDepth depth);

// The terminal's drawing state (its SGR state) as far as the show uses it.
struct Pen {
    TerminalColour foreground{};
    TerminalColour background{};
    bool blink = false;
    bool operator==(const Pen&) const = default;
};

// The one SGR sequence that takes the terminal from pen `from` (unknown when
// empty) to `to`, or nothing when they are the same. Only a change that must
// turn an attribute off (blink) or an unknown pen starts with a reset (0).
std::string pen_change(const std::optional<Pen>& from, const Pen& to);

}  // namespace cpushow
