#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

#include "e2e/pty_session.hpp"
#include "e2e/show_screens.hpp"
#include "e2e/terminal_checks.hpp"

namespace cpushow::testing {
namespace {

struct ShowCase {
    const char* name;
    int rows;
    int columns;
    TerminalEnvironment environment;
    Presentation presentation;
};

// Test output names the case only.
void PrintTo(const ShowCase& value, std::ostream* out) { *out << value.name; }

TerminalEnvironment environment_of(const char* term, const char* colorterm, const char* lang) {
    TerminalEnvironment environment;
    environment.term = term;
    environment.colorterm = colorterm;
    environment.lang = lang;
    return environment;
}

const TerminalEnvironment truecolour_utf8 =
    environment_of("xterm-256color", "truecolor", "C.UTF-8");
const TerminalEnvironment colours256 = environment_of("xterm-256color", "", "C.UTF-8");
const TerminalEnvironment colours16 = environment_of("xterm-16color", "", "C.UTF-8");
const TerminalEnvironment colours8 = environment_of("xterm", "", "C.UTF-8");
const TerminalEnvironment plain_locale = environment_of("xterm-256color", "truecolor", "C");

// The line-drawing characters of xterm-256color's description.
constexpr std::string_view xterm_line_drawing =
    "``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";

const ShowCase show_cases[] = {
    {"TrueColourIn80x25", 25, 80, truecolour_utf8, {ColourDepth::TrueColour, GlyphSet::Utf8}},
    // Odd margins: the extra row and column go below and to the right.
    {"TrueColourCentredIn101x32",
     32,
     101,
     truecolour_utf8,
     {ColourDepth::TrueColour, GlyphSet::Utf8}},
    {"Colours256In82x26", 26, 82, colours256, {ColourDepth::Colours256, GlyphSet::Utf8}},
    {"Colours16In84x27", 27, 84, colours16, {ColourDepth::Colours16, GlyphSet::Utf8}},
    {"Colours8In80x25", 25, 80, colours8, {ColourDepth::Colours8, GlyphSet::Utf8}},
    {"AsciiGlyphsInThePlainLocale",
     25,
     80,
     plain_locale,
     {ColourDepth::TrueColour, GlyphSet::Ascii, xterm_line_drawing}},
};

class WholeShow : public ::testing::TestWithParam<ShowCase> {};

// The show at each of its four key prompts is cell for cell the simulated
// host's golden screen (with this machine's label and version), shown at the
// terminal's colour depth and glyph set, centred, with the border colour of
// its scene around it; the last key ends it with exit code 0 and the terminal
// given back.
TEST_P(WholeShow, EachPromptShowsItsGoldenScreenAndTheEndGivesTheTerminalBack) {
    const ShowCase& show = GetParam();
    PtySession session(
        {.rows = show.rows, .columns = show.columns, .environment = show.environment});
    session.screen().use_palette(xterm_default_palette);

    for (const char* name : prompt_screens) {
        SCOPED_TRACE(name);
        const ShowScreen wanted = golden_for_this_machine(name);
        ASSERT_TRUE(wait_for_next_prompt(session, show.presentation));
        EXPECT_EQ(screen_difference(session.screen(), wanted, show.presentation), "");
        session.send("k");
    }

    EXPECT_EQ(session.wait_exit(), ExitStatus::exited(0));
    EXPECT_EQ(given_back_faults(session), "");
    if (show.presentation.glyphs == GlyphSet::Ascii) {
        const auto& output = session.output();
        const auto high = std::find_if(output.begin(), output.end(),
                                       [](char byte) { return (byte & 0x80) != 0; });
        EXPECT_EQ(high, output.end())
            << "a byte from 0x80 up at offset " << (high - output.begin());
    }
}

INSTANTIATE_TEST_SUITE_P(Terminals, WholeShow, ::testing::ValuesIn(show_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cpushow::testing
