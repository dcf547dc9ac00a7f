#pragma once

#include <termios.h>

namespace cpushow {

// Owns the terminal while the show runs: raw input (the signal keys stay
// on), the alternate screen, the cursor hidden and autowrap off. Everything
// it turns on is undone, in reverse order, by release() and by the
// destructor; the termios settings come back exactly as found. A crash
// (SIGSEGV, SIGABRT, ...) while the terminal is taken restores it too.
class TerminalGuard {
public:
    // Throws std::runtime_error when `in_fd` is not a terminal.
    TerminalGuard(int in_fd, int out_fd);
    ~TerminalGuard();
    TerminalGuard(const TerminalGuard&) = delete;
    TerminalGuard& operator=(const TerminalGuard&) = delete;

    void take();
    void release();
    // Sets raw mode and the screen modes again over a terminal already taken,
    // after something else may have changed them (a stop and continue).
    void reassert();

private:
    int in_fd_;
    int out_fd_;
    termios saved_{};
    bool taken_ = false;
};

}  // namespace cpushow
