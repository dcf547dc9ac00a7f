// The real program in mlterm 3.9 on a virtual X server of the test's own,
// with the description mlterm gives itself (TERM=mlterm: 8 colours, bright
// ones by bold, and mlterm draws bold half blocks without brightening them)
// and no COLORTERM. Its status answers prove 256 colours, not 24 bits (it
// keeps a 24-bit colour near one of its 256 as that one), so every prompt
// shows each VGA colour as the nearest of 256, cell by cell: none of the
// heading box's bold white drawn light grey.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <utility>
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

// misc-fixed at 13 pixels, mlterm's X core font of that size: cells of 7x13.
constexpr CellPixels cell{7, 13};
// mlterm's inner border, and room for another.
constexpr int largest_offset = 8;

bool have_mlterm() { return std::system("command -v mlterm >/dev/null 2>&1") == 0; }

// mlterm running the program with `program_arguments` through a shell that
// keeps its exit code, with a home of its own (mlterm writes there). Bitmap
// glyphs in the X core font (Debian's configuration asks for anti-aliased
// ones), no scroll bar, UTF-8, and no restart of its own.
class MltermRun : public TerminalWindow {
public:
    MltermRun(VirtualDisplay& display, const std::string& program_arguments,
              const std::string& geometry)
        : TerminalWindow(display, "mlterm",
                         {"mlterm", "--display", display.name(), "--aa=false", "--type=xcore", "-w",
                          "13", "-E", "UTF-8", "-g", geometry, "--sb=false", "-y", "mlterm",
                          "--logmsg=false", "--restart=false", "-e", "sh", "-c"},
                         program_arguments, true) {}
};

// Screenshots until `judge` finds the screen exact at some offset, or the
// time is up; the best judgement seen (0 cells off when exact).
template <typename Judge>
std::pair<int, std::string> wait_exact(const MltermRun& mlterm, Judge judge) {
    const auto give_up = std::chrono::steady_clock::now() + 2 * failure_timeout;
    std::pair<int, std::string> best{1 << 30, "nothing shown"};
    while (best.first != 0 && std::chrono::steady_clock::now() < give_up) {
        const Screenshot shot = mlterm.capture();
        for (int dy = 0; dy <= largest_offset && best.first != 0; ++dy) {
            for (int dx = 0; dx <= largest_offset && best.first != 0; ++dx) {
                best = std::min(best, judge(shot, dx, dy));
            }
        }
        if (best.first != 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    return best;
}

// Each prompt judged by the judge `judge_for` makes for its golden screen,
// then a key on: a screen that is not exact is counted and the show goes on,
// so every screen gets its figure.
template <typename JudgeFor>
void step_through_prompts(MltermRun& mlterm, JudgeFor judge_for) {
    for (const char* name : prompt_screens) {
        SCOPED_TRACE(name);
        const auto best = wait_exact(mlterm, judge_for(golden_for_this_machine(name)));
        EXPECT_EQ(best.first, 0) << "off at best, the first at " << best.second;
        // A key sent the moment a prompt shows can be lost on its way through
        // XTEST, as in xterm: a moment's settling first.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        mlterm.press_space();
    }
    EXPECT_EQ(mlterm.wait_end(), 0);
    EXPECT_EQ(mlterm.said(), "");
}

TEST(Mlterm, ShowsEveryPromptInTheNearestOf256ToTheVgasColours) {
    // Under `make test` every end-to-end test runs or fails: a machine
    // without mlterm must not pass for one that shows the colours.
    ASSERT_TRUE(have_mlterm()) << "mlterm is needed (scripts/install-deps.sh test)";
    VirtualDisplay display(800, 600);
    MltermRun mlterm(display, "", "80x25+0+0");
    step_through_prompts(mlterm, [](const ShowScreen& wanted) {
        return [wanted](const Screenshot& shot, int dx, int dy) -> std::pair<int, std::string> {
            if (dx + 80 * cell.width > shot.width || dy + 25 * cell.height > shot.height) {
                return {1 << 30, "outside"};
            }
            static const TextColours colours = nearest_of_256();
            return cells_off_vga(shot, dx, dy, wanted, cell, colours);
        };
    });
}

}  // namespace
}  // namespace cpushow::testing
