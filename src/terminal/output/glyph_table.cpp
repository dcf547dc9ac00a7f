/*
 * Works out, for each of the 256 codes, the bytes that draw it, the character set they belong to,
 * how much of the cell they cover and which code stands for it. The letters table turns
 * line_drawings round at compile time, from code to letter; glyph_table then asks whether the
 * terminal has a character for that letter. Entries are completed in code order, since a canonical
 * code is looked up among the keys of the entries before it.
 */
#include "terminal/output/glyph_table.hpp"

#include "display/cp437.hpp"

namespace cpushow {

namespace {

constexpr std::uint8_t full_block = 219;

struct LineDrawing {
    char letter;
    std::string_view codes;  // code page 437 codes drawn with it
};

// clang-format off
constexpr std::array<LineDrawing, 25> line_drawings = {{
    {'q', "\xC4\xCD"},              // ─ ═
    {'x', "\xB3\xBA"},              // │ ║
    {'l', "\xDA\xC9\xD5\xD6"},      // ┌ ╔ ╒ ╓
    {'k', "\xBF\xBB\xB8\xB7"},      // ┐ ╗ ╕ ╖
    {'m', "\xC0\xC8\xD4\xD3"},      // └ ╚ ╘ ╙
    {'j', "\xD9\xBC\xBE\xBD"},      // ┘ ╝ ╛ ╜
    {'t', "\xC3\xCC\xC6\xC7"},      // ├ ╠ ╞ ╟
    {'u', "\xB4\xB9\xB5\xB6"},      // ┤ ╣ ╡ ╢
    {'v', "\xC1\xCA\xCF\xD0"},      // ┴ ╩ ╧ ╨
    {'w', "\xC2\xCB\xD1\xD2"},      // ┬ ╦ ╤ ╥
    {'n', "\xC5\xCE\xD7\xD8"},      // ┼ ╬ ╫ ╪
    {'0', "\xDB"},                  // █
    {'a', "\xB0\xB1\xB2"},          // ░ ▒ ▓
    {'f', "\xF8"},                  // °
    {'g', "\xF1"},                  // ±
    {'y', "\xF3"},                  // ≤
    {'z', "\xF2"},                  // ≥
    {'{', "\xE3"},                  // π
    {'}', "\x9C"},                  // £
    {'~', "\x07\xF9\xFA"},          // • ∙ ·
    {'`', "\x04"},                  // ♦
    {'+', "\x1A\x10"},              // → ►
    {',', "\x1B\x11"},              // ← ◄
    {'-', "\x18\x1E"},              // ↑ ▲
    {'.', "\x19\x1F"},              // ↓ ▼
}};
// clang-format on

constexpr std::array<char, 256> letters = [] {
    // Codes that no drawing names stay 0, which glyph_table reads as having no line-drawing
    // letter.
    std::array<char, 256> table{};
    for (const LineDrawing& drawing : line_drawings) {
        for (const char code : drawing.codes) {
            // The cast matters where char is signed: \xC4 would otherwise be a negative index
            // instead of 196.
            table[static_cast<unsigned char>(code)] = drawing.letter;
        }
    }
    return table;
}();

TerminalGlyph single_byte(char byte, bool alternate) {
    TerminalGlyph glyph;
    glyph.bytes[0] = byte;
    glyph.size = 1;
    glyph.alternate = alternate;
    return glyph;
}

// How a glyph is sent, as one number: equal for glyphs sent alike.
std::uint64_t look_key(const TerminalGlyph& glyph) {
    // The glyph's bytes, four at most, end up above a low byte that holds the size and, in bit 0,
    // the set. A plain 'q' (0x71) gives 0x7102 and the same byte in the alternate set 0x7103, so
    // the two never match.
    std::uint64_t key = 0;
    for (std::size_t i = 0; i < glyph.size; ++i) {
        key = key << 8 | static_cast<unsigned char>(glyph.bytes[i]);
    }
    return key << 8 | std::uint64_t{glyph.size} << 1 | (glyph.alternate ? 1 : 0);
}

}  // namespace

GlyphTable glyph_table(GlyphSet glyphs, const AlternateCharacters& alternates) {
    GlyphTable table{};
    std::array<std::uint64_t, 256> keys{};
    for (std::size_t code = 0; code < table.size(); ++code) {
        const auto byte = static_cast<std::uint8_t>(code);
        TerminalGlyph& glyph = table[code];
        if (glyphs == GlyphSet::Utf8) {
            const std::string_view utf8 = cp437::utf8_glyph(byte);
            for (std::size_t i = 0; i < utf8.size(); ++i) {
                glyph.bytes[i] = utf8[i];
            }
            glyph.size = static_cast<std::uint8_t>(utf8.size());
        } else if (const char letter = letters[code];
                   letter != 0 && alternates[static_cast<unsigned char>(letter)] != 0) {
            glyph = single_byte(alternates[static_cast<unsigned char>(letter)], true);
        } else {
            glyph = single_byte(cp437::ascii_glyph(byte), false);
        }
        if (!glyph.alternate && glyph.view() == " ") {
            glyph.coverage = Coverage::Blank;
        } else if (code == full_block) {
            glyph.coverage =
                glyphs == GlyphSet::Utf8 || glyph.alternate ? Coverage::Full : Coverage::Partial;
        }
        // Codes sent alike share the lowest of them: compared as one number
        // each (the bytes, the count and the set), so that making the table
        // stays cheap at the start of a show.
        keys[code] = look_key(glyph);
        glyph.canonical = byte;
        // The search goes up from 0 and stops at the first match, so the lowest code wins: in
        // ASCII, if `alternates` has 'q' and sends no other letter as the same byte, 205 (═) gets
        // 196 (─).
        for (std::size_t earlier = 0; earlier < code; ++earlier) {
            if (keys[earlier] == keys[code]) {
                glyph.canonical = static_cast<std::uint8_t>(earlier);
                break;
            }
        }
    }
    return table;
}

}  // namespace cpushow
