#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "console/console.hpp"
#include "cpu/machine_processor.hpp"
#include "display/psf_font.hpp"
#include "display/vga_picture.hpp"
#include "run/run_program.hpp"
#include "terminal/terminal_host.hpp"
#if CPUSHOW_WINDOW
#include "window/window_host.hpp"
#endif

namespace {

constexpr std::string_view usage =
    "usage: cpushow [--terminal | --window [--font FILE] [--aspect 4:3] [--full-screen]]\n"
    "       cpushow --help | --version\n"
    "Shows which class of x86 processor this is and the system's version,\n"
    "as a short show on an 80x25 colour text screen. Any key steps on.\n"
    "\n"
    "  --terminal     in this terminal (the default when input and output are one)\n"
    "  --window       in a window of its own, as the VGA showed it (the default\n"
    "                 with a display and no terminal, as from a desktop launcher);\n"
    "                 F11 or Alt+Enter toggles full screen\n"
    "  --font FILE    the window's 8x16 PSF font (default: the VGA's own, from\n"
    "                 the console-data package)\n"
    "  --aspect 4:3   the window's pixels 1.35 times as tall, as on a monitor\n"
    "  --full-screen  the window starts full screen\n";

enum class Place { Chosen, Terminal, Window };

struct Arguments {
    Place place = Place::Chosen;
    std::optional<std::string> font;
    cpushow::Aspect aspect = cpushow::Aspect::SquarePixels;
    bool full_screen = false;
};

bool is_terminal() { return isatty(STDIN_FILENO) != 0 && isatty(STDOUT_FILENO) != 0; }

bool has_display() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            return true;
        }
    }
    return false;
}

int show_in_terminal() {
    using namespace cpushow;
    if (!is_terminal()) {
        std::fputs("cpushow: needs a terminal (standard input and output must be a terminal)\n",
                   stderr);
        return 1;
    }
    try {
        TerminalHost host(terminal_options_from_environment());
        Console console(host);
        MachineProcessor processor;
        return run_program(console, processor);
    } catch (const ShowStopped& stopped) {
        return stopped.exit_code;  // the host gave the terminal back as it unwound
    }
}

int show_in_window(const Arguments& arguments) {
    using namespace cpushow;
#if CPUSHOW_WINDOW
    WindowOptions options;
    try {
        options.font = load_psf_font(arguments.font.value_or(default_font_path));
    } catch (const FontError& error) {
        if (arguments.font) {
            std::fprintf(stderr, "cpushow: %s\n", error.what());
        } else {
            std::fprintf(stderr,
                         "cpushow: the window needs the VGA font %s (%s); install the %s "
                         "package, or give an 8x16 PSF font with --font FILE\n",
                         default_font_path, error.what(), default_font_package);
        }
        return 1;
    }
    options.aspect = arguments.aspect;
    options.full_screen = arguments.full_screen;
    try {
        WindowHost host(std::move(options));
        Console console(host);
        MachineProcessor processor;
        return run_program(console, processor);
    } catch (const ShowStopped& stopped) {
        return stopped.exit_code;
    }
#else
    (void)arguments;
    std::fputs("cpushow: this build has no window (it was built without SDL2); use a terminal\n",
               stderr);
    return 1;
#endif
}

int show(const Arguments& arguments) {
    switch (arguments.place) {
    case Place::Terminal:
        return show_in_terminal();
    case Place::Window:
        return show_in_window(arguments);
    case Place::Chosen:
        break;
    }
    if (!is_terminal() && has_display()) {
        return show_in_window(arguments);
    }
    return show_in_terminal();
}

// The arguments, or the exit status when they end the program here.
std::optional<Arguments> parse(int argc, char** argv, int& status) {
    Arguments arguments;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        const bool last = i + 1 == argc;
        if (argc == 2 && argument == "--help") {
            std::fputs(usage.data(), stdout);
            status = 0;
            return std::nullopt;
        }
        if (argc == 2 && argument == "--version") {
            std::puts("cpushow " CPUSHOW_VERSION);
            status = 0;
            return std::nullopt;
        }
        if (argument == "--terminal" || argument == "--window") {
            const Place place = argument == "--terminal" ? Place::Terminal : Place::Window;
            if (arguments.place != Place::Chosen && arguments.place != place) {
                std::fputs("cpushow: --terminal and --window exclude each other\n", stderr);
                status = 2;
                return std::nullopt;
            }
            arguments.place = place;
        } else if (argument == "--font" && !last) {
            arguments.font = argv[++i];
        } else if (argument == "--aspect" && !last && std::string_view(argv[i + 1]) == "4:3") {
            arguments.aspect = cpushow::Aspect::FourByThree;
            ++i;
        } else if (argument == "--full-screen") {
            arguments.full_screen = true;
        } else {
            std::fprintf(stderr, "cpushow: unknown argument '%s'\n%s", argv[i], usage.data());
            status = 2;
            return std::nullopt;
        }
    }
    return arguments;
}

}  // namespace

int main(int argc, char** argv) {
    int status = 0;
    const auto arguments = parse(argc, argv, status);
    if (!arguments) {
        return status;
    }
    try {
        return show(*arguments);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "cpushow: %s\n", error.what());
        return 1;
    }
}
