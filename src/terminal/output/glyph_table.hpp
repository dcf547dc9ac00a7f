#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "terminal/common/terminal_facts.hpp"
#include "terminal/output/pen.hpp"

namespace cpushow {

// How one code is sent to the terminal.
struct TerminalGlyph {
    std::array<char, 4> bytes{};
    std::uint8_t size = 0;
    bool alternate = false;  // sent in the alternate (line-drawing) character set
    Coverage coverage = Coverage::Partial;
    // The lowest code sent the same way: codes that look alike share it.
    std::uint8_t canonical = 0;
    constexpr std::string_view view() const { return {bytes.data(), size}; }
};

using GlyphTable = std::array<TerminalGlyph, 256>;

// How every code is sent: its UTF-8 glyph; or, in ASCII, the terminal's
// line-drawing character where `alternates` has one (lines and corners, double
// ones as single, the solid block, shades and a few symbols) and the ASCII
// stand-in otherwise.
GlyphTable glyph_table(GlyphSet glyphs, const AlternateCharacters& alternates);

}  // namespace cpushow
