#include "run/command_line.hpp"

#include <algorithm>
#include <array>

namespace cpushow {

namespace {

constexpr std::string_view program_name = "cpushow";

constexpr std::string_view usage =
    "usage: cpushow [--terminal] [--pixels [--font FILE]]\n"
    "       cpushow [--window] [--font FILE] [--aspect 4:3] [--full-screen]\n"
    "       cpushow --help | --version | --report\n";

constexpr std::string_view description =
    "Shows which class of x86 processor this is and the system's version,\n"
    "as a short show on an 80x25 colour text screen. Any key steps on.\n";

std::string quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

std::string choose_place(CommandLine& line, Place place, std::string_view other) {
    if (line.place != Place::Chosen && line.place != place) {
        return "cannot be combined with " + quoted(other);
    }
    line.place = place;
    return {};
}

// One option the program understands.
struct Option {
    std::string_view name;        // with its dashes: "--font"
    std::string_view value_name;  // when the option takes a value: "FILE"; empty otherwise
    std::string_view summary;     // for --help; a line end continues it on the next line
    // What a run with the option does: Show for an option that changes how
    // the show runs, which `apply` then records, returning what is wrong
    // with the value or with the option beside the others (empty: nothing).
    Action action = Action::Show;
    std::string (*apply)(CommandLine& line, std::string_view value) = nullptr;
};

// The program's options, in the order --help lists them.
constexpr std::array<Option, 9> options_table{{
    {"--terminal", "", "in this terminal (the default when input and output are one)", Action::Show,
     [](CommandLine& line, std::string_view /*value*/) {
         return choose_place(line, Place::Terminal, "--window");
     }},
    {"--window", "",
     "in a window of its own, as the VGA showed it (the default\n"
     "with a display and no terminal, as from a desktop launcher);\n"
     "F11 or Alt+Enter toggles full screen",
     Action::Show,
     [](CommandLine& line, std::string_view /*value*/) {
         return choose_place(line, Place::Window, line.pixels ? "--pixels" : "--terminal");
     }},
    {"--pixels", "",
     "in this terminal as the VGA's own pixels, where it draws\n"
     "sixel images or kitty graphics; elsewhere as text, which it\n"
     "says on leaving",
     Action::Show,
     [](CommandLine& line, std::string_view /*value*/) {
         line.pixels = true;
         return choose_place(line, Place::Terminal, "--window");
     }},
    {"--font", "FILE",
     "the 8x16 PSF font of the window or the pixels (default:\n"
     "the VGA's own, from the console-data package)",
     Action::Show,
     [](CommandLine& line, std::string_view value) {
         line.font = std::string(value);
         return std::string();
     }},
    {"--aspect", "4:3", "the window's pixels 1.35 times as tall, as on a monitor", Action::Show,
     [](CommandLine& line, std::string_view value) {
         if (value != "4:3") {
             return std::string("the aspect can only be 4:3");
         }
         line.four_by_three = true;
         return std::string();
     }},
    {"--full-screen", "", "the window starts full screen", Action::Show,
     [](CommandLine& line, std::string_view /*value*/) {
         line.full_screen = true;
         return std::string();
     }},
    {"--help", "", "print this help and exit", Action::Help},
    {"--version", "", "print the program's version and exit", Action::Version},
    {"--report", "",
     "print what the report screen finds, as two lines, and exit;\n"
     "no terminal needed",
     Action::Report},
}};

const Option* find_option(std::string_view name) {
    for (const Option& option : options_table) {
        if (option.name == name) {
            return &option;
        }
    }
    return nullptr;
}

// An option with the name of its value: "--font FILE".
std::string option_text(const Option& option) {
    std::string text(option.name);
    if (!option.value_name.empty()) {
        text += ' ';
        text += option.value_name;
    }
    return text;
}

}  // namespace

std::variant<CommandLine, CommandLineError> parse_command_line(
    std::span<const std::string_view> arguments) {
    CommandLine line;
    // The first option that asks for something other than the show, and the
    // first option of all: an option that joins an action is the one at fault.
    std::optional<std::string_view> action_argument;
    std::optional<std::string_view> first_option;
    bool options_ended = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        if (!options_ended && argument == "--") {
            options_ended = true;
            continue;
        }
        if (options_ended || !argument.starts_with("-") || argument == "-") {
            return CommandLineError{std::string(argument),
                                    "unexpected argument (only options are taken)"};
        }
        const std::size_t equals = argument.find('=');
        const std::string_view name = argument.substr(0, equals);
        const Option* option = argument.starts_with("--") ? find_option(name) : nullptr;
        if (option == nullptr) {
            return CommandLineError{std::string(argument), "unknown option"};
        }
        // The value, and the argument that gave it.
        std::string_view value;
        std::string_view value_argument = argument;
        if (option->value_name.empty()) {
            if (equals != std::string_view::npos) {
                return CommandLineError{std::string(argument), quoted(name) + " takes no value"};
            }
        } else if (equals != std::string_view::npos) {
            value = argument.substr(equals + 1);
        } else if (i + 1 < arguments.size()) {
            value = value_argument = arguments[++i];
        } else {
            return CommandLineError{std::string(argument),
                                    "needs a value: " + option_text(*option)};
        }

        const bool repeats_action = action_argument.has_value() && line.action == option->action;
        if (action_argument.has_value() && !repeats_action) {
            return CommandLineError{std::string(argument),
                                    "cannot be combined with " + quoted(*action_argument)};
        }
        if (option->action != Action::Show && first_option.has_value() && !repeats_action) {
            return CommandLineError{std::string(argument),
                                    "cannot be combined with " + quoted(*first_option)};
        }
        first_option = first_option.value_or(name);
        if (option->action != Action::Show) {
            line.action = option->action;
            action_argument = action_argument.value_or(name);
        } else if (option->apply != nullptr) {
            std::string wrong = option->apply(line, value);
            if (!wrong.empty()) {
                return CommandLineError{std::string(value_argument), std::move(wrong)};
            }
        }
    }
    return line;
}

std::string_view usage_text() { return usage; }

std::string help_text() {
    std::size_t width = 0;
    for (const Option& option : options_table) {
        width = std::max(width, option_text(option).size());
    }
    const std::string indent(2 + width + 2, ' ');
    std::string text = std::string(usage) + std::string(description) + "\n";
    for (const Option& option : options_table) {
        const std::string left = option_text(option);
        text += "  " + left + std::string(width - left.size() + 2, ' ');
        std::string_view summary = option.summary;
        for (std::size_t end = summary.find('\n'); end != std::string_view::npos;
             end = summary.find('\n')) {
            text.append(summary.substr(0, end)).append("\n").append(indent);
            summary.remove_prefix(end + 1);
        }
        text.append(summary).append("\n");
    }
    return text;
}

std::string describe(const CommandLineError& error) {
    return std::string(program_name) + ": " + quoted(error.argument) + ": " + error.reason + "\n" +
           std::string(usage);
}

}  // namespace cpushow
