#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace cpushow {

// Code page 437 as a terminal shows it. Every code has a glyph: the codes the
// console treats as controls (7, 9-13, 28-31) are shown as their glyphs too,
// so no cell content can ever reach the terminal as a control byte.
namespace cp437 {

// The Unicode glyph of each code. 0, 32 and 255 (a no-break space) are a plain space.
// Sixteen codes a line, as the code page is drawn.
// clang-format off
inline constexpr std::array<char32_t, 256> unicode = {
    // 0x00
    U' ', U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○', U'◙', U'♂', U'♀', U'♪', U'♫', U'☼',
    // 0x10
    U'►', U'◄', U'↕', U'‼', U'¶', U'§', U'▬', U'↨', U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼',
    // 0x20
    U' ', U'!', U'"', U'#', U'$', U'%', U'&', U'\'', U'(', U')', U'*', U'+', U',', U'-', U'.', U'/',
    // 0x30
    U'0', U'1', U'2', U'3', U'4', U'5', U'6', U'7', U'8', U'9', U':', U';', U'<', U'=', U'>', U'?',
    // 0x40
    U'@', U'A', U'B', U'C', U'D', U'E', U'F', U'G', U'H', U'I', U'J', U'K', U'L', U'M', U'N', U'O',
    // 0x50
    U'P', U'Q', U'R', U'S', U'T', U'U', U'V', U'W', U'X', U'Y', U'Z', U'[', U'\\', U']', U'^', U'_',
    // 0x60
    U'`', U'a', U'b', U'c', U'd', U'e', U'f', U'g', U'h', U'i', U'j', U'k', U'l', U'm', U'n', U'o',
    // 0x70
    U'p', U'q', U'r', U's', U't', U'u', U'v', U'w', U'x', U'y', U'z', U'{', U'|', U'}', U'~', U'⌂',
    // 0x80
    U'Ç', U'ü', U'é', U'â', U'ä', U'à', U'å', U'ç', U'ê', U'ë', U'è', U'ï', U'î', U'ì', U'Ä', U'Å',
    // 0x90
    U'É', U'æ', U'Æ', U'ô', U'ö', U'ò', U'û', U'ù', U'ÿ', U'Ö', U'Ü', U'¢', U'£', U'¥', U'₧', U'ƒ',
    // 0xA0
    U'á', U'í', U'ó', U'ú', U'ñ', U'Ñ', U'ª', U'º', U'¿', U'⌐', U'¬', U'½', U'¼', U'¡', U'«', U'»',
    // 0xB0
    U'░', U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖', U'╕', U'╣', U'║', U'╗', U'╝', U'╜', U'╛', U'┐',
    // 0xC0
    U'└', U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟', U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'╧',
    // 0xD0
    U'╨', U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫', U'╪', U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀',
    // 0xE0
    U'α', U'ß', U'Γ', U'π', U'Σ', U'σ', U'µ', U'τ', U'Φ', U'Θ', U'Ω', U'δ', U'∞', U'φ', U'ε', U'∩',
    // 0xF0
    U'≡', U'±', U'≥', U'≤', U'⌠', U'⌡', U'÷', U'≈', U'°', U'∙', U'·', U'√', U'ⁿ', U'²', U'■', U' ',
};

// A printable ASCII byte standing in for each code where the terminal cannot
// show UTF-8: lines become + - | =, blocks and dark shades #, light shades :,
// accented letters their base letter, symbols something of the same shape.
// One row of sixteen codes a line, as the glyph table above.
inline constexpr std::array<std::string_view, 16> ascii_rows = {
    " @@v****#o#oodd*",   // 0x00 ☺☻♥♦♣♠•◘○◙♂♀♪♫☼
    "><|!PS-|^v><L-^v",   // 0x10 ►◄↕‼¶§▬↨↑↓→←∟↔▲▼
    " !\"#$%&'()*+,-./",  // 0x20
    "0123456789:;<=>?",   // 0x30
    "@ABCDEFGHIJKLMNO",   // 0x40
    "PQRSTUVWXYZ[\\]^_",  // 0x50
    "`abcdefghijklmno",   // 0x60
    "pqrstuvwxyz{|}~^",   // 0x70 ends with ⌂
    "CueaaaaceeeiiiAA",   // 0x80 ÇüéâäàåçêëèïîìÄÅ
    "EaAooouuyOUcLYPf",   // 0x90 ÉæÆôöòûùÿÖÜ¢£¥₧ƒ
    "aiounNao?--%%!<>",   // 0xA0 áíóúñÑªº¿⌐¬½¼¡«»
    "::#|++++++|+++++",   // 0xB0 ░▒▓│┤╡╢╖╕╣║╗╝╜╛┐
    "++++-++++++++=++",   // 0xC0 └┴┬├─┼╞╟╚╔╩╦╠═╬╧
    "+++++++++++#####",   // 0xD0 ╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀
    "aBGpSsutFOOd8fen",   // 0xE0 αßΓπΣσµτΦΘΩδ∞φε∩
    "=+><()/~o..vn2# ",   // 0xF0 ≡±≥≤⌠⌡÷≈°∙·√ⁿ²■ and the no-break space
};
// clang-format on

inline constexpr std::array<char, 256> ascii = [] {
    std::array<char, 256> table{};
    for (std::size_t row = 0; row < ascii_rows.size(); ++row) {
        for (std::size_t column = 0; column < 16; ++column) {
            table[row * 16 + column] = ascii_rows[row].at(column);
        }
    }
    return table;
}();

static_assert(
    [] {
        for (auto row : ascii_rows) {
            if (row.size() != 16) {
                return false;
            }
        }
        return true;
    }(),
    "sixteen stand-ins a row");

// UTF-8 encoding of one glyph, at most three bytes for this table.
struct Utf8Glyph {
    std::array<char, 4> bytes{};
    std::uint8_t size = 0;
    constexpr std::string_view view() const { return {bytes.data(), size}; }
};

constexpr Utf8Glyph encode_utf8(char32_t point) {
    Utf8Glyph glyph;
    auto put = [&glyph](unsigned value) {
        glyph.bytes[glyph.size++] = static_cast<char>(static_cast<unsigned char>(value));
    };
    if (point < 0x80) {
        put(point);
    } else if (point < 0x800) {
        put(0xC0 | (point >> 6));
        put(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        put(0xE0 | (point >> 12));
        put(0x80 | ((point >> 6) & 0x3F));
        put(0x80 | (point & 0x3F));
    } else {
        put(0xF0 | (point >> 18));
        put(0x80 | ((point >> 12) & 0x3F));
        put(0x80 | ((point >> 6) & 0x3F));
        put(0x80 | (point & 0x3F));
    }
    return glyph;
}

inline constexpr std::array<Utf8Glyph, 256> utf8 = [] {
    std::array<Utf8Glyph, 256> table{};
    for (std::size_t code = 0; code < table.size(); ++code) {
        table[code] = encode_utf8(unicode[code]);
    }
    return table;
}();

constexpr std::string_view utf8_glyph(std::uint8_t code) { return utf8[code].view(); }
constexpr char ascii_glyph(std::uint8_t code) { return ascii[code]; }

// The code whose glyph is this character, among the codes a typed character
// can stand for: printable ASCII as itself and the glyphs of 128-255 (the
// no-break space as 255). The glyphs of the control codes and of 127 give none.
namespace detail {

struct CodeOfGlyph {
    char32_t point;
    std::uint8_t code;
};

// The glyphs of 128-254 sorted by code point, so that a typed character
// finds its code in a few steps rather than a scan of the whole set.
constexpr std::array<CodeOfGlyph, 127> codes_by_glyph = [] {
    std::array<CodeOfGlyph, 127> table{};
    for (std::size_t code = 0x80; code < 0xFF; ++code) {
        table[code - 0x80] = {unicode[code], static_cast<std::uint8_t>(code)};
    }
    std::sort(table.begin(), table.end(),
              [](CodeOfGlyph a, CodeOfGlyph b) { return a.point < b.point; });
    return table;
}();
static_assert(std::adjacent_find(codes_by_glyph.begin(), codes_by_glyph.end(),
                                 [](CodeOfGlyph a, CodeOfGlyph b) { return a.point == b.point; }) ==
                  codes_by_glyph.end(),
              "each glyph of 128-254 belongs to one code");

}  // namespace detail

constexpr std::optional<std::uint8_t> code_of(char32_t point) {
    if (point >= 0x20 && point < 0x7F) {
        return static_cast<std::uint8_t>(point);
    }
    if (point == U'\u00A0') {
        return 255;
    }
    const auto* found = std::lower_bound(
        detail::codes_by_glyph.begin(), detail::codes_by_glyph.end(), point,
        [](detail::CodeOfGlyph entry, char32_t wanted) { return entry.point < wanted; });
    if (found != detail::codes_by_glyph.end() && found->point == point) {
        return found->code;
    }
    return std::nullopt;
}

}  // namespace cp437
}  // namespace cpushow
