#pragma once

#include <chrono>
#include <deque>
#include <optional>

#include "console/host.hpp"
#include "display/psf_font.hpp"
#include "display/vga_picture.hpp"
#include "display/window_entry.hpp"
#include "system/signal_pipe.hpp"
#include "system/wait_deadline.hpp"
#include "window/sdl_handles.hpp"
#include "window/signal_waker.hpp"
#include "window/window_placement.hpp"

namespace cpushow {

// A window of its own as the PC's display, keyboard and timer: the VGA's
// picture of the screen, scaled by the largest whole number that fits, the
// rest of the window in the border colour. The window's surface is drawn by
// the processor, only the lines that changed; on X it is the window's own, as
// a renderer would draw the whole window for each change (through OpenGL in
// software where there is no graphics processor). Waits sleep in SDL's event wait
// until what they wait for (a key, a tick boundary), a window event, a signal
// or, while a blinking cell is shown, the next change of the blink. Closing
// the window ends the show (ShowStopped with 0); SIGTERM, SIGHUP, SIGINT and
// the other ending signals end it by that signal. Throws std::runtime_error when no window can be
// opened.
class WindowHost final : public Host {
public:
    explicit WindowHost(WindowOptions options);
    ~WindowHost() override;
    WindowHost(const WindowHost&) = delete;
    WindowHost& operator=(const WindowHost&) = delete;

    void present(const TextScreen& screen) override;
    std::optional<KeyPress> take_key() override;
    std::uint32_t clock_ticks() override;
    void wait(WaitFor reason) override;
    void ring_bell() override;
    OsVersion os_version() override;

private:
    using Clock = WaitClock;

    // Waits for events until `deadline` (none: for ever) and deals with them.
    void wait_for_event(std::optional<Clock::time_point> deadline);
    void handle(const SDL_Event& event);
    void handle_key_down(const SDL_KeyboardEvent& key);
    void handle_signals();
    void toggle_full_screen();
    // The picture of the screen as it is now, drawn into the window where it
    // changed, or all of it when the window needs it.
    void draw();
    // Lines [first, end) of `picture` into the window surface at `place`.
    void draw_lines(SDL_Surface* surface, const IndexedPicture& picture,
                    const WindowPlacement& place, LineRun lines);
    BlinkPhase blink_phase() const;
    std::optional<Clock::time_point> next_blink_change() const;

    WindowOptions options_;
    // Made first and gone last: a signal is recorded from the start to the end.
    SignalPipe signals_;
    SdlVideo video_;
    SdlWindow window_;
    Uint32 signal_event_ = 0;
    SignalWaker waker_;

    TextScreen::Cells cells_{};
    int border_ = 0;
    bool blinking_ = false;  // some cell shown has the blink bit
    bool shown_once_ = false;
    // What the window shows now, and where.
    std::optional<IndexedPicture> drawn_;
    IndexedPicture next_;  // storage for the picture made next
    WindowPlacement drawn_place_;
    bool needs_present_ = false;
    Clock::time_point blink_start_ = Clock::now();
    std::deque<KeyPress> keys_;
    // Set by a key-down whose text input must not count again.
    bool swallow_text_ = false;
    std::uint8_t text_scan_ = 0;  // the scan code of the key whose text may follow
};

}  // namespace cpushow
