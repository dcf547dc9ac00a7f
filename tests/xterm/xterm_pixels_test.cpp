// The real program in xterm, on a virtual X server of the test's own, which
// like xterm itself sets no COLORTERM. With --pixels: started as a VT340 it
// draws sixel, and each prompt's screenshot is the VGA picture pixel for
// pixel, at xterm's own offset in its window; started plainly it proves no
// pictures, and the show runs as text. As text, xterm proves its 24-bit
// colour by its status answers, and every cell shows the VGA's exact colours.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/pty_session.hpp"
#include "e2e/show_screens.hpp"
#include "screenshot.hpp"
#include "support/picture_screens.hpp"
#include "terminal_window.hpp"
// Xlib after the rest: its macros (None) clash with names there.
// clang-format off
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
// clang-format on

namespace cpushow::testing {
namespace {

// xterm's "fixed" font has cells of 6x13: 130x35 of them hold the picture at
// scale 1 above the last row.
constexpr int rows = 35;
constexpr int columns = 130;
constexpr int cell_width = 6;
constexpr int cell_height = 13;
// How far into its window xterm may put the text area (its inner border).
constexpr int largest_offset = 16;

bool have_xterm() { return std::system("command -v xterm >/dev/null 2>&1") == 0; }

// xterm's command line, up to the shell that runs the program: its "fixed"
// font, no window operations.
std::vector<std::string> xterm_command(const VirtualDisplay& display,
                                       const std::vector<std::string>& xterm_options,
                                       const std::string& geometry) {
    std::vector<std::string> arguments = {"xterm", "-display", display.name()};
    arguments.insert(arguments.end(), xterm_options.begin(), xterm_options.end());
    for (const char* option : {"-fn", "fixed", "-geometry", geometry.c_str(), "-xrm",
                               "XTerm*allowWindowOps: false", "-e", "sh", "-c"}) {
        arguments.emplace_back(option);
    }
    return arguments;
}

// xterm running `cpushow --pixels` (or the arguments given).
class XtermRun : public TerminalWindow {
public:
    XtermRun(VirtualDisplay& display, const std::vector<std::string>& xterm_options,
             const std::string& program_arguments = "--pixels",
             const std::string& geometry = "130x35+0+0")
        : TerminalWindow(display, "xterm", xterm_command(display, xterm_options, geometry),
                         program_arguments) {}

    // Where xterm shows `wanted` (a screen of columns x rows cells) exactly,
    // searched for over the offsets xterm may use; none when it does not.
    static std::optional<std::pair<int, int>> find(const Screenshot& shot,
                                                   const std::vector<Rgb>& wanted) {
        const int width = columns * cell_width;
        const int height = rows * cell_height;
        for (int dy = 0; dy <= largest_offset; ++dy) {
            for (int dx = 0; dx <= largest_offset; ++dx) {
                if (dx + width > shot.width || dy + height > shot.height) {
                    continue;
                }
                bool same = true;
                for (int y = 0; y < height && same; ++y) {
                    for (int x = 0; x < width; ++x) {
                        if (shot.at(dx + x, dy + y) !=
                            wanted[static_cast<std::size_t>(y) * width + x]) {
                            same = false;
                            break;
                        }
                    }
                }
                if (same) {
                    return std::pair{dx, dy};
                }
            }
        }
        return std::nullopt;
    }

    // Reads the screen until xterm shows `wanted`; the offset it is at.
    std::optional<std::pair<int, int>> wait_for(const std::vector<Rgb>& wanted) const {
        const auto give_up = std::chrono::steady_clock::now() + failure_timeout;
        while (std::chrono::steady_clock::now() < give_up) {
            if (const auto at = find(capture(), wanted)) {
                return at;
            }
            // Xvfb reports no damage for xterm's drawing that this could wait
            // on without a window manager's help: look again shortly.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return std::nullopt;
    }
};

TEST(XtermPixels, AVt340ShowsEachPromptAsTheVgaPictureAtOneOffset) {
    // Under `make test` every end-to-end test runs or fails: a machine
    // without xterm must not pass for one that shows the pictures.
    ASSERT_TRUE(have_xterm()) << "xterm is needed (scripts/install-deps.sh test)";
    VirtualDisplay display(1000, 700);
    XtermRun xterm(display, {"-ti", "vt340"});
    std::optional<std::pair<int, int>> first_offset;
    for (const char* name : prompt_screens) {
        SCOPED_TRACE(name);
        const ShowScreen wanted = golden_for_this_machine(name);
        const std::vector<Rgb> screen =
            expected_screen(cells_of(wanted), wanted.border, BlinkPhase::Shown, {rows, columns},
                            {cell_width, cell_height}, PictureProtocol::Sixel);
        const auto at = xterm.wait_for(screen);
        ASSERT_TRUE(at.has_value()) << "xterm never showed the picture";
        // The same offset for the whole show: xterm's own placement.
        first_offset = first_offset.value_or(*at);
        EXPECT_EQ(*at, *first_offset);
        xterm.press_space();
    }
    EXPECT_EQ(xterm.wait_end(), 0);
    EXPECT_EQ(xterm.said(), "");
}

TEST(XtermPixels, PlainXtermRunsTheShowAsTextAndSaysSo) {
    ASSERT_TRUE(have_xterm()) << "xterm is needed (scripts/install-deps.sh test)";
    VirtualDisplay display(1000, 700);
    XtermRun xterm(display, {});
    // Keys until the show has ended: each ends a pause or answers a prompt.
    // What reaches a terminal in text mode is checked by the pty tests.
    const auto give_up = std::chrono::steady_clock::now() + 3 * failure_timeout;
    std::optional<int> code;
    while (!(code = xterm.ended()) && std::chrono::steady_clock::now() < give_up) {
        xterm.press_space();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    EXPECT_EQ(code, 0);
    EXPECT_EQ(xterm.said(),
              "cpushow: --pixels: the terminal draws no pictures (neither sixel nor the kitty "
              "graphics protocol), so the show ran as text\n");
}

class XtermText : public ::testing::TestWithParam<const char*> {};

// xterm says 256 colours (xterm-256color) or 8 (xterm) and sets no
// COLORTERM; its answers to the status requests prove 24 bits, and every
// prompt shows in the VGA's own RGB, not the nearest of 256 (0000af for the
// VGA's blue 0000aa).
TEST_P(XtermText, ShowsEveryPromptInTheVgasExactColours) {
    ASSERT_TRUE(have_xterm()) << "xterm is needed (scripts/install-deps.sh test)";
    VirtualDisplay display(800, 600);
    XtermRun xterm(display, {"-tn", GetParam()}, "", "80x25+0+0");
    for (const char* name : prompt_screens) {
        SCOPED_TRACE(name);
        const ShowScreen wanted = golden_for_this_machine(name);
        const auto give_up = std::chrono::steady_clock::now() + failure_timeout;
        std::pair<int, std::string> best{80 * 25 + 1, ""};
        bool shown = false;
        while (!shown && std::chrono::steady_clock::now() < give_up) {
            const Screenshot shot = xterm.capture();
            for (int dy = 0; dy <= largest_offset && !shown; ++dy) {
                for (int dx = 0; dx <= largest_offset && !shown; ++dx) {
                    if (dx + 80 * cell_width > shot.width || dy + 25 * cell_height > shot.height) {
                        continue;
                    }
                    const auto found =
                        cells_off_vga(shot, dx, dy, wanted, {cell_width, cell_height});
                    best = std::min(best, found);
                    shown = found.first == 0;
                }
            }
            if (!shown) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
        ASSERT_TRUE(shown) << best.first << " cells off the VGA's colours at best, the first at "
                           << best.second;
        // A key sent the moment the first prompt showed was lost on its way
        // through XTEST and xterm here (its cause not found); a moment's
        // settling first.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        xterm.press_space();
    }
    EXPECT_EQ(xterm.wait_end(), 0);
    EXPECT_EQ(xterm.said(), "");
}

INSTANTIATE_TEST_SUITE_P(Terms, XtermText, ::testing::Values("xterm-256color", "xterm"),
                         [](const auto& info) {
                             std::string name = info.param;
                             std::erase(name, '-');
                             return name;
                         });

}  // namespace
}  // namespace cpushow::testing
