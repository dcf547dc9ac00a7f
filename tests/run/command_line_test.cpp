#include "run/command_line.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace cpushow {
namespace {

using ::testing::HasSubstr;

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

CommandLine every_window_setting() {
    CommandLine line = shown_in(Place::Window);
    line.font = "f";
    line.four_by_three = true;
    line.full_screen = true;
    return line;
}

CommandLine in_pixels(std::optional<std::string> font = std::nullopt) {
    CommandLine line = shown_in(Place::Terminal);
    line.pixels = true;
    line.font = std::move(font);
    return line;
}

struct AcceptedCase {
    const char* name;
    std::vector<std::string_view> arguments;
    CommandLine line;
};

void PrintTo(const AcceptedCase& value, std::ostream* out) { *out << value.name; }

const AcceptedCase accepted_cases[] = {
    {"Nothing", {}, {}},
    {"Help", {"--help"}, asking_for(Action::Help)},
    {"Version", {"--version"}, asking_for(Action::Version)},
    {"Report", {"--report"}, asking_for(Action::Report)},
    {"AnActionTwice", {"--report", "--report"}, asking_for(Action::Report)},
    {"OptionsEndedByDoubleDash", {"--"}, {}},
    {"Terminal", {"--terminal", "--"}, shown_in(Place::Terminal)},
    {"WindowTwice", {"--window", "--window"}, shown_in(Place::Window)},
    {"FontAsTwoArguments", {"--font", "a.psf"}, with_font("a.psf")},
    {"FontJoined", {"--font=a b.psf"}, with_font("a b.psf")},
    // A value that looks like an option, or holds '=', is still the value.
    {"FontLikeAnOption", {"--font", "--help"}, with_font("--help")},
    {"FontWithEquals", {"--font==x"}, with_font("=x")},
    {"TheLastFontCounts", {"--font", "a", "--font", "b"}, with_font("b")},
    {"Pixels", {"--pixels"}, in_pixels()},
    {"PixelsInTheTerminalWithAFont",
     {"--terminal", "--pixels", "--font=a.psf"},
     in_pixels("a.psf")},
    {"EveryWindowSetting",
     {"--window", "--font", "f", "--aspect", "4:3", "--full-screen"},
     every_window_setting()},
};

class AcceptedCommandLine : public ::testing::TestWithParam<AcceptedCase> {};

TEST_P(AcceptedCommandLine, AsksForWhatItSays) {
    const auto parsed = parse_command_line(GetParam().arguments);
    ASSERT_TRUE(std::holds_alternative<CommandLine>(parsed))
        << describe(std::get<CommandLineError>(parsed));
    EXPECT_EQ(std::get<CommandLine>(parsed), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(Cases, AcceptedCommandLine, ::testing::ValuesIn(accepted_cases),
                         [](const auto& info) { return std::string(info.param.name); });

struct RefusedCase {
    const char* name;
    std::vector<std::string_view> arguments;
    const char* blamed;  // the argument at fault
    const char* reason_holds;
};

void PrintTo(const RefusedCase& value, std::ostream* out) { *out << value.name; }

const RefusedCase refused_cases[] = {
    // What is wrong is named: the extra word, not the option before it.
    {"HelpWithAWord", {"--help", "extra"}, "extra", "unexpected argument"},
    // The second action is the one that cannot be carried out.
    {"VersionThenHelp", {"--version", "--help"}, "--help", "cannot be combined with '--version'"},
    {"HelpThenReport", {"--help", "--report"}, "--report", "cannot be combined with '--help'"},
    {"ActionAfterASetting",
     {"--window", "--report"},
     "--report",
     "cannot be combined with '--window'"},
    {"SettingAfterAnAction",
     {"--version", "--font=a.psf"},
     "--font=a.psf",
     "cannot be combined with '--version'"},
    {"TerminalThenWindow",
     {"--terminal", "--window"},
     "--window",
     "cannot be combined with '--terminal'"},
    {"WindowThenTerminal",
     {"--window", "--font", "f", "--terminal"},
     "--terminal",
     "cannot be combined with '--window'"},
    {"PixelsThenWindow",
     {"--pixels", "--window"},
     "--window",
     "cannot be combined with '--pixels'"},
    {"WindowThenPixels",
     {"--window", "--pixels"},
     "--pixels",
     "cannot be combined with '--window'"},
    {"UnknownOption", {"--colour"}, "--colour", "unknown option"},
    {"UnknownAfterAnAction", {"--help", "--colour"}, "--colour", "unknown option"},
    {"APrefixIsNotTheOption", {"--hel"}, "--hel", "unknown option"},
    {"ShortOption", {"-h"}, "-h", "unknown option"},
    {"LoneDash", {"-"}, "-", "unexpected argument"},
    {"AWord", {"now"}, "now", "unexpected argument"},
    {"AnEmptyArgument", {""}, "", "unexpected argument"},
    {"AnOptionAfterDoubleDash", {"--", "--help"}, "--help", "unexpected argument"},
    {"AValueForAFlag", {"--help=yes"}, "--help=yes", "'--help' takes no value"},
    {"AnEmptyValueForAFlag", {"--report="}, "--report=", "takes no value"},
    {"AMissingValue", {"--window", "--font"}, "--font", "needs a value: --font FILE"},
    // A wrong value is at fault itself, in whichever argument it came.
    {"AWrongAspect", {"--aspect", "16:9"}, "16:9", "4:3"},
    {"AWrongAspectJoined", {"--aspect=16:9"}, "--aspect=16:9", "4:3"},
};

class RefusedCommandLine : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedCommandLine, NamesTheArgumentAtFault) {
    const RefusedCase& c = GetParam();
    const auto parsed = parse_command_line(c.arguments);
    ASSERT_TRUE(std::holds_alternative<CommandLineError>(parsed));
    const auto& error = std::get<CommandLineError>(parsed);
    EXPECT_EQ(error.argument, c.blamed);
    EXPECT_THAT(error.reason, HasSubstr(c.reason_holds));
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedCommandLine, ::testing::ValuesIn(refused_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The options as the help lists them: each "  --name" at a line's start.
std::vector<std::string> listed_options(const std::string& help) {
    std::vector<std::string> names;
    for (std::size_t at = help.find("\n  --"); at != std::string::npos;
         at = help.find("\n  --", at + 1)) {
        const std::size_t start = at + 3;
        names.push_back(help.substr(start, help.find_first_of(" \n", start) - start));
    }
    return names;
}

TEST(HelpText, BeginsWithTheUsageAndListsEveryOptionInTheUsage) {
    const std::string help = help_text();
    EXPECT_EQ(help.rfind(usage_text(), 0), 0U) << help;
    const std::vector<std::string> listed = listed_options(help);
    // Every option the command lines above use is listed ("--" alone ends the
    // options; a value after it may look like one)...
    for (const AcceptedCase& c : accepted_cases) {
        for (const std::string_view argument : c.arguments) {
            const std::string name(argument.substr(0, argument.find('=')));
            if (name.size() > 2 && name.starts_with("--") && name != "--help") {
                EXPECT_THAT(listed, ::testing::Contains(name));
            }
        }
    }
    for (const char* action : {"--help", "--version", "--report", "--terminal"}) {
        EXPECT_THAT(listed, ::testing::Contains(action));
    }
    // ...and every option listed is in the usage and understood.
    for (const std::string& name : listed) {
        EXPECT_THAT(std::string(usage_text()), HasSubstr(name)) << name;
        const std::vector<std::string_view> alone = {name};
        const auto parsed = parse_command_line(alone);
        if (const auto* error = std::get_if<CommandLineError>(&parsed)) {
            EXPECT_THAT(error->reason, ::testing::Not(HasSubstr("unknown option"))) << name;
        }
    }
}

TEST(HelpText, KeepsEveryLineWithinEightyColumns) {
    const std::string help = help_text();
    std::size_t start = 0;
    while (start < help.size()) {
        const std::size_t end = help.find('\n', start);
        ASSERT_NE(end, std::string::npos) << "the help ends without a line end";
        EXPECT_LE(end - start, 80U) << help.substr(start, end - start);
        start = end + 1;
    }
}

TEST(CommandLineError, IsDescribedWithTheArgumentQuotedAndTheUsage) {
    EXPECT_EQ(describe({"", "unexpected argument"}),
              "cpushow: '': unexpected argument\n" + std::string(usage_text()));
}

}  // namespace
}  // namespace cpushow
