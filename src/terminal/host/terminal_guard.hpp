#pragma once

#include <termios.h>

#include <string_view>

#include "system/unique_fd.hpp"

namespace cpushow {

class ConsoleLook;

// Owns the terminal while the show runs: raw input (the signal keys stay
// on), the alternate screen, the cursor hidden and autowrap off. Everything
// it turns on is undone, in reverse order, by release() and by the
// destructor; the termios settings come back exactly as found, at once and
// whatever output is still queued, and what the give-back writes it writes
// within half a second, so that a terminal that has stopped taking output
// cannot keep the program from ending. Output stopped when the terminal is
// taken is resumed. A crash
// (SIGSEGV, SIGABRT, ...) while the terminal is taken restores it too.
// Where the terminal reports every key as an escape code, that is turned on
// with the screen modes and off before them, on each of these paths.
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
    // Throws std::runtime_error when the terminal refuses raw mode.
    void reassert();
    // Turns on key reports (the terminal said it can give them) now, if the
    // terminal is taken, and at every later take().
    void report_all_keys();
    // Before giving the terminal back: turns key reports off where they are
    // on (they come on again at the next take()), then writes `question`,
    // both within the give-back's bound. Returns whether all was written.
    [[nodiscard]] bool stop_key_reports_and_ask(std::string_view question);
    // Bytes that undo what the show left in the terminal's memory beyond its
    // screen (the kitty image), written first on every way out, the crash's
    // included. `bytes` must outlive the guard (a constant).
    void undo_on_leave(std::string_view bytes);
    // A virtual console's font and colours, taken with the modes after the
    // screen modes and given back before the last of them, on each of these
    // paths. `look` must outlive the guard.
    void take_with_modes(ConsoleLook& look) { look_ = &look; }
    // A setting of the terminal's own that the show changes for as long as it
    // holds the terminal (the Linux console's UTF-8 mode): `on` goes out now,
    // if the terminal is taken, and at every later take; `off` on every way
    // out, the crash's included. Both must outlive the guard (constants).
    void keep_setting(std::string_view on, std::string_view off);
    // Whether a frame is being written: one cut short is ended (its
    // synchronised update) first thing when the terminal is given back, a
    // crash's way included.
    void frame_under_way(bool under_way);
    // The settings found, which the show's signal keys come from.
    const termios& saved() const { return saved_; }

private:
    // Where the give-back writes: a description of the output's own that
    // never blocks, else the output itself.
    int give_back_fd() const;

    int in_fd_;
    int out_fd_;
    UniqueFd writer_;
    termios saved_{};
    bool taken_ = false;
    bool key_reports_ = false;
    bool reports_on_ = false;  // pushed on the terminal's stack, not yet popped
    std::string_view undo_{};
    ConsoleLook* look_ = nullptr;
    std::string_view setting_on_{};
    std::string_view setting_off_{};
    bool frame_under_way_ = false;
};

}  // namespace cpushow
