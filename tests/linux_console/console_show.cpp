#include "console_show.hpp"

#include <algorithm>
#include <limits>
#include <sstream>
#include <stdexcept>

#include "support/show_driver.hpp"
#include "support/simulated_processor.hpp"
#include "system/os_version.hpp"

namespace cpushow::testing {
namespace {

using Clock = std::chrono::steady_clock;

std::chrono::milliseconds since(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

// The line printed before and after the show: plain text in the colours
// current then, bold yellow on blue with line drawing, blocks and a CP437
// glyph (drawn in the font loaded then), and a blank in each background and
// a bold X in each foreground (the palette); the cursor is left blinking
// below it.
constexpr const char* test_line =
    R"(printf '\033[H\033[2Jbefore and after: plain \033[1;33;44m)"
    R"( \342\225\224\342\225\220\342\225\227 \342\226\204\342\226\200\342\226\210)"
    R"( \342\214\240\342\214\241 \342\230\274 \033[0m\n)"
    R"(\033[40m  \033[41m  \033[42m  \033[43m  \033[44m  \033[45m  \033[46m  \033[47m  \033[0m\n)"
    R"(\033[1;30mX\033[31mX\033[32mX\033[33mX\033[34mX\033[35mX\033[36mX\033[37mX\033[0m\n' >/dev/tty1)";

// A clean end as the console shows it: blank in the default colours, the
// cursor in the first column of the console's last row (row 48 on fbcon).
constexpr const char* clean_end = R"(printf '\033[0m\033[H\033[2J\033[999;1H' >/dev/tty1)";

// The show's pause before each prompt, and how long the banner must stay
// the same to count as drawn, well inside the 2.7 s it shows.
constexpr std::chrono::milliseconds prompt_pause{2000};
constexpr std::chrono::milliseconds banner_settle{500};

// How long the test line is watched for every phase of the cursor's blink.
constexpr std::chrono::milliseconds blink_watch{1600};

std::string kernel_release_of(ConsoleMachine& machine) {
    if (machine.run("uname -r") != 0 || machine.output().empty()) {
        throw std::runtime_error("the guest did not say its kernel release");
    }
    return machine.output().back();
}

std::uint32_t cpuid_signature_of(ConsoleMachine& machine) {
    if (machine.run("grep -m 3 -E '^(cpu family|model|stepping)' /proc/cpuinfo") != 0) {
        throw std::runtime_error("the guest did not say its processor");
    }
    int family = 0;
    int model = 0;
    int stepping = 0;
    for (const std::string& line : machine.output()) {
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos) {
            continue;
        }
        const int value = std::atoi(line.c_str() + colon + 1);
        if (line.rfind("cpu family", 0) == 0) {
            family = value;
        } else if (line.rfind("model", 0) == 0) {
            model = value;
        } else if (line.rfind("stepping", 0) == 0) {
            stepping = value;
        }
    }
    // CPUID 1's EAX: stepping, model, base family (at most 15), the extended
    // model and the extended family above it.
    const int base = std::min(family, 15);
    const int extended = family > 15 ? family - 15 : 0;
    return static_cast<std::uint32_t>((stepping & 0xF) | ((model & 0xF) << 4) | (base << 8) |
                                      ((model >> 4) << 16) | (extended << 20));
}

bool same_screen(const TextScreen& a, const TextScreen& b) {
    return a.cells() == b.cells() && a.border() == b.border();
}

ConsolePicture picture_of(const TextScreen& screen, ConsoleDriver driver, const Font8x16& font) {
    return driver == ConsoleDriver::Vga ? vgacon_picture(font, screen.cells())
                                        : fbcon_picture(font, screen.cells(), screen.border());
}

std::string start_command(const ConsoleScenario& scenario) {
    // In the guest shell's foreground: a job it put in the background would
    // start with SIGINT ignored, and the show keeps a signal ignored on entry.
    std::string command = "setsid -c env -i PATH=/bin HOME=/root TERM=" + scenario.term;
    if (!scenario.lang.empty()) {
        command += " LANG=" + scenario.lang;
    }
    // The show's stderr is the console too, as at a login.
    command += " /bin/cpushow </dev/tty1 >/dev/tty1 2>&1; echo cpushow-ended $?";
    return command;
}

void save(const std::filesystem::path& folder, const std::string& name,
          const ConsolePicture& picture) {
    if (!folder.empty() && picture.width > 0) {
        write_ppm(picture, folder / (name + ".ppm"));
    }
}

// The distinct pictures the console shows over the watch: the test line with
// its cursor in each phase of the blink.
std::vector<ConsolePicture> watch_phases(ConsoleMachine& machine) {
    std::vector<ConsolePicture> phases;
    const auto end = Clock::now() + blink_watch;
    while (Clock::now() < end) {
        ConsolePicture dump = machine.screendump();
        if (std::find(phases.begin(), phases.end(), dump) == phases.end()) {
            phases.push_back(std::move(dump));
        }
    }
    return phases;
}

// Watches the console until every phase of the blink in `phases` has come
// again, or the bound passes; the worst phase's nearest dump is the figure.
// The bound is generous, since it is reached only where a phase is missing:
// a guest starved of the processor (a sanitized build beside a whole test
// run) can hold its cursor's blink for seconds.
std::size_t watch_for_phases(ConsoleMachine& machine, const std::vector<ConsolePicture>& phases,
                             ConsolePicture& last) {
    std::vector<std::size_t> nearest(phases.size(), std::numeric_limits<std::size_t>::max());
    const auto end = Clock::now() + 10 * blink_watch;
    while (Clock::now() < end &&
           *std::max_element(nearest.begin(), nearest.end()) > std::size_t{0}) {
        last = machine.screendump();
        for (std::size_t i = 0; i < phases.size(); ++i) {
            nearest[i] = std::min(nearest[i], differing_pixels(last, phases[i]));
        }
    }
    return *std::max_element(nearest.begin(), nearest.end());
}

// A screen the console may show: its picture and its cells' colours, both
// made before the show starts, as making them takes longer than some screens
// stay (seconds in a sanitized build).
struct Candidate {
    const ConsolePicture* picture;
    const std::vector<std::uint64_t>* colours;
};

// Watches the console until it shows the checked screen `target` exactly, or
// the bound passes. A dump counts as the target's when, of the screens the
// show presents around it (from the previous checked screen to the next), the
// target's has the most cells in the same colours: so a console that draws it
// in another font, or wrongly, is still measured when it draws it, not
// before or after. Where it is not exact, it counts as drawn once it has
// stayed the same for `settle`; a screen that waits for a key, once the
// console has stayed the same for twice that, recognised or not.
ScreenFigure watch_screen(ConsoleMachine& machine, const std::vector<Candidate>& around,
                          std::size_t target, std::chrono::milliseconds bound,
                          std::chrono::milliseconds settle, bool waits_for_key,
                          ConsolePicture& shown) {
    const ConsolePicture& wanted = *around[target].picture;
    const std::vector<std::uint64_t>& wanted_colours = *around[target].colours;
    ScreenFigure figure;
    const auto start = Clock::now();
    std::size_t best = std::numeric_limits<std::size_t>::max();
    ConsolePicture previous;
    auto unchanged_since = Clock::now();
    while (since(start) < bound) {
        ConsolePicture dump = machine.screendump();
        if (dump != previous) {
            unchanged_since = Clock::now();
        }
        const std::size_t differing = differing_pixels(dump, wanted);
        const std::vector<std::uint64_t> dump_colours = cell_colours(dump);
        const std::size_t target_cells = differing_cells(dump_colours, wanted_colours);
        // No other screen nearer, by cells in other colours and then by
        // pixels (a prompt and the screen just before it differ in one row).
        bool nearest = true;
        for (std::size_t i = 0; i < around.size() && nearest && differing != 0; ++i) {
            const std::size_t other_cells = differing_cells(dump_colours, *around[i].colours);
            nearest = i == target || target_cells < other_cells ||
                      (target_cells == other_cells &&
                       differing <= differing_pixels(dump, *around[i].picture));
        }
        if (nearest) {
            figure.seen = true;
            if (differing < best) {
                best = differing;
                shown = dump;
            }
            if (differing == 0 || since(unchanged_since) >= settle) {
                break;
            }
        }
        // A prompt so wrongly drawn that it looks like another screen: the
        // console has stayed the same for longer than the show's pause, so
        // the show waits for a key. It is measured as it is.
        if (!figure.seen && waits_for_key && since(unchanged_since) >= 2 * settle) {
            best = differing;
            shown = dump;
            break;
        }
        previous = std::move(dump);
    }
    if (best == std::numeric_limits<std::size_t>::max()) {
        shown = previous;  // to look at: what the console showed instead
        best = wanted.pixels.size();
    }
    figure.differing = best;
    figure.waited = since(start);
    return figure;
}

}  // namespace

const std::vector<ConsoleScenario>& console_scenarios() {
    static const std::vector<ConsoleScenario> scenarios = {
        {"vgacon-vga-font", ConsoleDriver::Vga, vga_font_name},
        {"vgacon-lat15", ConsoleDriver::Vga, console_setup_font_name, "linux", "C.UTF-8", true,
         true},
        {"vgacon-c-locale", ConsoleDriver::Vga, vga_font_name, "linux", ""},
        {"vgacon-utf8-off", ConsoleDriver::Vga, vga_font_name, "linux", "C.UTF-8", false},
        {"vgacon-16color", ConsoleDriver::Vga, vga_font_name, "linux-16color"},
        {"fbcon-vga-font", ConsoleDriver::Framebuffer, vga_font_name},
        {"fbcon-lat15", ConsoleDriver::Framebuffer, console_setup_font_name, "linux", "C.UTF-8",
         true, true},
    };
    return scenarios;
}

MachineOptions machine_options(const ConsoleScenario& scenario) {
    MachineOptions options;
    options.driver = scenario.driver;
    if (!scenario.utf8_console) {
        options.kernel_arguments.emplace_back("vt.default_utf8=0");
    }
    if (scenario.user_palette) {
        // The VGA's colours in ANSI order, but for brown (3) made olive.
        options.kernel_arguments.emplace_back(
            "vt.default_red=0,170,0,170,0,170,0,170,85,255,85,255,85,255,85,255");
        options.kernel_arguments.emplace_back(
            "vt.default_grn=0,0,170,170,0,0,170,170,85,85,255,255,85,85,255,255");
        options.kernel_arguments.emplace_back(
            "vt.default_blu=0,0,0,0,170,170,170,170,85,85,85,85,255,255,255,255");
    }
    return options;
}

GuestFacts read_guest_facts(ConsoleMachine& machine) {
    GuestFacts facts;
    facts.os = as_dos_version(parse_kernel_release(kernel_release_of(machine)));
    facts.cpuid_signature = cpuid_signature_of(machine);
    return facts;
}

ExpectedShow expected_show(const GuestFacts& facts) {
    ShowSettings settings;
    settings.os = facts.os;
    settings.processor = simulation::model_with_cpuid("the guest's", facts.cpuid_signature);
    const ShowResult run = run_show(settings);
    if (run.presentations.empty() || run.prompts.size() != 4) {
        throw std::runtime_error("the simulated show did not come to its four prompts");
    }
    ExpectedShow expected;
    for (const SimulatedHost::Presentation& presentation : run.presentations) {
        expected.presentations.push_back(presentation.screen);
    }
    expected.checked.push_back(0);
    expected.names.emplace_back("banner");
    const char* prompt_names[] = {"title", "pattern", "report", "contact"};
    std::size_t from = 0;
    for (std::size_t i = 0; i < run.prompts.size(); ++i) {
        const SimulatedHost::Presentation* at = first_presentation(
            run,
            [&](const TextScreen& screen) { return same_screen(screen, run.prompts[i].screen); },
            from);
        if (at == nullptr) {
            throw std::runtime_error("a prompt of the simulated show was never presented");
        }
        from = static_cast<std::size_t>(at - run.presentations.data());
        expected.checked.push_back(from);
        expected.names.emplace_back(std::string(prompt_names[i]) + " prompt");
    }
    return expected;
}

ShowFigures run_console_show(ConsoleMachine& machine, const ConsoleScenario& scenario,
                             const ExpectedShow& expected, const Font8x16& vga_font,
                             const ShowRunOptions& options) {
    const std::string& prefix = scenario.name;
    if (!scenario.font.empty() && machine.run("loadfont </fonts/" + scenario.font + ".psf") != 0) {
        throw std::runtime_error("the guest could not load " + scenario.font);
    }
    if (machine.run(clean_end) != 0) {
        throw std::runtime_error("the guest could not clear tty1");
    }
    const std::vector<ConsolePicture> clean = watch_phases(machine);
    if (machine.run(test_line) != 0) {
        throw std::runtime_error("the guest could not print the test line");
    }
    const std::vector<ConsolePicture> before = watch_phases(machine);
    save(options.save_folder, prefix + "-line-before", before.front());

    // Every screen the show presents, and last the test line it starts on.
    std::vector<ConsolePicture> pictures;
    pictures.reserve(expected.presentations.size() + 1);
    for (const TextScreen& screen : expected.presentations) {
        pictures.push_back(picture_of(screen, scenario.driver, vga_font));
    }
    pictures.push_back(before.front());
    std::vector<std::vector<std::uint64_t>> colours;
    colours.reserve(pictures.size());
    for (const ConsolePicture& picture : pictures) {
        colours.push_back(cell_colours(picture));
    }
    auto candidate = [&](std::size_t index) {
        return Candidate{&pictures[index], &colours[index]};
    };

    ShowFigures figures;
    const auto started = Clock::now();
    machine.send(start_command(scenario));
    for (std::size_t k = 0; k < expected.checked.size(); ++k) {
        // The screens around this one: from the one checked before (or the
        // test line, before the first) to the next.
        std::vector<Candidate> around;
        if (k == 0) {
            around.push_back(candidate(pictures.size() - 1));
        }
        const std::size_t first = k == 0 ? 0 : expected.checked[k - 1];
        const std::size_t last = k + 1 < expected.checked.size()
                                     ? expected.checked[k + 1]
                                     : expected.presentations.size() - 1;
        const std::size_t target = around.size() + expected.checked[k] - first;
        for (std::size_t i = first; i <= last; ++i) {
            around.push_back(candidate(i));
        }
        ConsolePicture shown;
        // The console may be caught drawing a frame: the banner, which stays
        // for the show's first pause, counts once it has stayed a moment. A
        // prompt drawn wrongly can look like the screen before it, which
        // stays for the show's pause before each prompt: a key pressed then
        // would come early.
        const std::chrono::milliseconds settle =
            k == 0 ? banner_settle : prompt_pause + std::chrono::milliseconds(500);
        ScreenFigure figure =
            watch_screen(machine, around, target, options.screen_bound, settle, k > 0, shown);
        figure.name = expected.names[k];
        figures.screens.push_back(figure);
        std::string file = prefix + "-" + expected.names[k];
        std::replace(file.begin(), file.end(), ' ', '-');
        save(options.save_folder, file, shown);
        save(options.save_folder, file + "-expected", pictures[expected.checked[k]]);
        if (k == 0) {
            continue;  // the banner asks for no key
        }
        if (options.ending == ShowEnding::CtrlC && k == 2) {
            machine.press({"ctrl", "c"});
            break;
        }
        machine.press({"spc"});
    }
    if (const auto status = machine.wait_for_line("cpushow-ended ", options.screen_bound)) {
        figures.exit_status = std::atoi(status->c_str());
    } else {
        // Ended for it, so that the guest's shell takes commands again.
        machine.press({"ctrl", "backslash"});
        machine.wait_for_line("cpushow-ended ", options.screen_bound);
    }
    if (!machine.wait_for_line("cpushow-done ", options.screen_bound)) {
        throw std::runtime_error("the guest's shell did not come back after the show");
    }
    figures.show_time = since(started);

    ConsolePicture last;
    figures.end_differing = watch_for_phases(machine, clean, last);
    save(options.save_folder, prefix + "-end", last);
    if (machine.run(test_line) != 0) {
        throw std::runtime_error("the guest could not print the test line");
    }
    figures.after_differing = watch_for_phases(machine, before, last);
    save(options.save_folder, prefix + "-line-after", last);
    return figures;
}

}  // namespace cpushow::testing
