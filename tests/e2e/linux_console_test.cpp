// The real program with TERM=linux in a pseudo-terminal whose other end is
// read by the Linux console's own rules (its colours, its UTF-8 mode, its
// line drawing), answering the cursor reports as the console would.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/pty_session.hpp"
#include "e2e/show_screens.hpp"
#include "support/linux_console_screen.hpp"

namespace cpushow::testing {
namespace {

// How the prompt is seen by libvterm, which waits for it: light cyan letters,
// bold on the console.
constexpr Presentation console_prompt{ColourDepth::Colours8, GlyphSet::Utf8};

// The console at the far end: it draws everything the program writes and
// answers the device attributes and cursor position questions as the
// console does, its cursor where its own rules left it.
class ConsoleEnd {
public:
    explicit ConsoleEnd(bool utf8) : console_(25, 80, utf8) {}

    std::string answer(std::string_view bytes) {
        std::string answers;
        for (std::size_t at = 0; at < bytes.size();) {
            const std::size_t question = bytes.find("\x1b[", at);
            if (question == std::string_view::npos) {
                console_.feed(bytes.substr(at));
                break;
            }
            console_.feed(bytes.substr(at, question - at));
            if (bytes.substr(question).starts_with("\x1b[6n")) {
                console_.feed("\x1b[6n");
                answers += "\x1b[" + std::to_string(console_.cursor_row() + 1) + ";" +
                           std::to_string(console_.cursor_column() + 1) + "R";
                at = question + 4;
            } else if (bytes.substr(question).starts_with("\x1b[c")) {
                console_.feed("\x1b[c");
                answers += "\x1b[?6c";  // the console's answer
                at = question + 3;
            } else {
                console_.feed(bytes.substr(question, 2));
                at = question + 2;
            }
        }
        return answers;
    }
    const LinuxConsoleScreen& console() const { return console_; }

private:
    LinuxConsoleScreen console_;
};

struct ConsoleCase {
    const char* name;
    const char* term;
    const char* lang;
    bool utf8_found;  // the console's UTF-8 mode when the show starts
};
void PrintTo(const ConsoleCase& c, std::ostream* out) { *out << c.name; }

SessionOptions console_session(const ConsoleCase& c) {
    SessionOptions options;
    options.environment.term = c.term;
    options.environment.colorterm = "";
    options.environment.lang = c.lang;
    return options;
}

// Every SGR parameter list and escape the console must never be sent: a
// bright or 256-colour or RGB background (which it shows light grey) and
// G0's line drawing, which it ignores in UTF-8 mode.
std::vector<std::string> forbidden_in(const std::string& output) {
    std::vector<std::string> found;
    for (const std::string_view bad : {"\x1b[10", ";10", "48;5;", "48;2;", "\x1b(0"}) {
        for (std::size_t at = output.find(bad); at != std::string::npos;
             at = output.find(bad, at + 1)) {
            // "\x1b[10" and ";10" are 100-107 only when a digit follows.
            const std::size_t next = at + bad.size();
            if (bad.ends_with("10") &&
                (next >= output.size() || output[next] < '0' || output[next] > '7')) {
                continue;
            }
            found.push_back(output.substr(at > 4 ? at - 4 : 0, bad.size() + 8));
        }
    }
    return found;
}

class LinuxConsole : public ::testing::TestWithParam<ConsoleCase> {};

// At every prompt every cell is the VGA's (with the VGA's palette and font
// on the console, which are not this test's business), whatever the locale
// and the console's UTF-8 mode; the console is left in the mode it was found in.
TEST_P(LinuxConsole, EveryPromptIsTheVgasScreenAndTheModeIsGivenBack) {
    const ConsoleCase& c = GetParam();
    PtySession session(console_session(c));
    session.screen().use_palette(xterm_default_palette);
    ConsoleEnd end(c.utf8_found);
    session.answer_output = [&end](std::string_view bytes) { return end.answer(bytes); };
    for (const char* name : prompt_screens) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(wait_for_next_prompt(session, console_prompt));
        const ShowScreen golden = golden_for_this_machine(name);
        EXPECT_EQ(vga_difference(end.console(), cells_of(golden), golden.border, 25, 80), "");
        EXPECT_TRUE(end.console().utf8()) << "drawn outside UTF-8 mode";
        session.send("k");
    }
    EXPECT_EQ(session.wait_exit(), ExitStatus::exited(0));
    EXPECT_EQ(end.console().faults(), std::vector<std::string>{});
    EXPECT_EQ(forbidden_in(session.output()), std::vector<std::string>{});
    EXPECT_EQ(end.console().utf8(), c.utf8_found);
}

const ConsoleCase console_cases[] = {
    {"Utf8Locale", "linux", "C.UTF-8", true},
    {"PlainLocale", "linux", "C", true},
    {"ConsoleNotInUtf8", "linux", "C.UTF-8", false},
    {"PlainLocaleConsoleNotInUtf8", "linux", "C", false},
    {"SixteenColours", "linux-16color", "C.UTF-8", true},
};

INSTANTIATE_TEST_SUITE_P(Consoles, LinuxConsole, ::testing::ValuesIn(console_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A Ctrl-C at a prompt and a Ctrl-Z leave the console in the mode it had;
// after fg it is in UTF-8 for the show again.
TEST(LinuxConsoleEnds, CtrlCAndCtrlZGiveTheConsolesModeBack) {
    const ConsoleCase c{"", "linux", "C.UTF-8", false};
    SessionOptions options = console_session(c);
    options.job_control = true;
    PtySession session(options);
    session.screen().use_palette(xterm_default_palette);
    ConsoleEnd end(false);
    session.answer_output = [&end](std::string_view bytes) { return end.answer(bytes); };
    ASSERT_TRUE(wait_for_next_prompt(session, console_prompt));
    session.send("\x1a");  // Ctrl-Z
    ASSERT_TRUE(session.wait_stopped()) << "not stopped";
    EXPECT_FALSE(end.console().utf8()) << "left in UTF-8 while stopped";
    session.continue_in_foreground();
    ASSERT_TRUE(session.wait_continued());
    const ShowScreen title = golden_for_this_machine("title_prompt");
    EXPECT_TRUE(session.wait_until([&](const VtermScreen&) {
        return end.console().utf8() &&
               vga_difference(end.console(), cells_of(title), title.border, 25, 80).empty();
    })) << vga_difference(end.console(), cells_of(title), title.border, 25, 80);
    session.send("\x03");  // Ctrl-C
    EXPECT_EQ(session.wait_exit(), ExitStatus::killed_by(SIGINT));
    EXPECT_FALSE(end.console().utf8()) << "left in UTF-8 after Ctrl-C";
    EXPECT_EQ(end.console().faults(), std::vector<std::string>{});
}

// Where the locale says UTF-8 but the terminal shows each byte of the
// probe's glyph, the show is drawn in single bytes once it knows.
TEST(EncodingProof, ATerminalThatShowsEachByteGetsSingleBytes) {
    PtySession session(SessionOptions{});
    session.answer_output = [](std::string_view bytes) {
        std::string answers;
        if (bytes.find("\x1b[6n") != std::string_view::npos) {
            answers += "\x1b[2;3R";
        }
        if (bytes.find("\x1b[c") != std::string_view::npos) {
            answers += "\x1b[?62;22c";
        }
        return answers;
    };
    constexpr std::string_view xterm_line_drawing =
        "``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";
    const Presentation ascii{ColourDepth::TrueColour, GlyphSet::Ascii, xterm_line_drawing};
    for (const char* name : prompt_screens) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(wait_for_next_prompt(session, ascii));
        EXPECT_EQ(screen_difference(session.screen(), golden_for_this_machine(name), ascii), "");
        session.send("k");
    }
    EXPECT_EQ(session.wait_exit(), ExitStatus::exited(0));
    const std::string& output = session.output();
    const std::size_t last_clear = output.rfind("\x1b[2J");
    ASSERT_NE(last_clear, std::string::npos);
    const std::string after = output.substr(last_clear);
    EXPECT_EQ(std::count_if(after.begin(), after.end(), [](char b) { return (b & 0x80) != 0; }), 0);
}

}  // namespace
}  // namespace cpushow::testing
