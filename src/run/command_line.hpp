#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace cpushow {

// What a run of the program does.
enum class Action {
    Show,     // the show, in a terminal or a window
    Help,     // the help text on stdout
    Version,  // the name and version on stdout
    Report,   // the report's findings as plain lines on stdout
};

// Where the show runs.
enum class Place {
    Chosen,  // the terminal when input and output are one, else the window when there is a display
    Terminal,
    Window,
};

// Everything the command line asks for.
struct CommandLine {
    Action action = Action::Show;
    Place place = Place::Chosen;
    std::optional<std::string> font;  // the 8x16 PSF font file of the window, pixels or console
    bool four_by_three = false;       // the window's pixels as tall as on a 4:3 monitor
    bool full_screen = false;         // the window starts full screen
    bool pixels = false;              // in the terminal, as the VGA's pixels
    bool whole_scale = false;         // the window scales by whole numbers only
    bool keep_font = false;           // a Linux console keeps its own font and colours
    bool operator==(const CommandLine&) const = default;
};

// A command line that cannot be carried out: the argument at fault, as given,
// and what is wrong with it.
struct CommandLineError {
    std::string argument;
    std::string reason;
    bool operator==(const CommandLineError&) const = default;
};

// Reads the arguments after the program's name. Options are "--name", with a
// value as "--name=value" or "--name value" for an option that takes one, or
// a short "-h"; "--" ends the options. Nothing takes operands. As the GNU
// conventions have it, --help and --version end the reading: what follows
// them is not looked at. --report stands alone. Each option is given at most
// once, and each applies where the show runs (see Option::place). The
// argument at fault is the one that cannot be carried out beside those
// before it; a value that is wrong is itself at fault.
std::variant<CommandLine, CommandLineError> parse_command_line(
    std::span<const std::string_view> arguments);

// The usage lines.
std::string usage_text();
// The whole --help text: the usage, what the program does, each option.
std::string help_text();
// The error as the program reports it, on one line:
// "cpushow: '<argument>': <reason>".
std::string describe(const CommandLineError& error);

}  // namespace cpushow
