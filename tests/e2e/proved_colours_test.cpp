#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <string_view>

#include "e2e/golden_run.hpp"
#include "e2e/pty_session.hpp"
#include "e2e/rendition_reporting_terminal.hpp"
#include "e2e/show_screens.hpp"
#include "e2e/terminal_checks.hpp"
#include "support/terminal_oracle.hpp"

namespace cpushow::testing {
namespace {

using Answers = RenditionReportingTerminal::Answers;

TerminalEnvironment environment_of(const char* term, std::vector<std::string> others = {}) {
    TerminalEnvironment environment;
    environment.term = term;
    environment.colorterm = "";  // as xterm leaves it, and ssh
    environment.others = std::move(others);
    return environment;
}

// The SGR sequences in `bytes` that choose a colour (30-49, 90-107), one a line.
std::string colours_chosen(const std::string& bytes) {
    std::string chosen;
    for (std::size_t at = bytes.find("\x1b["); at != std::string::npos;
         at = bytes.find("\x1b[", at + 1)) {
        const std::size_t end = bytes.find_first_not_of("0123456789;:", at + 2);
        if (end == std::string::npos || bytes[end] != 'm') {
            continue;
        }
        const std::string sgr = bytes.substr(at + 2, end - at - 2);
        for (std::size_t p = 0; p <= sgr.size();) {
            const std::size_t next = std::min(sgr.find_first_of(";:", p), sgr.size());
            const int value = next > p ? std::stoi(sgr.substr(p, next - p)) : 0;
            if ((value >= 30 && value <= 49) || (value >= 90 && value <= 107)) {
                chosen += sgr + "\n";
                break;
            }
            p = next + 1;
        }
    }
    return chosen;
}

struct ProofCase {
    const char* name;
    const char* term;
    Answers answers;
    ColourDepth shown;
};

void PrintTo(const ProofCase& c, std::ostream* out) { *out << c.name; }

const ProofCase proof_cases[] = {
    // The 24-bit rendition comes back: the VGA's own RGB, not the nearest of 256.
    {"XtermsAnswerGivesTheVgasRgb", "xterm-256color", Answers::LikeXterm, ColourDepth::TrueColour},
    // Eight colours said (bright by bold), 24 bits proved.
    {"EightSaidTwentyFourBitsProved", "xterm", Answers::LikeXterm, ColourDepth::TrueColour},
    // The 24 bits kept as the nearest of 256, and 256 answered as sent.
    {"NearestOf256ProvesTwoHundredFiftySix", "xterm", Answers::Nearest256, ColourDepth::Colours256},
    // No answer to the status requests: the description's colours, as ever.
    {"NoAnswerKeepsTheDescriptions", "xterm-256color", Answers::Nothing, ColourDepth::Colours256},
};

class ProvedColours : public ::testing::TestWithParam<ProofCase> {};

TEST_P(ProvedColours, EveryPromptIsShownInTheColoursTheAnswersProve) {
    const ProofCase& c = GetParam();
    RenditionReportingTerminal terminal(c.answers);
    PtySession session({.environment = environment_of(c.term)});
    session.answer_output = [&terminal](std::string_view bytes) { return terminal.answer(bytes); };
    session.screen().use_palette(xterm_default_palette);
    runs_through_its_golden_screens(session, {c.shown, GlyphSet::Utf8});
    EXPECT_EQ(terminal.requests(), 3);
}

INSTANTIATE_TEST_SUITE_P(Answers, ProvedColours, ::testing::ValuesIn(proof_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// No status request where 24 bits are said already, where no colour is,
// nor on the Linux console, which has no DCS and would print them.
TEST(ProvedColours, AreNotAskedWhereTheyCannotChangeAnythingOrWouldBeShown) {
    struct Case {
        const char* term;
        std::vector<std::string> others;
        const char* colorterm;
    };
    const Case cases[] = {
        {"xterm-256color", {}, "truecolor"},
        {"xterm-direct", {}, ""},
        {"xterm-256color", {"NO_COLOR=1"}, ""},
        {"vt220", {}, ""},
        {"linux", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.term + std::string(" ") + c.colorterm);
        TerminalEnvironment environment = environment_of(c.term, c.others);
        environment.colorterm = c.colorterm;
        PtySession session({.environment = environment});
        ASSERT_TRUE(session.wait_until([](const VtermScreen& screen) {
            return screen.row_text(23).find("PRESS: A Key to Continue...") != std::string::npos;
        }));
        session.signal(SIGTERM);
        EXPECT_EQ(session.wait_exit(), ExitStatus::killed_by(SIGTERM));
        EXPECT_EQ(session.output().find("\x1bP"), std::string::npos);
    }
}

// Terminals whose descriptions give no colours (vt100, vt220) are drawn in
// monochrome, without one colour chosen, and every prompt shows what a
// monochrome display shows.
TEST(ColourlessTerminals, ShowEveryPromptInMonochromeWithoutAColourSequence) {
    for (const char* term : {"vt100", "vt220"}) {
        SCOPED_TRACE(term);
        PtySession session({.environment = environment_of(term)});
        TerminalProfile monochrome;
        monochrome.depth = ColourDepth::Monochrome;
        for (const char* name : prompt_screens) {
            SCOPED_TRACE(name);
            const ShowScreen golden = golden_for_this_machine(name);
            const auto shown = [&](const VtermScreen& screen) {
                return visible_mismatch(screen, cells_of(golden), golden.border, monochrome);
            };
            EXPECT_TRUE(session.wait_until([&](const VtermScreen& screen) {
                return shown(screen).empty();
            })) << shown(session.screen());
            session.send("k");
        }
        EXPECT_EQ(session.wait_exit(), ExitStatus::exited(0));
        EXPECT_EQ(given_back_faults(session), "");
        EXPECT_EQ(colours_chosen(session.output()), "");
    }
}

// vt52 places its cursor by ESC Y, not by ANSI's sequences: refused in one
// line, the terminal left as it was.
TEST(NonAnsiTerminal, IsRefusedWithOneLineAndLeftUntouched) {
    PtySession session({.environment = environment_of("vt52"), .before_start = ""});
    EXPECT_EQ(session.wait_exit(), ExitStatus::exited(1));
    EXPECT_EQ(session.output(),
              "cpushow: the terminal 'vt52' does not take ANSI control sequences, which the show "
              "needs\r\n");
    const auto now = session.settings_now();
    ASSERT_TRUE(now.has_value());
    EXPECT_EQ(settings_difference(session.settings_at_start(), *now), "");
}

}  // namespace
}  // namespace cpushow::testing
