#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "terminal/pen.hpp"

namespace cpushow {

// How the terminal is sent characters: UTF-8, or single bytes of ASCII (with
// the line-drawing characters of the alternate set where it has them).
enum class GlyphSet { Utf8, Ascii };

// The terminal's line-drawing characters, as its description lists them
// (acsc): for each VT100 line-drawing letter the byte to send for it in the
// alternate character set, or 0 where the terminal has none.
using AlternateCharacters = std::array<char, 128>;

// The alternate characters of a description's acsc string (pairs of a VT100
// letter and the terminal's byte for it).
AlternateCharacters alternate_characters_from(std::string_view acsc);

// The VT100 line-drawing letter that draws a code page 437 code, or 0 for
// none: lines and corners (double ones as single), the solid block, shades,
// and a few symbols.
char line_drawing_letter(std::uint8_t code);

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
// line-drawing character where `alternates` has one and the ASCII stand-in
// otherwise.
GlyphTable glyph_table(GlyphSet glyphs, const AlternateCharacters& alternates);

}  // namespace cpushow
