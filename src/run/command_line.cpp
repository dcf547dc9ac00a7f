#include "run/command_line.hpp"

#include <algorithm>
#include <array>
#include <vector>

namespace cpushow {

namespace {

constexpr std::string_view program_name = "cpushow";

// The options that choose where the show runs.
constexpr std::string_view terminal_option = "--terminal";
constexpr std::string_view window_option = "--window";

constexpr std::string_view usage =
    "usage: cpushow [--terminal] [--pixels] [--font FILE | --keep-font]\n"
    "       cpushow --window [--font FILE] [--aspect 4:3] [--full-screen]\n"
    "               [--whole-scale]\n"
    "       cpushow --help | --version | --report\n";

constexpr std::string_view description =
    "Shows which class of x86 processor this is and the system's version,\n"
    "as a short show on an 80x25 colour text screen. Any key steps on;\n"
    "Ctrl-C quits, and so does closing the window (or Alt+F4).\n"
    "The window's options need --window.\n";

std::string quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

// One option the program understands.
struct Option {
    std::string_view name;        // with its dashes: "--font"
    std::string_view short_name;  // "-h"; empty for none
    std::string_view value_name;  // when the option takes a value: "FILE"; empty otherwise
    std::string_view summary;     // for --help; a line end continues it on the next line
    // What a run with the option does: Show for an option that changes how
    // the show runs, which `apply` then records, returning what is wrong
    // with the value (empty: nothing).
    Action action = Action::Show;
    // Where the show must run for the option to mean anything: a window
    // option needs --window, and a terminal option asks for the terminal and
    // cannot be combined with --window. Chosen: any place.
    Place place = Place::Chosen;
    std::string (*apply)(CommandLine& line, std::string_view value) = nullptr;
    // Once every argument is read: what is wrong with the option beside the
    // others (empty: nothing), for a rule the place alone does not say.
    std::string (*check)(const CommandLine& line) = nullptr;
};

// The program's options, in the order --help lists them.
constexpr std::array<Option, 11> options_table{{
    {terminal_option, "", "",
     "in this terminal (the default when input and output\n"
     "are a terminal)",
     Action::Show, Place::Terminal},
    {window_option, "", "",
     "in a window of its own, as the VGA showed it (the default\n"
     "with a display and no terminal, as from a launcher);\n"
     "F11 or Alt+Enter toggles full screen (filled sharply);\n"
     "Ctrl-C, Alt+F4 or closing the window quits",
     Action::Show, Place::Window},
    {"--pixels", "", "",
     "in this terminal as the VGA's own pixels, where it draws\n"
     "sixel images or kitty graphics; elsewhere as text, which it\n"
     "says on leaving",
     Action::Show, Place::Terminal,
     [](CommandLine& line, std::string_view /*value*/) {
         line.pixels = true;
         return std::string();
     }},
    // For whatever draws the show's glyphs itself: the window, the
    // terminal's pixels, or a Linux console that loads it.
    {"--font", "", "FILE",
     "the 8x16 PSF font of the window, the pixels or the Linux\n"
     "console (default: the VGA's own, from console-data)",
     Action::Show, Place::Chosen,
     [](CommandLine& line, std::string_view value) {
         line.font = std::string(value);
         return std::string();
     },
     [](const CommandLine& line) {
         return line.place == Place::Window || line.pixels || !line.keep_font
                    ? std::string()
                    : std::string(
                          "cannot be combined with '--keep-font', which keeps the "
                          "console's own font");
     }},
    {"--keep-font", "", "",
     "on the Linux console, keep its own font and colours\n"
     "(default: the VGA's for the show, the console's after)",
     Action::Show, Place::Terminal,
     [](CommandLine& line, std::string_view /*value*/) {
         line.keep_font = true;
         return std::string();
     }},
    {"--aspect", "", "4:3", "the window's pixels 1.35 times as tall, as on a monitor", Action::Show,
     Place::Window,
     [](CommandLine& line, std::string_view value) {
         if (value != "4:3") {
             return std::string("the aspect can only be 4:3");
         }
         line.four_by_three = true;
         return std::string();
     }},
    {"--full-screen", "", "", "the window starts full screen", Action::Show, Place::Window,
     [](CommandLine& line, std::string_view /*value*/) {
         line.full_screen = true;
         return std::string();
     }},
    {"--whole-scale", "", "",
     "the window's picture by whole numbers only, every pixel\n"
     "square, border colour around (default: as large as fits,\n"
     "sharply)",
     Action::Show, Place::Window,
     [](CommandLine& line, std::string_view /*value*/) {
         line.whole_scale = true;
         return std::string();
     }},
    {"--help", "-h", "", "print this help and exit", Action::Help},
    {"--version", "-V", "", "print the program's version and exit", Action::Version},
    {"--report", "", "",
     "print what the report screen finds, as two lines, and exit;\n"
     "no terminal needed",
     Action::Report},
}};

const Option* find_option(std::string_view name) {
    for (const Option& option : options_table) {
        if (option.name == name || (!option.short_name.empty() && option.short_name == name)) {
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

// The option as --help lists it: "-h, --help", "    --font FILE".
std::string listed_option(const Option& option) {
    const std::string shorter =
        option.short_name.empty() ? "    " : std::string(option.short_name) + ", ";
    return shorter + option_text(option);
}

std::string_view place_name(Place place) {
    return place == Place::Window ? "a window option" : "a terminal option";
}

// Whether giving the option chooses where the show runs: --window, and every
// terminal option (a terminal option where no place is given asks for the
// terminal). The other window options only need the window.
bool chooses_place(const Option& option) {
    return option.place == Place::Terminal || option.name == window_option;
}

// Whether an option given for a place other than the one asked for fails:
// a window option without --window, or beside the terminal, which
// `chosen_by` (the option as typed) asked for.
std::string check_place(const CommandLine& line, const Option& option, std::string_view chosen_by) {
    if (option.place == Place::Chosen || option.place == line.place) {
        return {};
    }
    const std::string needed(option.place == Place::Window ? window_option : "the terminal");
    if (line.place == Place::Chosen) {
        return std::string(place_name(option.place)) + ": it needs " + needed;
    }
    return std::string(place_name(option.place)) + ": it needs " + needed + ", not " +
           std::string(chosen_by);
}

}  // namespace

std::variant<CommandLine, CommandLineError> parse_command_line(
    std::span<const std::string_view> arguments) {
    CommandLine line;
    // Each option given, with the argument that named it, in order.
    struct Given {
        const Option* option;
        std::string_view argument;
    };
    std::vector<Given> given;
    // The first option of all, and the --report that stands alone.
    std::optional<std::string_view> first_option;
    std::optional<std::string_view> report_argument;
    // The option, as typed, that chose where the show runs.
    std::string_view place_chosen_by;
    bool options_ended = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        if (!options_ended && argument == "--") {
            options_ended = true;
            continue;
        }
        if (options_ended || !argument.starts_with("-") || argument == "-") {
            return CommandLineError{std::string(argument),
                                    "unexpected argument: only options are taken "
                                    "(--help lists them)"};
        }
        const std::size_t equals = argument.find('=');
        const std::string_view name =
            argument.starts_with("--") ? argument.substr(0, equals) : argument;
        const Option* option = find_option(name);
        if (option == nullptr) {
            return CommandLineError{std::string(argument),
                                    "unknown option (--help lists the options)"};
        }
        if (option->action == Action::Help || option->action == Action::Version) {
            if (equals != std::string_view::npos) {
                return CommandLineError{std::string(argument),
                                        quoted(option->name) + " takes no value"};
            }
            // Nothing before it is carried out, nothing after it looked at.
            CommandLine answer;
            answer.action = option->action;
            return answer;
        }
        for (const Given& before : given) {
            if (before.option == option) {
                return CommandLineError{std::string(argument), "given twice; give it once"};
            }
        }
        given.push_back({option, argument});

        // The value, and the argument that gave it.
        std::string_view value;
        std::string_view value_argument = argument;
        if (option->value_name.empty()) {
            if (equals != std::string_view::npos) {
                return CommandLineError{std::string(argument),
                                        quoted(option->name) + " takes no value"};
            }
        } else if (equals != std::string_view::npos) {
            value = argument.substr(equals + 1);
        } else if (i + 1 < arguments.size()) {
            value = value_argument = arguments[++i];
        } else {
            return CommandLineError{std::string(argument),
                                    "needs a value: " + option_text(*option)};
        }

        if (report_argument.has_value()) {
            return CommandLineError{std::string(argument),
                                    "cannot be combined with " + quoted(*report_argument)};
        }
        if (option->action == Action::Report) {
            if (first_option.has_value()) {
                return CommandLineError{std::string(argument),
                                        "cannot be combined with " + quoted(*first_option)};
            }
            line.action = Action::Report;
            report_argument = name;
        } else if (chooses_place(*option) && line.place != Place::Chosen &&
                   line.place != option->place) {
            return CommandLineError{std::string(argument),
                                    "cannot be combined with " + quoted(place_chosen_by)};
        }
        if (chooses_place(*option) && line.place == Place::Chosen) {
            line.place = option->place;
            place_chosen_by = name;
        }
        if (option->apply != nullptr) {
            std::string wrong = option->apply(line, value);
            if (!wrong.empty()) {
                return CommandLineError{std::string(value_argument), std::move(wrong)};
            }
        }
        first_option = first_option.value_or(name);
    }
    // Only now is the place known: --window may come after a window option.
    for (const Given& option : given) {
        std::string wrong = check_place(line, *option.option, place_chosen_by);
        if (wrong.empty() && option.option->check != nullptr) {
            wrong = option.option->check(line);
        }
        if (!wrong.empty()) {
            return CommandLineError{std::string(option.argument), std::move(wrong)};
        }
    }
    return line;
}

std::string usage_text() { return std::string(usage); }

std::string help_text() {
    std::size_t width = 0;
    for (const Option& option : options_table) {
        width = std::max(width, listed_option(option).size());
    }
    const std::string indent(2 + width + 2, ' ');
    std::string text = usage_text() + std::string(description) + "\n";
    for (const Option& option : options_table) {
        const std::string left = listed_option(option);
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
    return std::string(program_name) + ": " + quoted(error.argument) + ": " + error.reason + "\n";
}

}  // namespace cpushow
