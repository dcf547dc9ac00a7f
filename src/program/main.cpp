#include <unistd.h>
#if CPUSHOW_WINDOW
#include <dlfcn.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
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
#include "terminal/host/terminal_host.hpp"
#if CPUSHOW_WINDOW
#include "display/window_entry.hpp"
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

// What is wrong with the VGA font that no option named: nothing where it is
// not installed, else the file's own fault (its long name left out, as the
// package holds it), so that each message fits 80 columns.
std::string default_font_fault(const FontError& error) {
    std::string_view why = error.what();
    const std::string_view path = default_font_path;
    if (why.substr(0, path.size()) == path && why.substr(path.size(), 2) == ": ") {
        why.remove_prefix(path.size() + 2);
    }
    return why == std::strerror(ENOENT) ? std::string() : std::string(why);
}

// The font of a show drawn as pixels (the window, or a terminal's pictures),
// or what to say where it cannot be read, in a line that fits 80 columns.
std::variant<Font8x16, std::string> read_font(const CommandLine& line, const char* needs) {
    if (line.font && line.font->empty()) {
        return std::string("--font '': the name is empty; give the font's file");
    }
    try {
        return load_psf_font(line.font.value_or(default_font_path));
    } catch (const FontError& error) {
        // The error starts with the file's name, as it was typed.
        if (line.font) {
            return "--font " + std::string(error.what());
        }
        const std::string fault = default_font_fault(error);
        return std::string(needs) + " needs the VGA font: " +
               (fault.empty() ? std::string("install ") + default_font_package : fault + ";") +
               " or give --font FILE";
    }
}

// The same, or none, said on stderr.
std::optional<Font8x16> load_font(const CommandLine& line, const char* needs) {
    auto font = read_font(line, needs);
    if (const auto* why = std::get_if<std::string>(&font)) {
        std::fprintf(stderr, "cpushow: %s\n", why->c_str());
        return std::nullopt;
    }
    return std::move(std::get<Font8x16>(font));
}

int show_in_terminal(const CommandLine& line) {
    if (!is_terminal()) {
        // Which of the two is not, in one line that fits a terminal's 80 columns.
        const bool in = isatty(STDIN_FILENO) != 0;
        const bool out = isatty(STDOUT_FILENO) != 0;
        const char* missing = !in && !out ? "input and output" : !in ? "input" : "output";
        std::fprintf(stderr, "cpushow: needs a terminal as standard %s (or --report, --window)\n",
                     missing);
        return 1;
    }
    const TerminalOptions options = terminal_options_from_environment();
    if (options.refusal) {
        std::fprintf(stderr, "cpushow: %s\n", options.refusal->c_str());
        return 1;
    }
    std::optional<Font8x16> font;
    // A font named is read wherever it applies (the pixels, a console), so
    // that one that cannot be read says so on every terminal.
    if (line.pixels || line.font) {
        font = load_font(line, "--pixels");
        if (!font) {
            return 1;
        }
    }
    std::unique_ptr<ConsoleLook> look;
    if (options.virtual_console && !line.keep_font) {
        std::string no_font;
        if (!font) {
            // No font named (one named is read above): the VGA's, or the
            // show runs in the console's own font.
            try {
                font = load_psf_font(default_font_path);
            } catch (const FontError& error) {
                const std::string fault = default_font_fault(error);
                no_font = fault.empty()
                              ? std::string("no VGA font (install ") + default_font_package + ")"
                              : "the VGA font: " + fault;
            }
        }
        look = std::make_unique<ConsoleLook>(std::make_unique<KernelConsole>(options.out_fd),
                                             font ? &*font : nullptr, std::move(no_font));
    }
    ShowStopped ending;
    std::optional<std::string> note;
    std::optional<std::string> console_note;
    try {
        TerminalHost host(options, line.pixels ? &*font : nullptr, std::move(look));
        ending = run_show(host);
        note = host.pixels_note();
        console_note = host.console_note();
    } catch (const ShowStopped& stopped) {
        ending = stopped;  // while waiting to take the terminal
    }
    // Said once the terminal is given back, where it stays to be read.
    if (note) {
        std::fprintf(stderr, "cpushow: --pixels: %s\n", note->c_str());
    }
    if (console_note) {
        std::fprintf(stderr, "cpushow: %s\n", console_note->c_str());
    }
    return leave(ending);
}

#if CPUSHOW_WINDOW
struct CloseModule {
    void operator()(void* handle) const { dlclose(handle); }
};
using ModuleHandle = std::unique_ptr<void, CloseModule>;

// The Debian package that holds the window's module.
constexpr const char* window_package = "cpushow-window";

struct WindowModule {
    ModuleHandle handle;
    OpenWindow open = nullptr;
    ShowFailure show_failure = nullptr;
};

std::string load_failure() {
    const char* error = dlerror();
    return std::string("cannot load the window (") + (error != nullptr ? error : "unknown error") +
           ")";
}

// The window's module, or what to say when it cannot be loaded. It is looked
// for next to the program (a build folder), then where an install puts it, by
// the same path from the program's own folder; never through the library
// search path.
std::variant<WindowModule, std::string> load_window_module() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return "cannot load the window: cannot find the program's own folder: " + error.message();
    }
    const std::filesystem::path folder = program.parent_path();
    std::filesystem::path place = folder / CPUSHOW_WINDOW_MODULE;
    if (access(place.c_str(), F_OK) != 0) {
        place = (folder / CPUSHOW_WINDOW_MODULE_FROM_PROGRAM / CPUSHOW_WINDOW_MODULE)
                    .lexically_normal();
    }
    // Installed from the packages, the window is a package of its own.
    if (access(place.c_str(), F_OK) != 0) {
        return std::string("the window is not installed (no ") + place.string() +
               "); install the " + window_package + " package";
    }
    // Never unmapped: SDL and the libraries under it leave handlers and
    // threads behind until the process ends, and the leak checker can name
    // the library an allocation came from only while it is mapped.
    ModuleHandle handle(dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE));
    if (!handle) {
        return load_failure();
    }
    void* entry = dlsym(handle.get(), open_window_symbol);
    if (entry == nullptr) {
        return load_failure();
    }
    auto* failure = reinterpret_cast<ShowFailure>(dlsym(handle.get(), show_failure_symbol));
    return WindowModule{std::move(handle), reinterpret_cast<OpenWindow>(entry), failure};
}

// Why the window cannot start, on standard error; also in a message box when
// nobody may read that (started from a desktop menu, standard error is no terminal).
void window_failed(const WindowModule& module, const std::string& message) {
    std::fprintf(stderr, "cpushow: %s\n", message.c_str());
    if (isatty(STDERR_FILENO) == 0 && module.show_failure != nullptr) {
        std::fflush(stderr);
        module.show_failure(message.c_str());
    }
}
#endif

int show_in_window(const CommandLine& line) {
#if CPUSHOW_WINDOW
    auto loaded = load_window_module();
    if (const auto* why = std::get_if<std::string>(&loaded)) {
        std::fprintf(stderr, "cpushow: %s\n", why->c_str());
        return 1;
    }
    const auto& module = std::get<WindowModule>(loaded);
    WindowOptions options;
    auto font = read_font(line, "the window");
    if (const auto* why = std::get_if<std::string>(&font)) {
        window_failed(module, *why);
        return 1;
    }
    options.font = std::move(std::get<Font8x16>(font));
    options.aspect = line.four_by_three ? Aspect::FourByThree : Aspect::SquarePixels;
    options.full_screen = line.full_screen;
    options.whole_scale = line.whole_scale;
    std::unique_ptr<Host> host;
    try {
        host.reset(module.open(&options));
    } catch (const std::exception& error) {
        window_failed(module, error.what());
        return 1;
    }
    // The host goes before the module that holds its code.
    const ShowStopped ending = run_show(*host);
    host.reset();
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
        return show_in_terminal(line);
    case Place::Window:
        return show_in_window(line);
    case Place::Chosen:
        break;
    }
    if (!is_terminal() && has_display()) {
        return show_in_window(line);
    }
    return show_in_terminal(line);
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
