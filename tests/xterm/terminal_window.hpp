#pragma once

// A real terminal on a virtual X server running the program through a shell
// that keeps its exit code and what it said on stderr: for the tests of
// xterm and mlterm under Xvfb.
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
#include "screenshot.hpp"
// Xlib after the rest: its macros (None) clash with names there.
// clang-format off
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
// clang-format on

namespace cpushow::testing {

class TerminalWindow {
public:
    // Runs `terminal` (its program and options, up to the one that names
    // the command to run) with the shell's command after it. COLORTERM is
    // unset, as these terminals set none; with `own_home` the terminal gets
    // a home of its own (mlterm writes there) and a UTF-8 locale.
    TerminalWindow(VirtualDisplay& display, const std::string& name,
                   std::vector<std::string> terminal, const std::string& program_arguments,
                   bool own_home = false)
        : display_(display),
          folder_(std::filesystem::temp_directory_path() /
                  ("cpushow-" + name + "-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(folder_);
        terminal.push_back("'" + program_binary() + "' " + program_arguments + " 2>'" +
                           (folder_ / "stderr").string() + "'; echo $? >'" +
                           (folder_ / "status").string() + "'");
        pid_ = ::fork();
        if (pid_ == 0) {
            std::vector<char*> argv;
            argv.reserve(terminal.size() + 1);
            for (std::string& argument : terminal) {
                argv.push_back(argument.data());
            }
            argv.push_back(nullptr);
            ::unsetenv("COLORTERM");  // the terminal sets none: the show must not be told
            if (own_home) {
                ::setenv("HOME", folder_.c_str(), 1);
                ::setenv("LANG", "C.UTF-8", 1);
            }
            ::execvp(argv[0], argv.data());
            ::_exit(127);
        }
    }
    ~TerminalWindow() {
        if (pid_ > 0 && !ended_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    TerminalWindow(const TerminalWindow&) = delete;
    TerminalWindow& operator=(const TerminalWindow&) = delete;

    Screenshot capture() const { return capture_screen(display_); }

    void press_space() const {
        Display* x = display_.connection();
        // No window manager: the keyboard follows the pointer into the terminal.
        XTestFakeMotionEvent(x, 0, 100, 100, CurrentTime);
        const KeyCode code = XKeysymToKeycode(x, XK_space);
        XTestFakeKeyEvent(x, code, True, CurrentTime);
        XTestFakeKeyEvent(x, code, False, CurrentTime);
        XFlush(x);
    }

    // Whether the terminal has ended; the program's exit code then, or -1.
    std::optional<int> ended() {
        if (!ended_ && ::waitpid(pid_, nullptr, WNOHANG) != pid_) {
            return std::nullopt;
        }
        ended_ = true;
        std::ifstream status(folder_ / "status");
        int code = -1;
        status >> code;
        return code;
    }
    // Waits for the terminal to end; the program's exit code.
    std::optional<int> wait_end() {
        const auto give_up = std::chrono::steady_clock::now() + failure_timeout;
        while (std::chrono::steady_clock::now() < give_up) {
            if (const auto code = ended()) {
                return code;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return std::nullopt;
    }
    std::string said() const {
        std::ifstream in(folder_ / "stderr");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    VirtualDisplay& display_;
    std::filesystem::path folder_;
    pid_t pid_ = -1;
    bool ended_ = false;
};

}  // namespace cpushow::testing
