/*
 * Feeds the PSF loader with fonts built in memory, either as bytes to parse_psf_font or through a
 * file, plain or gzip-compressed, to load_psf_font. Refused input must raise FontError, and when a
 * path was given the message starts with it. Most refusal cases come from the same two builders,
 * given a wrong size or cut short. The last test ties the default font to the program: it runs the
 * show, gathers the codes on its screens and looks each one up in the font.
 */
#include "display/psf_font.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "display/cp437.hpp"
#include "support/show_driver.hpp"

namespace cpushow {
namespace {

// A PSF2 font of `glyphs` glyphs of width x height, glyph g filled with byte g,
// and a Unicode table giving glyph 65 'A' and the sequence "e + acute" (which
// is not a single character and must not count).
std::vector<std::uint8_t> psf2_font(std::uint32_t glyphs, std::uint32_t width, std::uint32_t height,
                                    bool table) {
    std::vector<std::uint8_t> bytes = {0x72, 0xB5, 0x4A, 0x86};
    // PSF2 header words are little-endian, so the low byte goes first whatever the host: 512
    // becomes 00 02 00 00.
    auto word = [&bytes](std::uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
        }
    };
    // Each row is padded to whole bytes: width 8 takes 1 byte a row and 16 for a glyph of 16 rows,
    // width 9 takes 2 and 32.
    const std::uint32_t glyph_size = (width + 7) / 8 * height;
    // The format fixes this order: version, header size, flags, glyph count, bytes per glyph,
    // height, then width. With the four magic bytes the header is 4 + 7 * 4 = 32 bytes, the size
    // given in the second word.
    word(0);
    word(32);
    word(table ? 1 : 0);
    word(glyphs);
    word(glyph_size);
    word(height);
    word(width);
    for (std::uint32_t glyph = 0; glyph < glyphs; ++glyph) {
        bytes.insert(bytes.end(), glyph_size, static_cast<std::uint8_t>(glyph));
    }
    if (table) {
        // Table entries belong to glyphs by position and 0xFF ends each one, so a glyph without
        // characters still needs its terminator or the later entries would shift.
        for (std::uint32_t glyph = 0; glyph < glyphs; ++glyph) {
            if (glyph == 65) {
                bytes.push_back('A');
                // 0xFE opens a sequence; the bytes CC 81 are the combining acute accent in UTF-8.
                bytes.insert(bytes.end(), {0xFE, 'e', 0xCC, 0x81});
            }
            if (glyph == 0xDB) {
                bytes.insert(bytes.end(), {0xE2, 0x96, 0x88});  // U+2588 full block
            }
            bytes.push_back(0xFF);
        }
    }
    return bytes;
}

// PSF1 glyphs are 8 pixels wide, so height is also the bytes per glyph. Bit 0 of mode announces
// 512 glyphs instead of 256, and the caller has to pass a count that agrees with it.
std::vector<std::uint8_t> psf1_font(std::uint8_t mode, std::uint8_t height, std::size_t glyphs) {
    std::vector<std::uint8_t> bytes = {0x36, 0x04, mode, height};
    for (std::size_t glyph = 0; glyph < glyphs; ++glyph) {
        bytes.insert(bytes.end(), height, static_cast<std::uint8_t>(glyph));
    }
    return bytes;
}

// A file of its own, removed when the test ends.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::vector<std::uint8_t>& bytes, bool compress) {
        // mkstemp writes the unique name over the X's, so it needs a writable array. It also
        // creates the file, which is then reopened by name for writing.
        std::array<char, 32> name{"/tmp/cpushow-font-XXXXXX"};
        const int fd = mkstemp(name.data());
        close(fd);
        path_ = name.data();
        if (compress) {
            gzFile file = gzopen(path_.c_str(), "wb");
            gzwrite(file, bytes.data(), static_cast<unsigned>(bytes.size()));
            gzclose(file);
        } else {
            // The stream is a temporary, closed at the end of this statement, so the bytes are in
            // the file before a test reads it. gzclose does the same for the compressed branch.
            std::ofstream(path_, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()),
                       static_cast<std::streamsize>(bytes.size()));
        }
    }
    ~TemporaryFile() { std::remove(path_.c_str()); }
    // A copy would hold the same path, and the first destructor to run would remove the file under
    // the other.
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

TEST(PsfFont, ReadsBothVersionsCompressedOrNotWithTheirSingleCharacters) {
    for (const bool compress : {false, true}) {
        const TemporaryFile file(psf2_font(512, 8, 16, true), compress);
        const Font8x16 font = load_psf_font(file.path());
        EXPECT_EQ(font.glyphs[0x41][0], 0x41) << "compressed " << compress;
        EXPECT_EQ(font.glyphs[0xFF][15], 0xFF);
        EXPECT_EQ(font.characters[0x41], U"A") << "the sequence is not a character of its own";
        EXPECT_EQ(font.characters[0xDB], U"\u2588");
        // Glyph 0x42 has just a terminator in the table, so it stands for no character.
        EXPECT_EQ(font.characters[0x42], U"");
    }
    const Font8x16 psf1 = parse_psf_font(psf1_font(0x00, 16, 256));
    EXPECT_EQ(psf1.glyphs[0xC4][7], 0xC4);
}

TEST(PsfFont, RefusesWhatIsNotAnEightBySixteenFontOfAllCodes) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* says;
    };
    auto cut = [](std::vector<std::uint8_t> bytes, std::size_t keep) {
        bytes.resize(keep);
        return bytes;
    };
    // 4 + 300 * 16 bytes leave 300 glyphs, enough for the 256 codes, yet the font is refused
    // because its mode announces 512. 32 + 255 * 16 bytes lack just the last glyph, and 20 bytes
    // end inside the header.
    const std::vector<Case> cases = {
        {"not a font", {'h', 'e', 'l', 'l', 'o'}, "not a PSF font"},
        {"empty", {}, "not a PSF font"},
        {"PSF1 of 8x14", psf1_font(0x00, 14, 256), "8x16"},
        {"PSF1 cut short", cut(psf1_font(0x01, 16, 512), 4 + 300 * 16), "cut short"},
        {"PSF2 of 9x16", psf2_font(256, 9, 16, false), "8x16"},
        {"PSF2 of 8x8", psf2_font(256, 8, 8, false), "8x16"},
        {"PSF2 of 128 glyphs", psf2_font(128, 8, 16, false), "256"},
        {"PSF2 cut short", cut(psf2_font(256, 8, 16, false), 32 + 255 * 16), "cut short"},
        {"PSF2 header cut short", cut(psf2_font(256, 8, 16, false), 20), "cut short"},
    };
    for (const Case& test : cases) {
        try {
            parse_psf_font(test.bytes);
            // Reached when nothing was thrown. ADD_FAILURE records the failure without leaving the
            // test, so the remaining cases still run.
            ADD_FAILURE() << test.name << ": accepted";
        } catch (const FontError& error) {
            EXPECT_NE(std::string(error.what()).find(test.says), std::string::npos)
                << test.name << ": " << error.what();
        }
    }
}

TEST(PsfFont, AMissingOrWrongFileIsNamedInTheError) {
    try {
        load_psf_font("/nonexistent/font.psf.gz");
        ADD_FAILURE() << "accepted";
    } catch (const FontError& error) {
        EXPECT_EQ(std::string(error.what()), "/nonexistent/font.psf.gz: No such file or directory");
    }
    const TemporaryFile file({'n', 'o', 'p', 'e'}, true);
    try {
        load_psf_font(file.path());
        ADD_FAILURE() << "accepted";
    } catch (const FontError& error) {
        // parse_psf_font is given bytes alone, so the path has to be added while loading.
        EXPECT_EQ(std::string(error.what()), file.path() + ": not a PSF font");
    }
}

// A FIFO named by mistake would block the open until a writer came: it is
// refused at once, as is anything else that is not a regular file.
TEST(PsfFont, WhatIsNotARegularFileIsRefusedWithoutWaiting) {
    // mkfifo fails on a name that exists, so the FIFO gets a new folder of its own.
    char folder[] = "/tmp/cpushow-font-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::string fifo = std::string(folder) + "/font.psf";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {fifo, std::string(folder), std::string("/dev/null")}) {
        try {
            load_psf_font(path);
            ADD_FAILURE() << path << " accepted";
        } catch (const FontError& error) {
            EXPECT_EQ(std::string(error.what()), path + ": not a regular file");
        }
    }
    ::unlink(fifo.c_str());
    ::rmdir(folder);
}

// Every code the whole show puts on the screen.
std::set<std::uint8_t> codes_the_show_draws() {
    // The set keeps a code once, however many cells and presentations repeat it.
    std::set<std::uint8_t> codes;
    for (const auto& shown : testing::run_show({}).presentations) {
        for (const Cell& cell : shown.screen.cells()) {
            codes.insert(cell.code);
        }
    }
    return codes;
}

bool blank(const Font8x16::Glyph& glyph) {
    return std::all_of(glyph.begin(), glyph.end(), [](std::uint8_t row) { return row == 0; });
}

TEST(DefaultFont, EveryCodeTheShowDrawsHasItsCodePageGlyphInCodeOrder) {
    const Font8x16 font = load_psf_font(default_font_path);
    const auto codes = codes_the_show_draws();
    // Without this, a show that drew little or nothing would let the loop below pass almost
    // unchecked.
    ASSERT_GT(codes.size(), 40U);
    for (const std::uint8_t code : codes) {
        const char32_t wanted = cp437::unicode[code];
        // Codes shown as a space need an empty glyph, and the characters the font lists for them
        // are not looked at.
        if (wanted == U' ') {
            EXPECT_TRUE(blank(font.glyphs[code])) << "code " << int(code);
            continue;
        }
        EXPECT_FALSE(blank(font.glyphs[code])) << "code " << int(code);
        // A font may list several characters for one glyph, so the wanted one has to be among
        // them, not alone.
        EXPECT_NE(font.characters[code].find(wanted), std::u32string::npos)
            << "code " << int(code) << " is not the font's glyph of U+" << std::hex
            << static_cast<unsigned>(wanted);
    }
}

}  // namespace
}  // namespace cpushow
