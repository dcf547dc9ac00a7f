// The real program on tty1 of a Linux console booted in QEMU: every screen it
// stops at (the banner and the four prompts) is the VGA picture pixel for
// pixel, on vgacon and on fbcon, with the VGA's font or console-setup's loaded
// before, in the C locale, with the console's UTF-8 mode off and as
// linux-16color; and after the end or a Ctrl-C the console is as it was: a
// clean end, then the font, the palette, the default colours and the cursor
// of a test line printed before.
#include <gtest/gtest.h>
#include <signal.h>

#include <ostream>
#include <stdexcept>
#include <string>

#include "console_machine.hpp"
#include "console_show.hpp"

namespace cpushow::testing {
namespace {

struct ConsoleCase {
    const char* scenario;
    ShowEnding ending;
};

constexpr ConsoleCase console_cases[] = {
    {"vgacon-vga-font", ShowEnding::Answered}, {"vgacon-lat15", ShowEnding::Answered},
    {"vgacon-c-locale", ShowEnding::Answered}, {"vgacon-utf8-off", ShowEnding::Answered},
    {"vgacon-16color", ShowEnding::Answered},  {"fbcon-vga-font", ShowEnding::Answered},
    {"fbcon-lat15", ShowEnding::Answered},     {"vgacon-lat15", ShowEnding::CtrlC},
    {"fbcon-lat15", ShowEnding::CtrlC},
};

void PrintTo(const ConsoleCase& test_case, std::ostream* out) {
    *out << test_case.scenario << (test_case.ending == ShowEnding::CtrlC ? ", Ctrl-C" : "");
}

const ConsoleScenario& scenario_named(const std::string& name) {
    for (const ConsoleScenario& scenario : console_scenarios()) {
        if (scenario.name == name) {
            return scenario;
        }
    }
    throw std::runtime_error("no scenario " + name);
}

// Boots a machine for the case's scenario and runs its show there.
ShowFigures run_case(const ConsoleCase& test_case) {
    ::signal(SIGPIPE, SIG_IGN);
    const ConsoleScenario& scenario = scenario_named(test_case.scenario);
    const std::string release = installed_kernel_release();
    if (release.empty()) {
        throw std::runtime_error("no kernel under /boot: scripts/install-deps.sh test");
    }
    const Font8x16 font = load_psf_font(default_font_path);
    const Initramfs initramfs(CPUSHOW_BINARY, release);
    ConsoleMachine machine(initramfs, release, machine_options(scenario));
    const ExpectedShow expected = expected_show(read_guest_facts(machine));
    ShowRunOptions options;
    options.ending = test_case.ending;
    return run_console_show(machine, scenario, expected, font, options);
}

int exit_status_for(ShowEnding ending) { return ending == ShowEnding::CtrlC ? 128 + SIGINT : 0; }

std::string case_name(const ::testing::TestParamInfo<ConsoleCase>& info) {
    std::string name = info.param.scenario;
    name += info.param.ending == ShowEnding::CtrlC ? "_ctrl_c" : "";
    for (char& c : name) {
        c = c == '-' ? '_' : c;
    }
    return name;
}

class BootedConsole : public ::testing::TestWithParam<ConsoleCase> {};

// Every screen the show stops at is the VGA's, and afterwards the test line
// shows as before: the font loaded before the show, the palette as it was,
// the default colours and the cursor.
TEST_P(BootedConsole, EachScreenIsTheVgaPictureAndTheFontAndColoursComeBack) {
    const ConsoleCase& test_case = GetParam();

    const ShowFigures figures = run_case(test_case);

    ASSERT_EQ(figures.screens.size(), test_case.ending == ShowEnding::CtrlC ? 3U : 5U);
    for (const ScreenFigure& screen : figures.screens) {
        EXPECT_TRUE(screen.seen && screen.differing == 0)
            << screen.name << ": " << screen.differing << " pixels differ"
            << (screen.seen ? "" : ", not recognised") << " after " << screen.waited.count()
            << " ms";
    }
    ASSERT_TRUE(figures.exit_status.has_value()) << "the show did not end";
    EXPECT_EQ(*figures.exit_status, exit_status_for(test_case.ending));
    EXPECT_EQ(figures.after_differing, 0U)
        << "pixels of the test line that differ from before the show";
}

INSTANTIATE_TEST_SUITE_P(Shows, BootedConsole, ::testing::ValuesIn(console_cases), case_name);

constexpr ConsoleCase ending_cases[] = {
    {"vgacon-vga-font", ShowEnding::Answered},
    {"fbcon-vga-font", ShowEnding::Answered},
    {"vgacon-lat15", ShowEnding::CtrlC},
    {"fbcon-lat15", ShowEnding::CtrlC},
};

class BootedConsoleEnd : public ::testing::TestWithParam<ConsoleCase> {};

// The console has no alternate screen: at the end and at a Ctrl-C the show's
// last frame is erased in the default colours, the cursor shown in the first
// column of the last row, as the console would show it cleared by hand.
TEST_P(BootedConsoleEnd, ErasesTheLastFrameInTheDefaultColoursWithTheCursorBelow) {
    const ConsoleCase& test_case = GetParam();

    const ShowFigures figures = run_case(test_case);

    ASSERT_TRUE(figures.exit_status.has_value()) << "the show did not end";
    EXPECT_EQ(*figures.exit_status, exit_status_for(test_case.ending));
    EXPECT_EQ(figures.end_differing, 0U) << "pixels that differ from a clean end";
}

INSTANTIATE_TEST_SUITE_P(Shows, BootedConsoleEnd, ::testing::ValuesIn(ending_cases), case_name);

// What the start-up fence may send a Linux console: a DCS string (here
// DECRQSS, "ESC P $ q m ESC \\") shows nothing there and is not answered, on
// Debian 12's kernel; a device attributes query in the same write is.
TEST(BootedConsoleRules, ADcsStringShowsNothingAndGetsNoAnswer) {
    ::signal(SIGPIPE, SIG_IGN);
    const std::string release = installed_kernel_release();
    ASSERT_FALSE(release.empty()) << "no kernel under /boot: scripts/install-deps.sh test";
    const Initramfs initramfs(CPUSHOW_BINARY, release);
    ConsoleMachine machine(initramfs, release, {});
    // The cursor hidden, so that the two pictures do not depend on its blink.
    const std::string start = R"(printf '\033[?25l\033[H\033[2J' >/dev/tty1; )";
    // tty1 held open from the write to the read, or its answers are dropped;
    // raw, so that they are read as they come and not echoed.
    ASSERT_EQ(machine.run(start + R"({ stty raw -echo <&3; printf 'A\033P$qm\033\\B\033[c' >&3; )"
                                  R"(timeout 1 cat <&3 | od -An -c; } 3<>/dev/tty1)"),
              0);
    std::string answers;
    for (const std::string& line : machine.output()) {
        answers += line;
    }
    EXPECT_EQ(answers.find('$'), std::string::npos) << answers;
    EXPECT_NE(answers.find("[   ?   6   c"), std::string::npos) << answers;
    const ConsolePicture with_dcs = machine.screendump();
    ASSERT_EQ(machine.run(start + R"(printf 'AB' >/dev/tty1)"), 0);
    EXPECT_EQ(differing_pixels(machine.screendump(), with_dcs), 0U);
}

}  // namespace
}  // namespace cpushow::testing
