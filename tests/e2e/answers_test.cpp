// What the program answers without the show: the command line, the help, the
// version and the report, on pipes, closed streams and files that fill up.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "e2e/captured_run.hpp"
#include "e2e/pty_session.hpp"
#include "e2e/show_screens.hpp"

namespace cpushow::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

struct ArgumentCase {
    const char* name;
    std::vector<std::string> arguments;
    int exit_code;
    const char* out_begins;  // "" : nothing on stdout
    const char* err_holds;   // "" : nothing on stderr
};

// Test output names the case only.
void PrintTo(const ArgumentCase& value, std::ostream* out) { *out << value.name; }

const ArgumentCase argument_cases[] = {
    {"Help", {"--help"}, 0, "usage: cpushow", ""},
    {"ShortHelp", {"-h"}, 0, "usage: cpushow", ""},
    {"Version", {"--version"}, 0, "cpushow ", ""},
    {"ShortVersion", {"-V"}, 0, "cpushow ", ""},
    {"Report", {"--report"}, 0, "CPU: ", ""},
    // Nothing after --help or --version is looked at.
    {"HelpWithAWord", {"--help", "extra"}, 0, "usage: cpushow", ""},
    {"VersionThenHelp", {"--version", "--help"}, 0, "cpushow ", ""},
    {"UnknownOption",
     {"--colour"},
     2,
     "",
     "cpushow: '--colour': unknown option (--help lists the options)\n"},
    {"AWord", {"now"}, 2, "", "cpushow: 'now': unexpected argument"},
    {"AnEmptyArgument", {""}, 2, "", "cpushow: '': unexpected argument"},
    {"ReportTwice", {"--report", "--report"}, 2, "", "cpushow: '--report': given twice"},
    {"ReportThenWindow",
     {"--report", "--window"},
     2,
     "",
     "cpushow: '--window': cannot be combined with '--report'\n"},
    {"WindowOptionInTheTerminal",
     {"--terminal", "--full-screen"},
     2,
     "",
     "cpushow: '--full-screen': a window option: it needs --window, not --terminal\n"},
    // The option that asked for the terminal is named, as typed.
    {"WindowOptionWithPixels",
     {"--pixels", "--aspect", "4:3"},
     2,
     "",
     "cpushow: '--aspect': a window option: it needs --window, not --pixels\n"},
    {"AValueForAFlag",
     {"--version=2"},
     2,
     "",
     "cpushow: '--version=2': '--version' takes no value"},
};

class Arguments : public ::testing::TestWithParam<ArgumentCase> {};

// --help, --version and --report print to stdout and exit 0, without a
// terminal; anything else is a usage error on stderr, one line naming the
// argument at fault, with exit code 2 and nothing on stdout.
TEST_P(Arguments, AnswerWithoutATerminal) {
    const ArgumentCase& arguments = GetParam();

    const CapturedRun run = run_captured(arguments.arguments);

    EXPECT_EQ(run.status, ExitStatus::exited(arguments.exit_code));
    if (*arguments.out_begins == '\0') {
        EXPECT_EQ(run.out, "");
    } else {
        EXPECT_THAT(run.out, StartsWith(arguments.out_begins));
        EXPECT_EQ(run.out.back(), '\n');
    }
    if (*arguments.err_holds == '\0') {
        EXPECT_EQ(run.err, "");
    } else {
        EXPECT_THAT(run.err, HasSubstr(arguments.err_holds));
        // One error, one line, within a terminal's 80 columns.
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
        EXPECT_LE(run.err.size(), 81U) << run.err;
    }
}

INSTANTIATE_TEST_SUITE_P(CommandLine, Arguments, ::testing::ValuesIn(argument_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CommandLine, VersionGivesAVersionNumber) {
    const CapturedRun run = run_captured({"--version"});
    EXPECT_THAT(run.out, ::testing::MatchesRegex("cpushow [0-9]+\\.[0-9]+(\\.[0-9]+)?\n"));
}

// An answer that cannot be written is a failure that says so, never a
// silent exit 0: a full file and a closed standard output.
TEST(CommandLine, AnAnswerThatCannotBeWrittenSaysSoAndExitsWith1) {
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    struct Output {
        const char* name;
        int fd;
        const char* error;
    };
    for (const Output& output :
         {Output{"/dev/full", full, "No space left on device"},
          Output{"closed", CapturedStreams::closed, "Bad file descriptor"}}) {
        for (const char* option : {"--help", "--version", "--report"}) {
            SCOPED_TRACE(std::string(option) + " to " + output.name);
            CapturedStreams streams;
            streams.out_fd = output.fd;
            const CapturedRun run = run_captured({option}, streams);
            EXPECT_EQ(run.status, ExitStatus::exited(1));
            EXPECT_EQ(run.err, std::string("cpushow: write error: ") + output.error + "\n");
        }
    }
    ::close(full);
}

// The two lines of the report, "CPU: <label>" and "DOS Version: <version>",
// with nothing else: empty when `out` is not that.
std::vector<std::string> report_values(const std::string& out) {
    static const std::regex lines("CPU: ([0-9]+)\nDOS Version: ([0-9.]+)\n");
    std::smatch match;
    if (!std::regex_match(out, match, lines)) {
        return {};
    }
    return {match[1], match[2]};
}

// Whatever its standard input is, the report is the two lines on stdout and
// exit 0, and it touches no terminal.
TEST(Report, PrintsTwoLinesInAPipeWhateverTheInput) {
    struct Input {
        const char* name;
        int fd;
    };
    for (const Input& input : {Input{"/dev/null", -1}, Input{"closed", CapturedStreams::closed}}) {
        SCOPED_TRACE(std::string("stdin ") + input.name);
        CapturedStreams streams;
        streams.in_fd = input.fd;
        const CapturedRun run = run_captured({"--report"}, streams);
        EXPECT_EQ(run.status, ExitStatus::exited(0));
        EXPECT_EQ(report_values(run.out),
                  (std::vector<std::string>{this_machine_label(), this_machine_version()}))
            << run.out;
        EXPECT_EQ(run.err, "");
    }
}

// On a terminal the report is the same two lines and not a byte of control:
// no screen is taken, no mode is changed.
TEST(Report, OnATerminalWritesTheLinesAndNoEscapeSequence) {
    PtySession session({.arguments = {"--report"}, .before_start = ""});
    EXPECT_EQ(session.wait_exit(), ExitStatus::exited(0));
    std::string out = session.output();
    // The terminal turns each line end into a carriage return and a line feed.
    out = std::regex_replace(out, std::regex("\r\n"), "\n");
    EXPECT_EQ(report_values(out).size(), 2U) << out;
    EXPECT_EQ(out.find('\x1b'), std::string::npos);
    EXPECT_FALSE(session.screen().alternate_screen());
    EXPECT_EQ(settings_difference(session.settings_at_start(), *session.settings_now()), "");
}

// What the report prints is what the show's report screen shows: the label
// centred on row 12, the version from column 10 of row 22.
TEST(Report, GivesWhatTheReportScreenShows) {
    const CapturedRun report = run_captured({"--report"});
    const std::vector<std::string> values = report_values(report.out);
    ASSERT_EQ(values.size(), 2U) << report.out;

    PtySession session;
    for (int prompt = 1; prompt <= 3; ++prompt) {
        ASSERT_TRUE(wait_for_next_prompt(session, truecolour)) << "prompt " << prompt;
        if (prompt < 3) {
            session.send(" ");
        }
    }
    // The screen's cells from `first` to `last` (1-based, as in the show),
    // blanks at either end left out.
    const auto text_at = [&session](int row, int first, int last) {
        std::string text;
        for (int column = first; column <= last; ++column) {
            const char32_t glyph = session.screen().cell(row - 1, column - 1).glyph;
            text += glyph < 0x80 ? static_cast<char>(glyph) : '?';
        }
        text.erase(0, text.find_first_not_of(' '));
        text.erase(text.find_last_not_of(' ') + 1);
        return text;
    };
    // Inside the processor box, and inside the version box.
    EXPECT_EQ(text_at(12, 37, 45), values[0]);
    EXPECT_EQ(text_at(22, 6, 16), values[1]);
    session.send(" ");
}

}  // namespace
}  // namespace cpushow::testing
