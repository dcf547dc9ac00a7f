/*
 * Checks how command line arguments turn into a CommandLine or a CommandLineError, and what the
 * help and usage texts say about the options. Two tables drive the parsing tests: one pairs
 * arguments with the whole expected result, the other with the argument blamed and part of the
 * reason. A third table describes each option once, and the tests built on it derive their own
 * command lines from it. The tables are shared: the help tests also walk the accepted rows, and
 * the error message test walks the refused ones. A new row therefore has to satisfy those tests as
 * well.
 */
#include "run/command_line.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace cpushow {
namespace {

using ::testing::HasSubstr;

// Like the builders after it, starts from a default CommandLine and sets only what the arguments
// should change, so a setting the parser touches by mistake shows up in the comparison.
CommandLine asking_for(Action action) {
    CommandLine line;
    line.action = action;
    return line;
}

CommandLine shown_in(Place place) {
    CommandLine line;
    line.place = place;
    return line;
}

CommandLine with_font(const char* font) {
    CommandLine line;
    line.font = font;
    return line;
}

// The expected result when all the window settings are given together, with the short font name
// "f" that its row passes.
CommandLine every_window_setting() {
    CommandLine line = shown_in(Place::Window);
    line.font = "f";
    line.four_by_three = true;
    line.full_screen = true;
    line.whole_scale = true;
    return line;
}

// One command line that must be understood. The line is the complete result, not just the fields
// of interest, as the test compares it with ==.
struct AcceptedCase {
    const char* name;
    std::vector<std::string_view> arguments;
    CommandLine line;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in a failure
// instead of the object's bytes.
void PrintTo(const AcceptedCase& value, std::ostream* out) { *out << value.name; }

// The place is Terminal even for the row that types only --pixels: asking for pixels chooses the
// terminal by itself.
CommandLine in_pixels(std::optional<std::string> font = std::nullopt) {
    CommandLine line = shown_in(Place::Terminal);
    line.pixels = true;
    line.font = std::move(font);
    return line;
}

// As with pixels, --keep-font alone already means the terminal, so the rows with and without
// --terminal expect the same result.
CommandLine keeping_the_font(bool pixels = false) {
    CommandLine line = shown_in(Place::Terminal);
    line.keep_font = true;
    line.pixels = pixels;
    return line;
}

// A font by itself does not settle the place: with only --font given the result stays at
// Place::Chosen, and it becomes Terminal only when --terminal is typed too.
CommandLine terminal_with_font(const char* font, Place place = Place::Chosen) {
    CommandLine line = with_font(font);
    line.place = place;
    return line;
}

CommandLine window_with_font(const char* font) {
    CommandLine line = with_font(font);
    line.place = Place::Window;
    return line;
}

// Names become part of the test names, so they must be unique and hold only letters and digits.
// The help rows also fix what happens to options read earlier: "--window --full-screen -h" expects
// a plain help request with neither setting kept, and "--report --help" gives help rather than a
// clash.
const AcceptedCase accepted_cases[] = {
    {"Nothing", {}, {}},
    {"Help", {"--help"}, asking_for(Action::Help)},
    {"ShortHelp", {"-h"}, asking_for(Action::Help)},
    {"Version", {"--version"}, asking_for(Action::Version)},
    {"ShortVersion", {"-V"}, asking_for(Action::Version)},
    {"Report", {"--report"}, asking_for(Action::Report)},
    // --help and --version end the reading: nothing after them is looked at.
    {"HelpThenAnything", {"--help", "extra", "--colour", "--report"}, asking_for(Action::Help)},
    {"HelpAfterShowOptions", {"--window", "--full-screen", "-h"}, asking_for(Action::Help)},
    {"VersionThenHelp", {"--version", "--help"}, asking_for(Action::Version)},
    {"HelpAfterReport", {"--report", "--help"}, asking_for(Action::Help)},
    {"OptionsEndedByDoubleDash", {"--"}, {}},
    {"Terminal", {"--terminal", "--"}, shown_in(Place::Terminal)},
    {"Window", {"--window"}, shown_in(Place::Window)},
    {"FontAsTwoArguments", {"--window", "--font", "a.psf"}, window_with_font("a.psf")},
    {"FontJoined", {"--window", "--font=a b.psf"}, window_with_font("a b.psf")},
    // A value that looks like an option, or holds '=', is still the value.
    {"FontLikeAnOption", {"--window", "--font", "--help"}, window_with_font("--help")},
    {"FontWithEquals", {"--window", "--font==x"}, window_with_font("=x")},
    // The place may come after the options that need it.
    {"WindowAfterItsOption", {"--font", "a.psf", "--window"}, window_with_font("a.psf")},
    {"EveryWindowSetting",
     {"--window", "--font", "f", "--aspect", "4:3", "--full-screen", "--whole-scale"},
     every_window_setting()},
    {"Pixels", {"--pixels"}, in_pixels()},
    {"PixelsInTheTerminalWithAFont",
     {"--terminal", "--pixels", "--font=a.psf"},
     in_pixels("a.psf")},
    {"AFontBeforePixels", {"--font", "a.psf", "--pixels"}, in_pixels("a.psf")},
    // The font is the Linux console's too, where the show loads it.
    {"AFontAlone", {"--font", "a.psf"}, terminal_with_font("a.psf")},
    {"AFontInTheTextTerminal",
     {"--terminal", "--font=a.psf"},
     terminal_with_font("a.psf", Place::Terminal)},
    {"KeepingTheFont", {"--keep-font"}, keeping_the_font()},
    {"KeepingTheFontInTheTerminal", {"--keep-font", "--terminal"}, keeping_the_font()},
    // The pictures' font is not the console's: both may be given.
    {"KeepingTheConsolesFontWithPixels",
     {"--pixels", "--keep-font", "--font", "a.psf"},
     [] {
         // Starts with the terminal, the kept font and pixels all set, then adds the font file;
         // the same file without --pixels is refused in the table further down.
         CommandLine line = keeping_the_font(true);
         line.font = "a.psf";
         return line;
     }()},
};

class AcceptedCommandLine : public ::testing::TestWithParam<AcceptedCase> {};

TEST_P(AcceptedCommandLine, AsksForWhatItSays) {
    // Parsing returns a variant. The describe call after the assertion is evaluated only when the
    // assertion fails, which is when the variant should hold the error, so the std::get there does
    // not throw on a good parse.
    const auto parsed = parse_command_line(GetParam().arguments);
    ASSERT_TRUE(std::holds_alternative<CommandLine>(parsed))
        << describe(std::get<CommandLineError>(parsed));
    EXPECT_EQ(std::get<CommandLine>(parsed), GetParam().line);
}

// The last argument names each test after its row instead of its index, so a single row can be
// picked with a test filter.
INSTANTIATE_TEST_SUITE_P(Cases, AcceptedCommandLine, ::testing::ValuesIn(accepted_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// One command line that must be refused. The blamed argument is compared exactly, as typed, while
// the reason need only contain the given text, so a row can quote just the part that matters.
struct RefusedCase {
    const char* name;
    std::vector<std::string_view> arguments;
    const char* blamed;  // the argument at fault
    const char* reason_holds;
};

void PrintTo(const RefusedCase& value, std::ostream* out) { *out << value.name; }

// Where two choices clash, the later argument is blamed. A window option is the exception, being
// blamed even when it came first: "--aspect=4:3 --terminal" blames "--aspect=4:3". A joined
// argument is blamed whole, value included, so "--font=b" and not "--font".
const RefusedCase refused_cases[] = {
    // --report stands alone: the second of the two is at fault.
    {"ActionAfterASetting",
     {"--window", "--report"},
     "--report",
     "cannot be combined with '--window'"},
    {"SettingAfterReport",
     {"--report", "--terminal"},
     "--terminal",
     "cannot be combined with '--report'"},
    {"TerminalThenWindow",
     {"--terminal", "--window"},
     "--window",
     "cannot be combined with '--terminal'"},
    {"WindowThenTerminal",
     {"--window", "--font", "f", "--terminal"},
     "--terminal",
     "cannot be combined with '--window'"},
    // A window option applies only to the window, and says how to get one.
    {"WindowOptionWithTerminal",
     {"--terminal", "--full-screen"},
     "--full-screen",
     "a window option: it needs --window, not --terminal"},
    {"WindowOptionBeforeTerminal",
     {"--aspect=4:3", "--terminal"},
     "--aspect=4:3",
     "a window option: it needs --window, not --terminal"},
    {"WindowOptionAlone", {"--full-screen"}, "--full-screen", "a window option: it needs --window"},
    // Whichever option asked for the terminal is the one named, as typed.
    {"WindowOptionWithPixels",
     {"--pixels", "--aspect", "4:3"},
     "--aspect",
     "a window option: it needs --window, not --pixels"},
    {"WindowOptionBeforeKeepingTheFont",
     {"--whole-scale", "--keep-font"},
     "--whole-scale",
     "a window option: it needs --window, not --keep-font"},
    {"KeepingTheFontThenWindow",
     {"--keep-font", "--window"},
     "--window",
     "cannot be combined with '--keep-font'"},
    {"TheFirstChoiceIsNamed",
     {"--pixels", "--terminal", "--window"},
     "--window",
     "cannot be combined with '--pixels'"},
    {"PixelsThenWindow",
     {"--pixels", "--window"},
     "--window",
     "cannot be combined with '--pixels'"},
    {"WindowThenPixels",
     {"--window", "--pixels"},
     "--pixels",
     "cannot be combined with '--window'"},
    // A font to load and the console's own font kept ask for opposites.
    {"AFontWhileKeepingTheFont",
     {"--keep-font", "--font=a.psf"},
     "--font=a.psf",
     "cannot be combined with '--keep-font'"},
    {"KeepingTheFontInAWindow",
     {"--window", "--keep-font"},
     "--keep-font",
     "cannot be combined with '--window'"},
    // Every option once: the second is at fault, whatever its value.
    {"ReportTwice", {"--report", "--report"}, "--report", "given twice"},
    {"WindowTwice", {"--window", "--window"}, "--window", "given twice"},
    {"FontTwice", {"--window", "--font", "a", "--font=b"}, "--font=b", "given twice"},
    {"UnknownOption", {"--colour"}, "--colour", "unknown option (--help lists the options)"},
    {"UnknownBeforeHelp", {"--colour", "--help"}, "--colour", "unknown option"},
    {"APrefixIsNotTheOption", {"--hel"}, "--hel", "unknown option"},
    {"AnUnknownShortOption", {"-x"}, "-x", "unknown option"},
    {"ShortOptionsTogether", {"-hV"}, "-hV", "unknown option"},
    {"ALongNameWithOneDash", {"-help"}, "-help", "unknown option"},
    {"LoneDash", {"-"}, "-", "unexpected argument"},
    {"AWord", {"now"}, "now", "unexpected argument: only options are taken (--help lists them)"},
    {"AnEmptyArgument", {""}, "", "unexpected argument"},
    {"AnOptionAfterDoubleDash", {"--", "--help"}, "--help", "unexpected argument"},
    {"AValueForAFlag", {"--help=yes"}, "--help=yes", "'--help' takes no value"},
    {"AnEmptyValueForAFlag", {"--report="}, "--report=", "takes no value"},
    {"AMissingValue", {"--window", "--font"}, "--font", "needs a value: --font FILE"},
    // A wrong value is at fault itself, in whichever argument it came.
    {"AWrongAspect", {"--window", "--aspect", "16:9"}, "16:9", "4:3"},
    {"AWrongAspectJoined", {"--window", "--aspect=16:9"}, "--aspect=16:9", "4:3"},
};

class RefusedCommandLine : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedCommandLine, NamesTheArgumentAtFault) {
    const RefusedCase& c = GetParam();
    const auto parsed = parse_command_line(c.arguments);
    // An assertion and not an expectation, because the std::get below would throw if the parse had
    // succeeded.
    ASSERT_TRUE(std::holds_alternative<CommandLineError>(parsed));
    const auto& error = std::get<CommandLineError>(parsed);
    EXPECT_EQ(error.argument, c.blamed);
    EXPECT_THAT(error.reason, HasSubstr(c.reason_holds));
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedCommandLine, ::testing::ValuesIn(refused_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The options as the help lists them: "  -h, --help" or "      --name" at a
// line's start.
std::vector<std::string> listed_options(const std::string& help) {
    std::vector<std::string> names;
    // Finds lines with a short name. In "\n  -h, --help" the search for "--" skips the "-h, " and
    // the name runs to the next space or line end, giving "--help". The short name's line must
    // hold the long one too, as the search does not stop at the line's end.
    for (std::size_t at = help.find("\n  -"); at != std::string::npos;
         at = help.find("\n  -", at + 1)) {
        const std::size_t start = help.find("--", at);
        names.push_back(help.substr(start, help.find_first_of(" \n", start) - start));
    }
    // Finds lines with a long name only. The line end and six spaces make seven characters, hence
    // the 7 below. The fourth character is a space here and a dash in the first pattern, so no
    // line is collected by both loops.
    for (std::size_t at = help.find("\n      --"); at != std::string::npos;
         at = help.find("\n      --", at + 1)) {
        const std::size_t start = at + 7;
        names.push_back(help.substr(start, help.find_first_of(" \n", start) - start));
    }
    // Names with a short form come first, so the order is not that of the help; callers compare
    // without regard to order.
    return names;
}

// Every option as a user meets it: its name, a value where it takes one, and
// where the show must run for it to apply.
struct OptionUse {
    std::string_view name;
    std::string_view value;
    // Place::Chosen marks an option not tied to one place, for which the test of the wrong place
    // is left out.
    Place place;
    // Such an option cannot be tested for being given twice, since the second one would not be
    // looked at.
    bool ends_reading = false;  // --help and --version
};

constexpr OptionUse option_uses[] = {
    {"--terminal", "", Place::Terminal},  {"--window", "", Place::Window},
    {"--pixels", "", Place::Terminal},    {"--font", "FILE", Place::Chosen},
    {"--aspect", "4:3", Place::Window},   {"--full-screen", "", Place::Window},
    {"--whole-scale", "", Place::Window}, {"--keep-font", "", Place::Terminal},
    {"--help", "", Place::Chosen, true},  {"--version", "", Place::Chosen, true},
    {"--report", "", Place::Chosen},
};

// The match works both ways: an option added to the help but not to the table fails, and so does
// one left in the table after the help dropped it. This keeps the loops over the table complete.
TEST(OptionTable, EveryOptionTheHelpListsIsKnownHere) {
    std::vector<std::string> known;
    for (const OptionUse& use : option_uses) {
        known.emplace_back(use.name);
    }
    EXPECT_THAT(listed_options(help_text()), ::testing::UnorderedElementsAreArray(known));
}

// Every option is reached by the same rules, whatever it is for: once only,
// and an option for one place refused beside the other.
TEST(OptionTable, EveryOptionIsRefusedTwiceAndWhereItDoesNotApply) {
    for (const OptionUse& option : option_uses) {
        SCOPED_TRACE(std::string(option.name));
        if (option.ends_reading) {
            continue;
        }
        std::vector<std::string_view> once{option.name};
        if (!option.value.empty()) {
            once.push_back(option.value);
        }
        // For --aspect this becomes "--window --aspect 4:3 --aspect 4:3". The --window in front
        // keeps the missing window from being the reason for the refusal, so that the repetition
        // is what gets reported.
        std::vector<std::string_view> twice = once;
        twice.insert(twice.end(), once.begin(), once.end());
        if (option.place == Place::Window) {
            twice.insert(twice.begin(), "--window");
        }
        // --window is itself of that place but is valid alone, so it is left out here.
        if (option.name != "--window" && option.place == Place::Window) {
            // Given alone, it says it needs --window.
            const auto alone = parse_command_line(once);
            ASSERT_TRUE(std::holds_alternative<CommandLineError>(alone));
            EXPECT_THAT(std::get<CommandLineError>(alone).reason, HasSubstr("needs --window"));
        }
        const auto repeated = parse_command_line(twice);
        ASSERT_TRUE(std::holds_alternative<CommandLineError>(repeated));
        EXPECT_EQ(std::get<CommandLineError>(repeated).reason, "given twice; give it once");
        // The place that the option does not belong to; it is appended after the option, so the
        // option is read first.
        const std::string_view other = option.place == Place::Window ? "--terminal" : "--window";
        if (option.place != Place::Chosen) {
            std::vector<std::string_view> elsewhere = once;
            elsewhere.push_back(other);
            const auto parsed = parse_command_line(elsewhere);
            ASSERT_TRUE(std::holds_alternative<CommandLineError>(parsed));
            const auto& error = std::get<CommandLineError>(parsed);
            // Either side may be blamed, so the two texts are searched together. "--terminal
            // --window" blames --window itself, while "--aspect 4:3 --terminal" blames --aspect
            // and names --terminal only in the reason.
            EXPECT_THAT(error.argument + " " + error.reason, HasSubstr(other));
        }
    }
}

TEST(HelpText, BeginsWithTheUsageAndListsEveryOptionInTheUsage) {
    const std::string help = help_text();
    // Searching backwards from position 0 can match only at the start, so this tests that the help
    // begins with the usage.
    EXPECT_EQ(help.rfind(usage_text(), 0), 0U) << help;
    const std::vector<std::string> listed = listed_options(help);
    // Every option the command lines above use is listed...
    for (const AcceptedCase& c : accepted_cases) {
        for (const std::string_view argument : c.arguments) {
            // Cuts a joined value off: "--font=a.psf" gives "--font". Without a '=' the find
            // returns npos and the whole argument is kept.
            const std::string name(argument.substr(0, argument.find('=')));
            if (name == "--" || name == "--help" || name == "--version") {
                break;  // what follows is not read as options
            }
            // Passes over short options and separate values such as "a.psf".
            if (name.size() > 2 && name.starts_with("--")) {
                EXPECT_THAT(listed, ::testing::Contains(name));
            }
        }
    }
    // Named outright because the loop above stops at --help and --version before checking them.
    for (const char* action : {"--help", "--version", "--report", "--terminal"}) {
        EXPECT_THAT(listed, ::testing::Contains(action));
    }
    // ...and every option listed is in the usage and understood.
    for (const std::string& name : listed) {
        EXPECT_THAT(std::string(usage_text()), HasSubstr(name)) << name;
        const std::vector<std::string_view> alone = {name};
        const auto parsed = parse_command_line(alone);
        // Alone, an option may rightly be refused for lacking its value or --window, so only the
        // "unknown option" reason counts as a failure.
        if (const auto* error = std::get_if<CommandLineError>(&parsed)) {
            EXPECT_THAT(error->reason, ::testing::Not(HasSubstr("unknown option"))) << name;
        }
    }
}

// The window's options are in the usage line that begins with --window.
TEST(HelpText, ShowsTheWindowsOptionsAfterWindow) {
    const std::string usage = usage_text();
    const std::size_t window = usage.find("cpushow --window");
    ASSERT_NE(window, std::string::npos) << usage;
    for (const OptionUse& option : option_uses) {
        if (option.place == Place::Window && option.name != "--window") {
            // Compares the first place the name occurs, so a window option mentioned earlier in
            // the usage, under another form of the command, fails.
            EXPECT_GT(usage.find(std::string(option.name)), window) << option.name;
        }
    }
}

TEST(HelpText, KeepsEveryLineWithinEightyColumns) {
    const std::string help = help_text();
    std::size_t start = 0;
    while (start < help.size()) {
        const std::size_t end = help.find('\n', start);
        // Also what lets the loop finish: the last line end sits at size() - 1, so start becomes
        // size().
        ASSERT_NE(end, std::string::npos) << "the help ends without a line end";
        // The line end is not counted, so exactly 80 is allowed. The length is in bytes, which
        // equals columns only for plain ASCII text.
        EXPECT_LE(end - start, 80U) << help.substr(start, end - start);
        start = end + 1;
    }
}

// One error, one line, the program's name once.
TEST(CommandLineError, IsOneLineWithTheArgumentQuoted) {
    // An empty argument must still appear as a pair of quotes, or the message would not show what
    // was refused.
    EXPECT_EQ(describe({"", "unexpected argument"}), "cpushow: '': unexpected argument\n");
    for (const RefusedCase& c : refused_cases) {
        const auto parsed = parse_command_line(c.arguments);
        ASSERT_TRUE(std::holds_alternative<CommandLineError>(parsed)) << c.name;
        const std::string said = describe(std::get<CommandLineError>(parsed));
        // The first line end must be the last character, which rules out both a second line and a
        // missing line end.
        EXPECT_EQ(said.find('\n'), said.size() - 1) << c.name << ": " << said;
        // Searching from index 1 steps over the name that opens the message, so any further
        // mention of it is caught.
        EXPECT_EQ(said.find("cpushow", 1), std::string::npos) << c.name << ": " << said;
    }
}

}  // namespace
}  // namespace cpushow
