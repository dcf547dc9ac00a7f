#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "console/console.hpp"
#include "cpu/machine_processor.hpp"
#include "display/psf_font.hpp"
#include "display/vga_picture.hpp"
#include "run/command_line.hpp"
#include "run/report_findings.hpp"
#include "run/run_program.hpp"
#include "system/fd_io.hpp"
#include "system/os_version.hpp"
#include "system/signal_pipe.hpp"
#include "terminal/terminal_host.hpp"
#if CPUSHOW_WINDOW
#include "window/window_host.hpp"
#endif

namespace {

using namespace cpushow;

// Writes an answer to standard output. An answer that cannot be written
// (a full disk, a closed pipe) is a failure, said on stderr: exit 1.
int answer(std::string_view text) {
    if (write_all(STDOUT_FILENO, text)) {
        return 0;
    }
    const int error = errno;
    std::fprintf(stderr, "cpushow: write error: %s\n", std::strerror(error));
    return 1;
}

int report() {
    MachineProcessor processor;
    return answer(report_lines(find_report_without_show(processor, kernel_version())));
}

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

// Runs the show on `host` to its end: how it ended, with the exit code of a
// show that ran through.
ShowStopped run_show(Host& host) {
    ShowStopped ending{0};
    try {
        Console console(host);
        MachineProcessor processor;
        ending.exit_code = run_program(console, processor);
    } catch (const ShowStopped& stopped) {
        ending = stopped;
    }
    // On the way out from here: a late SIGHUP or SIGTERM must not turn the
    // exit status into a kill while the host gives the terminal back.
    block_ending_signals();
    return ending;
}

// Once the host has gone (and given the terminal back): the exit code, or
// the end by the signal that stopped the show.
int leave(const ShowStopped& ending) {
    if (ending.signal != 0) {
        end_by_signal(ending.signal);
    }
    return ending.exit_code;
}

int show_in_terminal() {
    if (!is_terminal()) {
        std::fputs("cpushow: needs a terminal (standard input and output must be a terminal)\n",
                   stderr);
        return 1;
    }
    const TerminalOptions options = terminal_options_from_environment();
    if (options.refusal) {
        std::fprintf(stderr, "cpushow: %s\n", options.refusal->c_str());
        return 1;
    }
    ShowStopped ending;
    try {
        TerminalHost host(options);
        ending = run_show(host);
    } catch (const ShowStopped& stopped) {
        ending = stopped;  // while waiting to take the terminal
    }
    return leave(ending);
}

int show_in_window(const CommandLine& line) {
#if CPUSHOW_WINDOW
    WindowOptions options;
    try {
        options.font = load_psf_font(line.font.value_or(default_font_path));
    } catch (const FontError& error) {
        if (line.font) {
            std::fprintf(stderr, "cpushow: %s\n", error.what());
        } else {
            std::fprintf(stderr,
                         "cpushow: the window needs the VGA font %s (%s); install the %s "
                         "package, or give an 8x16 PSF font with --font FILE\n",
                         default_font_path, error.what(), default_font_package);
        }
        return 1;
    }
    options.aspect = line.four_by_three ? Aspect::FourByThree : Aspect::SquarePixels;
    options.full_screen = line.full_screen;
    ShowStopped ending;
    {
        WindowHost host(std::move(options));
        ending = run_show(host);
    }
    return leave(ending);
#else
    (void)line;
    std::fputs("cpushow: this build has no window (it was built without SDL2); use a terminal\n",
               stderr);
    return 1;
#endif
}

int show(const CommandLine& line) {
    switch (line.place) {
    case Place::Terminal:
        return show_in_terminal();
    case Place::Window:
        return show_in_window(line);
    case Place::Chosen:
        break;
    }
    if (!is_terminal() && has_display()) {
        return show_in_window(line);
    }
    return show_in_terminal();
}

int run(const CommandLine& line) {
    switch (line.action) {
    case Action::Help:
        return answer(help_text());
    case Action::Version:
        return answer("cpushow " CPUSHOW_VERSION "\n");
    case Action::Report:
        return report();
    case Action::Show:
        break;
    }
    return show(line);
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const auto parsed = parse_command_line(arguments);
    if (const auto* error = std::get_if<CommandLineError>(&parsed)) {
        std::fputs(describe(*error).c_str(), stderr);
        return 2;
    }
    try {
        return run(std::get<CommandLine>(parsed));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "cpushow: %s\n", error.what());
        return 1;
    }
}
