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

#include "e2e/golden_run.hpp"
#include "e2e/pty_session.hpp"
#include "e2e/show_screens.hpp"
#include "e2e/terminal_checks.hpp"
#include "terminal/input/colour_query.hpp"
#include "terminal/input/repeat_probe.hpp"

namespace cpushow::testing {
namespace {

// screen-256color's line-drawing characters (its acsc).
constexpr std::string_view screen_line_drawing =
    "++,,--..00``aaffgghhiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";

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

// The numbers of an SGR's parameters, empty ones left out.
std::vector<int> sgr_values(std::string_view parameters) {
    std::vector<int> values;
    std::size_t start = 0;
    while (start <= parameters.size()) {
        const std::size_t end = std::min(parameters.find(';', start), parameters.size());
        const std::string_view parameter = parameters.substr(start, end - start);
        if (!parameter.empty()) {
            values.push_back(std::stoi(std::string(parameter)));
        }
        start = end + 1;
    }
    return values;
}

// An SGR parameter that chooses a colour: 30-38, 40-48, 90-97, 100-107 (39
// and 49, the defaults, too).
bool chooses_colour(std::string_view parameters) {
    const std::vector<int> values = sgr_values(parameters);
    return std::any_of(values.begin(), values.end(), [](int value) {
        return (value >= 30 && value <= 49) || (value >= 90 && value <= 107);
    });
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
    // Colours by name: light grey as white (7), not the bright black that
    // xterm's palette shows nearer; bright ones by 90-97 with sixteen, by
    // bold with eight. A terminal that never answers proves no repeats.
    {"SixteenColoursByName",
     environment_of("xterm-16color"),
     {ColourDepth::Colours16, GlyphSet::Utf8},
     "b"},
    {"EightColoursByName", environment_of("xterm"), {ColourDepth::Colours8, GlyphSet::Utf8}, "b"},
    // Outside a UTF-8 locale too every full block is a blank on its colour,
    // and the boxes' lines come from the line-drawing set.
    {"PlainLocale",
     []() {
         TerminalEnvironment environment = environment_of("screen-256color");
         environment.lang = "C";
         return environment;
     }(),
     {ColourDepth::Colours256, GlyphSet::Ascii, screen_line_drawing},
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
    // The frames, without the question whether the terminal repeats (which
    // this one, never answering, does not prove).
    std::string frames = session.output();
    const std::string probe = repeat_probe(described.presentation.glyphs);
    if (const std::size_t at = frames.find(probe); at != std::string::npos) {
        frames.erase(at, probe.size());
    }
    for (const char final : described.absent_finals) {
        EXPECT_EQ(control_sequences(frames, final), std::vector<std::string>{})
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

// The description's REP is used only once the terminal's cursor report
// shows that it repeated the probe's glyph; either way every prompt is the
// show's own screen.
TEST(Repeats, AreUsedOnlyWhenTheTerminalsCursorReportProvesThem) {
    struct Case {
        const char* report;
        bool repeats;
    };
    for (const Case c : {Case{"\x1b[1;4R", true}, Case{"\x1b[1;2R", false}}) {
        SCOPED_TRACE(c.report + 1);
        PtySession session({.environment = environment_of("xterm-256color", "truecolor")});
        session.answer_output = [&c](std::string_view bytes) {
            std::string answers;
            if (bytes.find("\x1b[6n") != std::string_view::npos) {
                answers += c.report;
            }
            if (bytes.find("\x1b[c") != std::string_view::npos) {
                answers += "\x1b[?62;22c";
            }
            return answers;
        };
        runs_through_its_golden_screens(session, truecolour);
        std::string frames = session.output();
        const std::string probe = repeat_probe(GlyphSet::Utf8);
        const std::size_t probed = frames.find(probe);
        ASSERT_NE(probed, std::string::npos);
        frames.erase(probed, probe.size());
        EXPECT_EQ(control_sequences(frames, 'b').empty(), !c.repeats);
    }
}

// Outside a UTF-8 locale no byte from 0x80 up is sent.
TEST(PlainLocale, SendsOnlyAscii) {
    TerminalEnvironment environment = environment_of("screen-256color");
    environment.lang = "C";
    PtySession session({.environment = environment});
    const Presentation presentation{ColourDepth::Colours256, GlyphSet::Ascii, screen_line_drawing};
    ASSERT_TRUE(wait_for_next_prompt(session, presentation));
    session.signal(SIGTERM);
    EXPECT_EQ(session.wait_exit(), ExitStatus::killed_by(SIGTERM));
    const auto& output = session.output();
    EXPECT_EQ(
        std::count_if(output.begin(), output.end(), [](char byte) { return (byte & 0x80) != 0; }),
        0);
}

// With sixteen colours the bright ones are 90-97 and nothing is bold; with
// eight they are bold and 90-97 are never sent.
TEST(NamedColours, BrightIsNinetiesWithSixteenAndBoldWithEight) {
    for (const bool sixteen : {true, false}) {
        SCOPED_TRACE(sixteen ? "xterm-16color" : "xterm");
        PtySession session({.environment = environment_of(sixteen ? "xterm-16color" : "xterm")});
        session.screen().use_palette(xterm_default_palette);
        const Presentation presentation{sixteen ? ColourDepth::Colours16 : ColourDepth::Colours8,
                                        GlyphSet::Utf8};
        for (int prompt = 0; prompt < 3; ++prompt) {
            ASSERT_TRUE(wait_for_next_prompt(session, presentation));
            session.send("k");
        }
        session.signal(SIGTERM);
        EXPECT_EQ(session.wait_exit(), ExitStatus::killed_by(SIGTERM));
        // The frames, without the questions whether the terminal shows more
        // colours (which this one, never answering, does not prove).
        std::string frames = session.output();
        for (const std::string& question : colour_questions()) {
            if (const std::size_t at = frames.find(question); at != std::string::npos) {
                frames.erase(at, question.size());
            }
        }
        bool bright = false;
        bool bold = false;
        for (const std::string& parameters : control_sequences(frames, 'm')) {
            for (const int value : sgr_values(parameters)) {
                bright = bright || (value >= 90 && value <= 97);
                bold = bold || value == 1;
                EXPECT_FALSE(value >= 100 && value <= 107 && !sixteen) << "SGR " << parameters;
            }
        }
        EXPECT_EQ(bright, sixteen);
        EXPECT_EQ(bold, !sixteen);
    }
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

}  // namespace
}  // namespace cpushow::testing
