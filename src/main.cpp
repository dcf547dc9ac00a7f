#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string_view>

#include "console/console.hpp"
#include "cpu/machine_processor.hpp"
#include "host/palette.hpp"
#include "host/terminal_host.hpp"
#include "run/run_program.hpp"

namespace {

constexpr std::string_view usage =
    "usage: cpushow [--help | --version]\n"
    "Shows which class of x86 processor this is and the system's version,\n"
    "as a short show on an 80x25 colour text screen. Any key steps on.\n";

std::string_view environment(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string_view{} : std::string_view{value};
}

bool locale_is_utf8() {
    std::setlocale(LC_CTYPE, "");
    const char* codeset = nl_langinfo(CODESET);
    return codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
}

int show() {
    using namespace cpushow;
    if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) {
        std::fputs("cpushow: needs a terminal (standard input and output must be a terminal)\n",
                   stderr);
        return 1;
    }
    TerminalOptions options;
    options.depth = colour_depth_from(environment("COLORTERM"), environment("TERM"));
    options.glyphs = locale_is_utf8() ? GlyphSet::Utf8 : GlyphSet::Ascii;
    try {
        TerminalHost host(options);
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
