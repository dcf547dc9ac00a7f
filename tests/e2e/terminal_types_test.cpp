#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/pty_session.hpp"
#include "e2e/show_screens.hpp"
#include "e2e/terminal_checks.hpp"
#include "terminal/output/terminal_colours.hpp"

namespace cpushow::testing {
namespace {

constexpr const char* prompt_screens[] = {"title_prompt", "pattern_prompt", "report_prompt",
                                          "contact_prompt"};

TerminalEnvironment environment_of(const char* term, const char* colorterm = "",
                                   std::vector<std::string> others = {}) {
    TerminalEnvironment environment;
    environment.term = term;
    environment.colorterm = colorterm;
    environment.others = std::move(others);
    return environment;
}

// The parameters of every control sequence with final byte `final` in `bytes`.
std::vector<std::string> control_sequences(std::string_view bytes, char final) {
    std::vector<std::string> found;
    for (std::size_t at = bytes.find("\x1b["); at != std::string_view::npos;
         at = bytes.find("\x1b[", at + 1)) {
        std::size_t end = at + 2;
        while (end < bytes.size() &&
               (std::isdigit(static_cast<unsigned char>(bytes[end])) != 0 || bytes[end] == ';' ||
                bytes[end] == '?' || bytes[end] == ':')) {
            ++end;
        }
        if (end < bytes.size() && bytes[end] == final) {
            found.emplace_back(bytes.substr(at + 2, end - at - 2));
        }
    }
    return found;
}

// An SGR parameter that chooses a colour: 30-38, 40-48, 90-97, 100-107 (39
// and 49, the defaults, too).
bool chooses_colour(std::string_view parameters) {
    std::size_t start = 0;
    while (start <= parameters.size()) {
        const std::size_t end = std::min(parameters.find(';', start), parameters.size());
        const std::string_view parameter = parameters.substr(start, end - start);
        if (!parameter.empty()) {
            const int value = std::stoi(std::string(parameter));
            if ((value >= 30 && value <= 49) || (value >= 90 && value <= 107)) {
                return true;
            }
        }
        start = end + 1;
    }
    return false;
}

// Steps through the show to the end, answering each prompt: true when every
// prompt showed its golden screen at `presentation`.
void runs_through_its_golden_screens(PtySession& session, const Presentation& presentation) {
    for (const char* name : prompt_screens) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(wait_for_next_prompt(session, presentation));
        EXPECT_EQ(screen_difference(session.screen(), golden_for_this_machine(name), presentation),
                  "");
        session.send("k");
    }
    EXPECT_EQ(session.wait_exit(), ExitStatus::exited(0));
    EXPECT_EQ(given_back_faults(session), "");
}

struct DescribedCase {
    const char* name;
    TerminalEnvironment environment;
    Presentation presentation;
    // Sequences the description does not have, which must never be sent:
    // REP (b), ECH (X), EL (K).
    std::string_view absent_finals;
};

// Test output names the case only.
void PrintTo(const DescribedCase& value, std::ostream* out) { *out << value.name; }

const DescribedCase described_cases[] = {
    // The description's RGB flag alone gives 24-bit colour.
    {"DirectColourFromTheDescription",
     environment_of("xterm-direct"),
     {ColourDepth::TrueColour, GlyphSet::Utf8},
     ""},
    // No rep, ech or bce: runs are printed, erases only reach the line's end.
    {"Screen256WithoutRepeatsOrCharacterErases",
     environment_of("screen-256color"),
     {ColourDepth::Colours256, GlyphSet::Utf8},
     "bX"},
    // Neither TERM nor a known description: 16 colours and nothing beyond
    // erasing to the line's end.
    {"UnsetTermGetsTheSafeDefault",
     environment_of(""),
     {ColourDepth::Colours16, GlyphSet::Utf8},
     "bX"},
    {"UnknownTermGetsTheSafeDefault",
     environment_of("no-such-terminal"),
     {ColourDepth::Colours16, GlyphSet::Utf8},
     "bX"},
};

class DescribedTerminal : public ::testing::TestWithParam<DescribedCase> {};

// The terminal's description decides the colour depth and which sequences
// are sent; every prompt still shows its golden screen.
TEST_P(DescribedTerminal, ShowsTheGoldenScreensWithOnlyWhatTheDescriptionHas) {
    const DescribedCase& described = GetParam();
    PtySession session({.environment = described.environment});
    session.screen().use_palette(xterm_default_palette);
    runs_through_its_golden_screens(session, described.presentation);
    for (const char final : described.absent_finals) {
        EXPECT_EQ(control_sequences(session.output(), final), std::vector<std::string>{})
            << "CSI ... " << final << " was sent";
    }
}

INSTANTIATE_TEST_SUITE_P(Terminals, DescribedTerminal, ::testing::ValuesIn(described_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A terminal that cannot place its cursor, prints on paper or is only a
// generic type gets one line saying so, exit code 1, and nothing else: no
// mode, no colour, its settings as they were.
TEST(DumbTerminal, IsRefusedWithAMessageAndLeftUntouched) {
    for (const std::string term : {"dumb", "lpr", "unknown"}) {
        SCOPED_TRACE(term);
        PtySession session({.environment = environment_of(term.c_str()), .before_start = ""});
        EXPECT_EQ(session.wait_exit(), ExitStatus::exited(1));
        EXPECT_EQ(session.output(), "cpushow: the terminal '" + term +
                                        "' cannot place its cursor, which the show needs\r\n");
        const auto now = session.settings_now();
        ASSERT_TRUE(now.has_value());
        EXPECT_EQ(settings_difference(session.settings_at_start(), *now), "");
    }
}

// Outside a UTF-8 locale the title's flag is drawn in solid blocks from the
// terminal's line-drawing set where its description has them (screen's
// does), and no byte from 0x80 up is sent.
TEST(PlainLocale, DrawsTheFlagsBlocksWithTheLineDrawingSet) {
    TerminalEnvironment environment = environment_of("screen-256color");
    environment.lang = "C";
    PtySession session({.environment = environment});
    // libvterm shows the line-drawing set's block as the letter, so the bytes tell.
    constexpr std::string_view solid_block = "\x1b(00";
    EXPECT_TRUE(session.wait_until([&](const VtermScreen&) {
        return session.output().find(solid_block) != std::string::npos;
    }));
    session.signal(SIGTERM);
    EXPECT_EQ(session.wait_exit(), ExitStatus::killed_by(SIGTERM));
    const auto& output = session.output();
    EXPECT_EQ(
        std::count_if(output.begin(), output.end(), [](char byte) { return (byte & 0x80) != 0; }),
        0);
}

// NO_COLOR: the whole show in monochrome, with not one colour chosen.
TEST(NoColor, ShowsTheShowWithoutAColourSequence) {
    PtySession session(
        {.environment = environment_of("xterm-256color", "truecolor", {"NO_COLOR=1"})});
    for (int prompt = 0; prompt < 4; ++prompt) {
        ASSERT_TRUE(session.wait_until([](const VtermScreen& screen) {
            return screen.row_text(23).find("PRESS: A Key to Continue...") != std::string::npos;
        }));
        session.send("k");
        ASSERT_TRUE(session.wait_until([](const VtermScreen& screen) {
            return screen.row_text(23).find("PRESS: A Key to Continue...") == std::string::npos;
        }));
    }
    EXPECT_EQ(session.wait_exit(), ExitStatus::exited(0));
    for (const std::string& parameters : control_sequences(session.output(), 'm')) {
        EXPECT_FALSE(chooses_colour(parameters)) << "SGR " << parameters;
    }
}

// With 16 colours each text is drawn in the terminal colours that look
// nearest, as xterm's default palette shows them, so that none becomes hard
// to read: every letter and digit of the report stands out from its
// background by at least 3:1.
TEST(SixteenColours, ReportTextsAreReadableInXtermsPalette) {
    PtySession session({.environment = environment_of("xterm")});
    session.screen().use_palette(xterm_default_palette);
    const Presentation presentation{ColourDepth::Colours16, GlyphSet::Utf8};
    for (int prompt = 0; prompt < 3; ++prompt) {
        ASSERT_TRUE(wait_for_next_prompt(session, presentation));
        if (prompt < 2) {
            session.send("k");
        }
    }
    const VtermScreen& screen = session.screen();
    int letters = 0;
    for (int row = 0; row < screen.rows(); ++row) {
        for (int column = 0; column < screen.columns(); ++column) {
            const auto cell = screen.cell(row, column);
            if (cell.glyph >= 0x80 || std::isalnum(static_cast<int>(cell.glyph)) == 0) {
                continue;
            }
            ++letters;
            EXPECT_GE(contrast_ratio(cell.foreground, cell.background), 3.0)
                << "row " << row + 1 << ", column " << column + 1;
        }
    }
    EXPECT_GT(letters, 40);
}

// A terminal that answers the palette question gets each VGA colour drawn in
// the entry that looks nearest in its answer: one that shows the VGA's own
// colours gets light grey as its light grey (7), where xterm's default
// palette would give its dark grey (8), and the brown as its brown (3).
TEST(SixteenColours, ColoursAreChosenFromThePaletteTheTerminalAnswers) {
    PtySession session({.environment = environment_of("xterm")});
    // The prompt is looked for in xterm's colours; the cells are compared by index.
    session.screen().use_palette(xterm_default_palette);
    ASSERT_TRUE(session.wait_until(
        [&](const VtermScreen&) { return session.output().find("\x1b[c") != std::string::npos; }));
    ASSERT_NE(session.output().find("\x1b]4;15;?"), std::string::npos);
    std::string answers;
    const auto channel = [](std::uint8_t value) {
        char digits[8];
        std::snprintf(digits, sizeof digits, "%02x%02x", value, value);
        return std::string(digits);
    };
    for (int ansi = 0; ansi < 16; ++ansi) {
        const Rgb& rgb = vga_ansi_palette[static_cast<std::size_t>(ansi)];
        answers += "\x1b]4;" + std::to_string(ansi) + ";rgb:" + channel(rgb.red) + "/" +
                   channel(rgb.green) + "/" + channel(rgb.blue) + "\x1b\\";
    }
    answers += "\x1b[?62;22c";
    session.send(answers);

    const Presentation presentation{ColourDepth::Colours16, GlyphSet::Utf8};
    for (int prompt = 0; prompt < 3; ++prompt) {
        ASSERT_TRUE(wait_for_next_prompt(session, presentation));
        if (prompt < 2) {
            session.send("k");
        }
    }
    const ShowScreen report = golden_for_this_machine("report_prompt");
    int light_grey = 0;
    for (int row = 1; row <= 25; ++row) {
        for (int column = 1; column <= 80; ++column) {
            const ShowCell& wanted = report.at(row, column);
            if (wanted.code == 219) {
                continue;  // a full block shows no background
            }
            const int background = background_of(wanted.attribute);
            light_grey += background == 7 ? 1 : 0;
            EXPECT_EQ(session.screen().cell(row - 1, column - 1).background_index,
                      ansi_of_vga(background))
                << "row " << row << ", column " << column;
        }
    }
    EXPECT_GT(light_grey, 0);
}

}  // namespace
}  // namespace cpushow::testing
