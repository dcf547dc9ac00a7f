#include <unistd.h>

#include <cstdio>
#include <exception>
#include <string_view>

#include "console/console.hpp"
#include "cpu/machine_processor.hpp"
#include "run/run_program.hpp"
#include "terminal/terminal_host.hpp"

namespace {

constexpr std::string_view usage =
    "usage: cpushow [--help | --version]\n"
    "Shows which class of x86 processor this is and the system's version,\n"
    "as a short show on an 80x25 colour text screen. Any key steps on.\n";

int show() {
    using namespace cpushow;
    if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) {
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

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string_view(argv[1]) == "--help") {
        std::fputs(usage.data(), stdout);
        return 0;
    }
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        std::puts("cpushow " CPUSHOW_VERSION);
        return 0;
    }
    if (argc > 1) {
        std::fprintf(stderr, "cpushow: unknown argument '%s'\n%s", argv[1], usage.data());
        return 2;
    }
    try {
        return show();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "cpushow: %s\n", error.what());
        return 1;
    }
}
