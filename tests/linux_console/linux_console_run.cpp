// Boots a Linux console in QEMU and runs the show there, scenario by
// scenario, printing for each screen (the banner and the four prompts) how
// many pixels differ from the VGA picture, and for the test line printed
// after the show how many differ from it printed before.
//
//   linux_console_run [--save FOLDER] [--ctrl-c] [--program PATH] [SCENARIO...]
//
// With no scenario named, all of them (--list names them). --save keeps each
// checked screen's dump beside its expected picture, and the test line
// before and after, as PPM files; --ctrl-c ends each show with Ctrl-C at the
// second prompt instead of answering every prompt. Scenarios that boot alike
// share one boot.
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>
#include <tuple>
#include <vector>

#include "console_machine.hpp"
#include "console_show.hpp"

namespace {

using namespace cpushow;
using namespace cpushow::testing;

int usage() {
    std::cerr << "usage: linux_console_run [--save FOLDER] [--ctrl-c] [--program PATH] "
                 "[--list] [SCENARIO...]\n";
    return 2;
}

bool boots_alike(const ConsoleScenario& a, const ConsoleScenario& b) {
    return a.driver == b.driver && a.utf8_console == b.utf8_console &&
           a.user_palette == b.user_palette;
}

}  // namespace

int main(int argc, char** argv) {
    ::signal(SIGPIPE, SIG_IGN);
    ShowRunOptions options;
    std::string program = CPUSHOW_BINARY;
    std::vector<ConsoleScenario> wanted;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--save" && i + 1 < argc) {
            options.save_folder = argv[++i];
            std::filesystem::create_directories(options.save_folder);
        } else if (argument == "--program" && i + 1 < argc) {
            program = argv[++i];
        } else if (argument == "--ctrl-c") {
            options.ending = ShowEnding::CtrlC;
        } else if (argument == "--list") {
            for (const ConsoleScenario& scenario : console_scenarios()) {
                std::cout << scenario.name << '\n';
            }
            return 0;
        } else if (argument.rfind("--", 0) == 0) {
            return usage();
        } else {
            bool found = false;
            for (const ConsoleScenario& scenario : console_scenarios()) {
                if (scenario.name == argument) {
                    wanted.push_back(scenario);
                    found = true;
                }
            }
            if (!found) {
                std::cerr << "linux_console_run: no scenario '" << argument << "' (--list)\n";
                return 2;
            }
        }
    }
    if (wanted.empty()) {
        wanted = console_scenarios();
    }
    // Those that boot alike next to each other, to share a boot.
    std::stable_sort(
        wanted.begin(), wanted.end(), [](const ConsoleScenario& a, const ConsoleScenario& b) {
            return std::pair{a.driver, !a.utf8_console} < std::pair{b.driver, !b.utf8_console};
        });
    try {
        const std::string release = installed_kernel_release();
        if (release.empty()) {
            std::cerr << "linux_console_run: no kernel under /boot "
                         "(scripts/install-deps.sh test installs one)\n";
            return 1;
        }
        const Font8x16 font = load_psf_font(default_font_path);
        const Initramfs initramfs(program, release);
        std::cout << "kernel " << release << ", program " << program << '\n';
        for (std::size_t first = 0; first < wanted.size();) {
            std::size_t end = first + 1;
            while (end < wanted.size() && boots_alike(wanted[first], wanted[end])) {
                ++end;
            }
            ConsoleMachine machine(initramfs, release, machine_options(wanted[first]));
            std::cout << "booted in " << machine.boot_time().count() << " ms\n";
            const ExpectedShow expected = expected_show(read_guest_facts(machine));
            for (std::size_t s = first; s < end; ++s) {
                const ShowFigures figures =
                    run_console_show(machine, wanted[s], expected, font, options);
                int exact = 0;
                for (const ScreenFigure& screen : figures.screens) {
                    exact += screen.seen && screen.differing == 0 ? 1 : 0;
                }
                std::cout << wanted[s].name << ": " << exact << " of " << figures.screens.size()
                          << " screens exact, show " << figures.show_time.count() << " ms\n";
                for (const ScreenFigure& screen : figures.screens) {
                    std::printf("  %-16s %7zu pixels differ%s (%lld ms)\n", screen.name.c_str(),
                                screen.differing, screen.seen ? "" : ", not recognised",
                                static_cast<long long>(screen.waited.count()));
                }
                std::printf("  %-16s %7zu pixels differ from a clean end\n", "end",
                            figures.end_differing);
                std::printf("  %-16s %7zu pixels differ from before the show\n", "test line after",
                            figures.after_differing);
                if (figures.exit_status) {
                    std::printf("  exit status %d\n", *figures.exit_status);
                } else {
                    std::printf("  the show did not end within the bound\n");
                }
                std::fflush(stdout);
            }
            first = end;
        }
    } catch (const std::exception& error) {
        std::cerr << "linux_console_run: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
