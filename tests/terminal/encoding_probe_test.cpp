#include "terminal/input/encoding_probe.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/vterm_screen.hpp"
#include "terminal/common/terminal_modes.hpp"
#include "terminal/input/repeat_probe.hpp"

namespace cpushow {
namespace {

// Only the probe's own row, at the column one glyph or its two bytes take
// the cursor to, says anything; the repeat probe's report (row 1) never does.
TEST(EncodingProbe, OnlyItsOwnReportTellsTheEncoding) {
    struct Case {
        const char* answer;
        std::optional<DecodedEncoding> decoded;
    };
    const Case cases[] = {
        {"\x1b[2;2R", DecodedEncoding::Utf8},
        {"\x1b[2;3R", DecodedEncoding::SingleBytes},
        {"\x1b[02;002R", DecodedEncoding::Utf8},
        {"\x1b[2;1R", std::nullopt},  // nothing printed at all
        {"\x1b[2;4R", std::nullopt},
        {"\x1b[1;2R", std::nullopt},  // the repeat probe's row
        {"\x1b[1;3R", std::nullopt},
        {"\x1b[2;2", std::nullopt},
        {"\x1b[?2;2R", std::nullopt},
        {"\x1b[;2R", std::nullopt},
        {"\x1b[2R", std::nullopt},
        {"\x1b[?62;22c", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decoded_encoding(c.answer), c.decoded) << (c.answer + 1);
    }
}

// In a terminal (libvterm) decoding UTF-8 and one decoding single bytes, the
// cursor is where the probe's report says each is, and nothing of the probe
// is left to see.
TEST(EncodingProbe, TheCursorTellsTheEncodingAndNothingIsLeftToSee) {
    for (const DecodedEncoding encoding : {DecodedEncoding::Utf8, DecodedEncoding::SingleBytes}) {
        SCOPED_TRACE(encoding == DecodedEncoding::Utf8 ? "UTF-8" : "single bytes");
        testing::VtermScreen terminal(25, 80);
        if (encoding == DecodedEncoding::SingleBytes) {
            terminal.decode_single_bytes();
        }
        terminal.feed(terminal_modes::enter);
        const std::string probe = encoding_probe();
        const std::size_t question = probe.find("\x1b[6n");
        ASSERT_NE(question, std::string::npos);
        terminal.feed(probe.substr(0, question));
        const std::string report = "\x1b[" + std::to_string(terminal.cursor_row() + 1) + ";" +
                                   std::to_string(terminal.cursor_column() + 1) + "R";
        EXPECT_EQ(decoded_encoding(report), encoding) << report.substr(1);
        EXPECT_FALSE(proves_repeat(report));
        terminal.feed(probe.substr(question));
        EXPECT_EQ(terminal.row_text(1), std::string(80, ' '));
        EXPECT_EQ(probe.find('\n'), std::string::npos);
    }
}

// Its bytes beyond ASCII are no C1 control (0x80-0x9F), which a terminal
// decoding single bytes could act on, and swallow the question after them.
TEST(EncodingProbe, SendsNoByteThatASingleByteTerminalTakesForAControl) {
    for (const char byte : encoding_probe()) {
        const auto code = static_cast<unsigned char>(byte);
        EXPECT_FALSE(code >= 0x80 && code < 0xA0) << int(code);
    }
}

}  // namespace
}  // namespace cpushow
