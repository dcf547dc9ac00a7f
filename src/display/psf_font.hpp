#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

namespace cpushow {

// An 8x16 text-mode font: one glyph for each of the 256 character codes, in
// code order, each sixteen rows of eight pixels (bit 7 the leftmost), and for
// each glyph the characters the font says it draws (from the font's Unicode
// table; empty when it has none).
struct Font8x16 {
    using Glyph = std::array<std::uint8_t, 16>;
    std::array<Glyph, 256> glyphs{};
    std::array<std::u32string, 256> characters{};
};

struct FontError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The VGA's own 8x16 font, as Debian's console-data package ships it.
inline constexpr const char* default_font_path = "/usr/share/consolefonts/default8x16.psf.gz";
inline constexpr const char* default_font_package = "console-data";

// Reads a PSF1 or PSF2 font of at least 256 glyphs of 8x16 from its bytes
// (already uncompressed). Throws FontError saying what is wrong.
Font8x16 parse_psf_font(std::span<const std::uint8_t> bytes);

// Reads a PSF font file, gzip-compressed or not. Throws FontError naming the
// file and what is wrong with it.
Font8x16 load_psf_font(const std::string& path);

}  // namespace cpushow
