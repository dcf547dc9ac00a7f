#include "terminal/input/repeat_probe.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/vterm_screen.hpp"
#include "terminal/common/terminal_modes.hpp"

namespace cpushow {
namespace {

// The column a terminal reports after the probe tells what it did with the
// repeat: only the column of a repeat of the probe's own glyph proves it.
TEST(RepeatProbe, OnlyTheReportOfARealRepeatProvesIt) {
    struct Case {
        const char* answer;
        bool proves;
    };
    const Case cases[] = {
        {"\x1b[1;4R", true},      {"\x1b[1;2R", false},  // nothing repeated (tmux, screen, mosh)
        {"\x1b[1;3R", false},     {"\x1b[2;4R", false}, {"\x1b[?1;4R", false},
        {"\x1b[1;04R", true},     {"\x1b[1;4", false},  {"\x1b[;4R", false},
        {"\x1b[1;99999R", false}, {"\x1b[1R", false},   {"\x1b[?62;22c", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(proves_repeat(c.answer), c.proves) << (c.answer + 1);
    }
}

// In a terminal that repeats (libvterm), the probe leaves the cursor where
// its own report says repeats work, and leaves nothing visible behind.
TEST(RepeatProbe, LeavesNothingToSeeAndTheCursorWhereARepeatTakesIt) {
    for (const GlyphSet glyphs : {GlyphSet::Utf8, GlyphSet::Ascii}) {
        testing::VtermScreen terminal(25, 80);
        terminal.feed(terminal_modes::enter);
        const std::string probe = repeat_probe(glyphs);
        const std::size_t question = probe.find("\x1b[6n");
        ASSERT_NE(question, std::string::npos);
        terminal.feed(probe.substr(0, question));
        const std::string report = "\x1b[" + std::to_string(terminal.cursor_row() + 1) + ";" +
                                   std::to_string(terminal.cursor_column() + 1) + "R";
        EXPECT_TRUE(proves_repeat(report)) << report.substr(1);
        terminal.feed(probe.substr(question));
        EXPECT_EQ(terminal.row_text(0), std::string(80, ' '));
        EXPECT_EQ(probe.find('\n'), std::string::npos);
    }
}

}  // namespace
}  // namespace cpushow
