/*
 * Turns a PSF console font into a Font8x16. load_psf_font reads the whole file through zlib into
 * memory and hands the bytes to parse_psf_font, which chooses the PSF1 or PSF2 parser by the
 * opening bytes. Each parser checks the glyph shape and the length before it copies any bitmap, so
 * the copying helper does no checks of its own. The Unicode table comes last and is optional.
 * Failures travel as FontError, and the loader puts the path in front of those from the parsers.
 */
#include "display/psf_font.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

namespace cpushow {
namespace {

constexpr std::size_t glyph_rows = 16;
constexpr std::size_t glyph_count = 256;
// Larger than any console font; a bound so a wrong file cannot fill memory.
constexpr std::size_t largest_font_file = 1 << 22;

// Needs four bytes from `at`; parse_psf2 makes sure of its 32-byte header before the first call.
// The bytes 00 02 00 00 give 512.
std::uint32_t little_endian(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 16 |
           static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

// Needs at least 256 * 16 = 4096 bytes, which both parsers have checked. Glyphs past the first 256
// of a larger font are left out.
void copy_glyphs(Font8x16& font, std::span<const std::uint8_t> bitmaps) {
    for (std::size_t code = 0; code < glyph_count; ++code) {
        std::memcpy(font.glyphs[code].data(), bitmaps.data() + code * glyph_rows, glyph_rows);
    }
}

// PSF1's table: per glyph, UCS-2 little-endian characters, then sequences
// each opened by FFFE, closed by FFFF. Only the single characters count.
void read_psf1_table(Font8x16& font, std::span<const std::uint8_t> table, std::size_t glyphs) {
    std::size_t glyph = 0;
    bool in_sequence = false;
    // A table that ends early is no error: the remaining glyphs keep empty character lists, and an
    // odd last byte is ignored.
    for (std::size_t at = 0; at + 1 < table.size() && glyph < glyphs; at += 2) {
        // The bytes 3A 26 give 0x263A.
        const auto value = static_cast<char32_t>(table[at] | table[at + 1] << 8);
        if (value == 0xFFFF) {
            ++glyph;
            in_sequence = false;
        } else if (value == 0xFFFE) {
            // Stays set until the glyph is closed, so everything after the first sequence mark is
            // skipped, further sequences included.
            in_sequence = true;
        } else if (!in_sequence && glyph < glyph_count) {
            // In a 512-glyph font the entries from 256 on are walked through but not stored, as
            // `characters` has only 256 places.
            font.characters[glyph] += value;
        }
    }
}

// PSF2's table: per glyph, UTF-8 characters, sequences opened by FE, the glyph
// closed by FF.
void read_psf2_table(Font8x16& font, std::span<const std::uint8_t> table, std::size_t glyphs) {
    std::size_t glyph = 0;
    bool in_sequence = false;
    std::size_t at = 0;
    while (at < table.size() && glyph < glyphs) {
        const std::uint8_t lead = table[at];
        // FF and FE never occur in UTF-8, so they can be told apart before any decoding.
        if (lead == 0xFF) {
            ++glyph;
            in_sequence = false;
            ++at;
            continue;
        }
        if (lead == 0xFE) {
            in_sequence = true;
            ++at;
            continue;
        }
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        // A character cut off by the end of the table is dropped; those already read are kept.
        if (at + length > table.size()) {
            break;
        }
        // The shift leaves just the payload bits of the lead byte: 1F for two bytes, 0F for three,
        // 07 for four. E2 98 BA starts as 2, becomes 0x98 and then 0x263A.
        char32_t value = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t i = 1; i < length; ++i) {
            value = value << 6 | (table[at + i] & 0x3F);
        }
        if (!in_sequence && glyph < glyph_count) {
            font.characters[glyph] += value;
        }
        at += length;
    }
}

// Reads bytes 2 and 3 unchecked, relying on parse_psf_font having seen at least four.
Font8x16 parse_psf1(std::span<const std::uint8_t> bytes) {
    constexpr std::size_t header = 4;
    const std::uint8_t mode = bytes[2];
    const std::size_t glyphs = (mode & 0x01) != 0 ? 512 : 256;
    if (bytes[3] != glyph_rows) {
        throw FontError("a PSF1 font of " + std::to_string(bytes[3]) +
                        " rows a glyph; the screen needs 8x16");
    }
    if (bytes.size() < header + glyphs * glyph_rows) {
        throw FontError("the PSF1 font is cut short");
    }
    Font8x16 font;
    copy_glyphs(font, bytes.subspan(header));
    if ((mode & 0x02) != 0) {  // has a Unicode table
        // The table follows all the glyphs in the file, not just the 256 that were copied.
        read_psf1_table(font, bytes.subspan(header + glyphs * glyph_rows), glyphs);
    }
    return font;
}

Font8x16 parse_psf2(std::span<const std::uint8_t> bytes) {
    constexpr std::size_t fixed_header = 32;
    if (bytes.size() < fixed_header) {
        throw FontError("the PSF2 font is cut short");
    }
    const std::size_t header = little_endian(bytes, 8);
    const std::uint32_t flags = little_endian(bytes, 12);
    const std::size_t glyphs = little_endian(bytes, 16);
    const std::size_t glyph_size = little_endian(bytes, 20);
    const std::uint32_t height = little_endian(bytes, 24);
    const std::uint32_t width = little_endian(bytes, 28);
    if (width != 8 || height != glyph_rows || glyph_size != glyph_rows) {
        throw FontError("a PSF2 font of " + std::to_string(width) + "x" + std::to_string(height) +
                        "; the screen needs 8x16");
    }
    if (glyphs < glyph_count) {
        throw FontError("a font of " + std::to_string(glyphs) + " glyphs; the screen needs 256");
    }
    // The order matters: once the header is known to fit, the subtraction cannot wrap. Dividing
    // instead of multiplying keeps a huge glyph count from overflowing. With a 32-byte header,
    // 4128 bytes hold exactly 256 glyphs.
    if (header < fixed_header || header > bytes.size() ||
        (bytes.size() - header) / glyph_size < glyphs) {
        throw FontError("the PSF2 font is cut short");
    }
    Font8x16 font;
    // The bitmaps start where the header's own length field says, so a header longer than 32 bytes
    // is stepped over.
    copy_glyphs(font, bytes.subspan(header));
    if ((flags & 0x01) != 0) {  // has a Unicode table
        read_psf2_table(font, bytes.subspan(header + glyphs * glyph_size), glyphs);
    }
    return font;
}

}  // namespace

Font8x16 parse_psf_font(std::span<const std::uint8_t> bytes) {
    if (bytes.size() >= 4 && bytes[0] == 0x36 && bytes[1] == 0x04) {
        return parse_psf1(bytes);
    }
    if (bytes.size() >= 4 && bytes[0] == 0x72 && bytes[1] == 0xB5 && bytes[2] == 0x4A &&
        bytes[3] == 0x86) {
        return parse_psf2(bytes);
    }
    throw FontError("not a PSF font");
}

Font8x16 load_psf_font(const std::string& path) {
    // Opened without waiting, so that a FIFO or a device named by mistake
    // is refused at once rather than waited on; only a regular file is read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        throw FontError(path + ": " + std::strerror(errno));
    }
    struct stat status {};
    // The open descriptor is examined rather than the path, so the file checked is the one that is
    // read.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        throw FontError(path + ": not a regular file");
    }
    // gzread reads a file that is not compressed as it stands.
    const std::unique_ptr<gzFile_s, int (*)(gzFile)> file(gzdopen(fd, "rb"), gzclose);
    // On success the gzFile owns the descriptor and gzclose closes it. When gzdopen fails the
    // descriptor is still ours to close.
    if (!file) {
        ::close(fd);
        throw FontError(path + ": " + std::strerror(ENOMEM));
    }
    std::vector<std::uint8_t> bytes;
    std::array<std::uint8_t, 8192> chunk{};
    for (;;) {
        const int got = gzread(file.get(), chunk.data(), static_cast<unsigned>(chunk.size()));
        if (got < 0) {
            int code = 0;
            // The text belongs to the gzFile, so it is copied into the message before unwinding
            // closes the file.
            throw FontError(path + ": " + gzerror(file.get(), &code));
        }
        if (got == 0) {
            break;
        }
        bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + got);
        // Counts uncompressed bytes, so a small file that expands enormously is stopped too, at
        // most one chunk past the limit.
        if (bytes.size() > largest_font_file) {
            throw FontError(path + ": too large for a console font");
        }
    }
    try {
        return parse_psf_font(bytes);
    } catch (const FontError& error) {
        throw FontError(path + ": " + error.what());
    }
}

}  // namespace cpushow
