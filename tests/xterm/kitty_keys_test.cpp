// The real program in kitty, on a virtual X server of the test's own: kitty
// speaks the keyboard protocol, and the show turns key reports on. The
// release of the last key, which comes after the show has stopped reading
// keys, must not reach the shell (kitty once left "^[[32;1:3u" on its
// command line): so a key the show does not need reported (a release) is not
// asked for, and what the terminal still sends is read and dropped before
// the terminal is given back.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/pty_session.hpp"
// Xlib after the rest: its macros (None) clash with names there.
// clang-format off
#include "x_display.hpp"
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
// clang-format on

namespace cpushow::testing {
namespace {

constexpr int display_width = 1400;
constexpr int display_height = 1000;

bool have_kitty() { return std::system("command -v kitty >/dev/null 2>&1") == 0; }

// kitty running the show through a shell that, once it has ended, keeps its
// exit code and reads for a second what reaches the terminal's input after
// it, as the shell's command line would get it.
class KittyRun {
public:
    KittyRun(VirtualDisplay& display, const std::string& program_arguments)
        : folder_(std::filesystem::temp_directory_path() /
                  ("cpushow-kitty-" + std::to_string(::getpid()))),
          display_(display) {
        std::filesystem::create_directories(folder_);
        const bool text = program_arguments.find("--pixels") == std::string::npos;
        const std::string folder = folder_.string();
        const std::string script = "'" + program_binary() + "' " + program_arguments + " 2>'" +
                                   folder + "/stderr'; echo $? >'" + folder +
                                   "/ended'; stty -icanon -echo min 0 time 10; dd bs=1 count=200 "
                                   "of='" +
                                   folder + "/left' 2>/dev/null; mv '" + folder + "/ended' '" +
                                   folder + "/status'";
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setenv("DISPLAY", display.name().c_str(), 1);
            // Xvfb has no GPU: kitty's OpenGL is drawn by the processor.
            ::setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
            // Text needs room for the 80x25 screen; pictures fit kitty's
            // own first size (71x22 cells), which is where releases were seen.
            const std::string width =
                text ? "initial_window_width=90c" : "initial_window_width=640";
            const std::string height =
                text ? "initial_window_height=28c" : "initial_window_height=400";
            ::execlp("kitty", "kitty", "--config", "NONE", "-o", "remember_window_size=no", "-o",
                     width.c_str(), "-o", height.c_str(), "sh", "-c", script.c_str(), nullptr);
            ::_exit(127);
        }
    }
    ~KittyRun() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    KittyRun(const KittyRun&) = delete;
    KittyRun& operator=(const KittyRun&) = delete;

    // The show has ended (its exit code is kept).
    bool show_ended() const {
        return std::filesystem::exists(folder_ / "ended") ||
               std::filesystem::exists(folder_ / "status");
    }
    // The show's exit code once the second after it is over; none before.
    std::optional<int> status() const {
        std::ifstream in(folder_ / "status");
        int code = -1;
        if (!(in >> code)) {
            return std::nullopt;
        }
        return code;
    }
    std::string file(const char* name) const {
        std::ifstream in(folder_ / name);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Pressed, and let go `held` later.
    void press_space(std::chrono::milliseconds held) const {
        Display* x = display_.connection();
        // No window manager: the keyboard follows the pointer, which goes
        // out of kitty's window and into it again, so that kitty, mapped
        // under it or not, sees it come in.
        XTestFakeMotionEvent(x, 0, display_width - 1, display_height - 1, CurrentTime);
        XTestFakeMotionEvent(x, 0, 100, 100, CurrentTime);
        const KeyCode code = XKeysymToKeycode(x, XK_space);
        XTestFakeKeyEvent(x, code, True, CurrentTime);
        XFlush(x);
        std::this_thread::sleep_for(held);
        XTestFakeKeyEvent(x, code, False, CurrentTime);
        XFlush(x);
    }

private:
    std::filesystem::path folder_;
    VirtualDisplay& display_;
    pid_t pid_ = -1;
};

// A space pressed and let go every 300 ms answers each prompt and ends each
// pause, the last one ending the show; the last release comes as the show
// gives the terminal back, held for times that sweep that moment. After the
// end nothing but a space typed once the show had gone (never a key report)
// reaches the shell.
TEST(KittyKeys, NothingOfTheShowsKeyReportsReachesTheShellAfterTheEnd) {
    ASSERT_TRUE(have_kitty()) << "kitty is needed (scripts/install-deps.sh test)";
    struct Run {
        const char* arguments;
        int held_ms;
    };
    for (const Run run : {Run{"", 12}, Run{"--pixels", 4}, Run{"--pixels", 8}, Run{"--pixels", 12},
                          Run{"--pixels", 20}, Run{"--pixels", 30}}) {
        SCOPED_TRACE(std::string("cpushow ") + run.arguments + ", keys held " +
                     std::to_string(run.held_ms) + " ms");
        VirtualDisplay display(display_width, display_height);
        KittyRun kitty(display, run.arguments);
        const auto give_up = std::chrono::steady_clock::now() + 4 * failure_timeout;
        while (!kitty.show_ended() && std::chrono::steady_clock::now() < give_up) {
            kitty.press_space(std::chrono::milliseconds(run.held_ms));
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
        ASSERT_TRUE(kitty.show_ended()) << "the show never ended";
        while (!kitty.status() && std::chrono::steady_clock::now() < give_up) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        EXPECT_EQ(kitty.status(), 0);
        EXPECT_EQ(kitty.file("stderr"), "");
        const std::string left = kitty.file("left");
        EXPECT_EQ(left.find_first_not_of(' '), std::string::npos)
            << "the shell got \"" << left.substr(left.find_first_not_of(' ')) << "\"";
    }
}

}  // namespace
}  // namespace cpushow::testing
