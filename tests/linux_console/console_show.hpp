#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "console/host.hpp"
#include "console/text_screen.hpp"
#include "console_machine.hpp"
#include "console_picture.hpp"
#include "display/psf_font.hpp"

// The whole show on a booted console, screen by screen against the VGA
// picture of what the simulated show presents, and the console afterwards
// against itself before.
namespace cpushow::testing {

// The fonts the guest holds, to load before a show; "" leaves the console's own.
inline constexpr const char* vga_font_name = "default8x16";
inline constexpr const char* console_setup_font_name = "Lat15-Fixed16";

struct ConsoleScenario {
    std::string name;
    ConsoleDriver driver = ConsoleDriver::Vga;
    std::string font = vga_font_name;  // loaded before the show
    std::string term = "linux";
    std::string lang = "C.UTF-8";  // "": unset
    bool utf8_console = true;      // false: booted with vt.default_utf8=0
    // The console's palette the user's own, not the VGA's: booted with the
    // kernel's default colours set (vt.default_red and the rest), as a
    // palette loaded at boot (setvtrgb) sets them, with brown made olive.
    bool user_palette = false;
};

// The scenarios of the console's tests, by name.
const std::vector<ConsoleScenario>& console_scenarios();

// What the guest's processor and kernel make the show say, read from the
// guest, so that the expected screens hold the same label and version.
struct GuestFacts {
    std::uint32_t cpuid_signature = 0;  // CPUID 1's EAX, as the family shows it
    OsVersion os{};
};
GuestFacts read_guest_facts(ConsoleMachine& machine);

// Every screen the simulated show presents on that machine, and which of them
// the checks look at: the banner (the first) and the four prompts.
struct ExpectedShow {
    std::vector<TextScreen> presentations;
    std::vector<std::size_t> checked;  // indices into presentations
    std::vector<std::string> names;    // one a checked screen
};
ExpectedShow expected_show(const GuestFacts& facts);

enum class ShowEnding {
    Answered,  // every prompt answered with Space
    CtrlC,     // Ctrl-C at the second prompt
};

struct ScreenFigure {
    std::string name;
    std::size_t differing = 0;  // pixels that differ from the VGA picture
    // The console came to this screen within the bound, recognised by its
    // cells' colours; false also for a prompt measured only because the
    // console stayed as it was for longer than the show's pause.
    bool seen = false;
    std::chrono::milliseconds waited{0};
};

struct ShowFigures {
    std::vector<ScreenFigure> screens;
    std::optional<int> exit_status;  // none: the show did not end within the bound
    // The pixels of the console just after the show that differ from a clean
    // end (blank in the default colours, the cursor blinking in the first
    // column of the last row), the worst over the phases of the blink.
    std::size_t end_differing = 0;
    // The pixels of the test line, printed again after the show, that differ
    // from it printed before (the font, the palette, the default colours and
    // the cursor's blink as they were); the worst over the phases of the blink.
    std::size_t after_differing = 0;
    std::chrono::milliseconds show_time{0};
};

struct ShowRunOptions {
    ShowEnding ending = ShowEnding::Answered;
    // Where to keep each checked screen's dump and its expected picture (PPM),
    // and the test line's before and after; empty: nowhere.
    std::filesystem::path save_folder{};
    // How long each screen may take to come: only a guard on a slow machine.
    std::chrono::milliseconds screen_bound{std::chrono::seconds(60)};
};

// One show on tty1 of a machine booted for the scenario (its driver and
// UTF-8 mode): the font loaded, the test line printed, the show started and
// watched screen by screen, ended, and the test line printed again.
ShowFigures run_console_show(ConsoleMachine& machine, const ConsoleScenario& scenario,
                             const ExpectedShow& expected, const Font8x16& vga_font,
                             const ShowRunOptions& options);

// The kernel's command line words a scenario needs.
MachineOptions machine_options(const ConsoleScenario& scenario);

}  // namespace cpushow::testing
