/*
 * Checks what terminal_options_for makes of a terminal name, its description and the environment:
 * a refusal, or a colour depth, capabilities and a glyph set. A table of terminals drives one
 * parameterised test, and single tests cover the refusal's wording, the choice of glyphs and the
 * line-drawing set. Descriptions are read from the installed terminal database, so the expected
 * values hold only for entries that agree with them.
 */
#include "terminal/description/terminal_options.hpp"

#include <gtest/gtest.h>

namespace cpushow {
namespace {

// What the program makes of a terminal, from its real description in the
// terminal database (ncurses-base and ncurses-term).
struct DescribedCase {
    // Becomes the end of the GoogleTest test name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* name;
    const char* term;
    const char* colorterm;
    bool no_color;
    // When true the test stops after checking the refusal's text, so the depth and capabilities in
    // such a row are not compared.
    bool refused;
    ColourDepth depth;
    // REP: one sequence repeats the character before it.
    bool repeat;
    bool erase_characters;
    bool erase_line;
    // Whether erased cells take the current background colour. Without it, erasing cannot be used
    // to paint a coloured run.
    bool background_erase;
    bool solid_block;  // its line-drawing set has the solid block
};

std::string case_name(const ::testing::TestParamInfo<DescribedCase>& info) {
    return info.param.name;
}
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// DescribedCase. Failures then show the case's name instead of the struct's raw bytes.
void PrintTo(const DescribedCase& c, std::ostream* out) { *out << c.name; }

class TerminalDescriptions : public ::testing::TestWithParam<DescribedCase> {};

TEST_P(TerminalDescriptions, GiveTheDepthTheSequencesAndTheRefusal) {
    const DescribedCase& c = GetParam();
    TerminalEnvironment environment;
    environment.colorterm = c.colorterm;
    environment.no_color = c.no_color;
    const TerminalOptions options =
        terminal_options_for(c.term, read_terminal_description(c.term), environment);
    // An assertion, not an expectation: the lines below read the refusal when one is wanted and
    // the options when none is, so a mismatch must end the test here.
    ASSERT_EQ(options.refusal.has_value(), c.refused) << options.refusal.value_or("");
    if (c.refused) {
        // The message has to name the terminal and stay on one line.
        EXPECT_NE(options.refusal->find(c.term), std::string::npos) << *options.refusal;
        EXPECT_EQ(options.refusal->find('\n'), std::string::npos);
        return;
    }
    // COLORTERM=truecolor lifts xterm-256color from Colours256 to TrueColour but leaves linux at
    // Colours8 and vt100 at Monochrome. NO_COLOR wins over both, giving Monochrome even for
    // xterm-direct with truecolor. A name the database lacks is not refused: it gets Colours16, or
    // TrueColour with COLORTERM=24bit, and only erase_line among the sequences.
    EXPECT_EQ(options.depth, c.depth);
    const TerminalCapabilities& can = options.capabilities;
    EXPECT_EQ(can.repeat, c.repeat);
    EXPECT_EQ(can.erase_characters, c.erase_characters);
    EXPECT_EQ(can.erase_line, c.erase_line);
    EXPECT_EQ(can.background_erase, c.background_erase);
    // The table is indexed by the VT100 line-drawing letter, where '0' is the solid block; zero
    // means the terminal has no such character.
    EXPECT_EQ(can.alternates['0'] != 0, c.solid_block);
}

using D = ColourDepth;
// clang-format off
const DescribedCase described_cases[] = {
    // name                   TERM               COLORTERM    NO_COLOR refused depth           REP    ECH    EL     bce    block
    {"Xterm256",              "xterm-256color",  "",          false,   false,  D::Colours256,  true,  true,  true,  true,  false},
    {"XtermDirect",           "xterm-direct",    "",          false,   false,  D::TrueColour,  true,  true,  true,  true,  false},
    {"XtermEightColours",     "xterm",           "",          false,   false,  D::Colours8,    true,  true,  true,  true,  false},
    {"Xterm256WithTruecolor", "xterm-256color",  "truecolor", false,   false,  D::TrueColour,  true,  true,  true,  true,  false},
    {"Screen256",             "screen-256color", "",          false,   false,  D::Colours256,  false, false, true,  false, true},
    {"Tmux256",               "tmux-256color",   "",          false,   false,  D::Colours256,  false, false, true,  false, true},
    {"LinuxConsole",          "linux",           "",          false,   false,  D::Colours8,    false, true,  true,  true,  true},
    // The console's bright colours are bold foregrounds only, whatever else is said.
    {"LinuxSixteenColours",   "linux-16color",   "",          false,   false,  D::Colours8,    false, true,  true,  true,  true},
    {"LinuxWithTruecolor",    "linux",           "truecolor", false,   false,  D::Colours8,    false, true,  true,  true,  true},
    {"NoColorOnLinux",        "linux",           "",          true,    false,  D::Monochrome,  false, true,  true,  true,  true},
    {"Vt100",                 "vt100",           "",          false,   false,  D::Monochrome,  false, false, true,  false, false},
    {"Vt220",                 "vt220",           "",          false,   false,  D::Monochrome,  false, true,  true,  false, false},
    {"Vt100WithTruecolor",    "vt100",           "truecolor", false,   false,  D::Monochrome,  false, false, true,  false, false},
    {"MltermEightColours",    "mlterm",          "",          false,   false,  D::Colours8,    true,  true,  true,  true,  true},
    {"Vt52NotAnsi",           "vt52",            "",          false,   true,   D::Colours16,   false, false, false, false, false},
    {"Dumb",                  "dumb",            "",          false,   true,   D::Colours16,   false, false, false, false, false},
    {"LinePrinter",           "lpr",             "",          false,   true,   D::Colours16,   false, false, false, false, false},
    {"Printer",               "printer",         "",          false,   true,   D::Colours16,   false, false, false, false, false},
    {"GenericUnknown",        "unknown",         "",          false,   true,   D::Colours16,   false, false, false, false, false},
    {"UnknownName",           "no-such-terminal","",          false,   false,  D::Colours16,   false, false, true,  false, false},
    {"UnknownWith24bit",      "no-such-terminal","24bit",     false,   false,  D::TrueColour,  false, false, true,  false, false},
    {"TermUnset",             "",                "",          false,   false,  D::Colours16,   false, false, true,  false, false},
    {"NoColorOnXtermDirect",  "xterm-direct",    "truecolor", true,    false,  D::Monochrome,  true,  true,  true,  true,  false},
    {"NoColorOnDumb",         "dumb",            "",          true,    true,   D::Monochrome,  false, false, false, false, false},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Terminals, TerminalDescriptions, ::testing::ValuesIn(described_cases),
                         case_name);

// A terminal whose cursor addressing is not ANSI's would print the show's
// sequences: it is told so, as the other refusals are, in one line.
TEST(TerminalOptions, ATerminalWithoutAnsiSequencesIsRefusedForThat) {
    // The empty braces leave the environment at its defaults, so the refusal comes from the name
    // and description alone.
    const TerminalOptions vt52 =
        terminal_options_for("vt52", read_terminal_description("vt52"), {});
    ASSERT_TRUE(vt52.refusal.has_value());
    EXPECT_EQ(*vt52.refusal,
              "the terminal 'vt52' does not take ANSI control sequences, which the show needs");
}

TEST(TerminalOptions, TheLocaleDecidesTheGlyphs) {
    const TerminalDescription xterm = read_terminal_description("xterm-256color");
    // Only the last environment value differs between the two calls: true gives UTF-8 glyphs and
    // false gives ASCII, with the same description.
    EXPECT_EQ(terminal_options_for("xterm-256color", xterm, {"", false, true}).glyphs,
              GlyphSet::Utf8);
    const TerminalOptions ascii = terminal_options_for("xterm-256color", xterm, {"", false, false});
    EXPECT_EQ(ascii.glyphs, GlyphSet::Ascii);
    EXPECT_EQ(ascii.capabilities.alternates['q'], 'q');  // the horizontal line
}

// The line-drawing set is selected as the description says: G0 by ESC ( 0
// on xterm, G1 by SO and SI on the console and under screen.
TEST(TerminalOptions, TheLineDrawingSetIsSelectedAsTheDescriptionSays) {
    struct Case {
        const char* term;
        // Sent ahead of any drawing to load the set; empty when switching on does the whole job.
        const char* ready;
        const char* on;
        const char* off;
    };
    // On xterm ESC ( 0 puts the line-drawing set straight into G0 and ESC ( B puts ASCII back, so
    // nothing is prepared. The other two load it into G1 once with ESC ) 0, after which the single
    // bytes SO (0x0e) and SI (0x0f) switch to it and back. Under screen the preparation also sets
    // G0 to ASCII.
    for (const Case& c :
         {Case{"xterm-256color", "", "\x1b(0", "\x1b(B"}, Case{"linux", "\x1b)0", "\x0e", "\x0f"},
          Case{"screen-256color", "\x1b(B\x1b)0", "\x0e", "\x0f"}}) {
        SCOPED_TRACE(c.term);
        const TerminalCapabilities can =
            terminal_options_for(c.term, read_terminal_description(c.term), {"", false, false})
                .capabilities;
        EXPECT_EQ(can.alternates_ready, c.ready);
        EXPECT_EQ(can.alternates_on, c.on);
        EXPECT_EQ(can.alternates_off, c.off);
    }
}

TEST(TerminalOptions, AlternateCharactersTakeOnlyPrintablePairs) {
    // The literal is split because a hex escape takes every hex digit after it: joined up, the 0
    // would become part of \x0e. The pairs are then q-q, x-0x0e and 0-#, with a lone l at the end.
    // The third is still expected, so a rejected pair must use up both its characters and not stop
    // the reading.
    const AlternateCharacters characters = alternate_characters_from(
        "qqx\x0e"
        "0#l");
    EXPECT_EQ(characters['q'], 'q');
    EXPECT_EQ(characters['x'], 0);  // its byte is a control: not taken
    EXPECT_EQ(characters['0'], '#');
    EXPECT_EQ(characters['l'], 0);  // a letter without its byte
}

}  // namespace
}  // namespace cpushow
