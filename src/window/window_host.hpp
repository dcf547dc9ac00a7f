#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "console/host.hpp"
#include "display/psf_font.hpp"
#include "display/vga_picture.hpp"
#include "display/window_entry.hpp"
#include "system/signal_pipe.hpp"
#include "system/wait_deadline.hpp"
#include "window/opening_watch.hpp"
#include "window/picture_scaler.hpp"
#include "window/sdl_handles.hpp"
#include "window/signal_waker.hpp"
#include "window/window_placement.hpp"

namespace cpushow {

// A window of its own as the PC's display, keyboard and timer: the VGA's
// picture of the screen, as large as the window allows (by whole numbers
// where they fill it, otherwise sharply; or by whole numbers only, as the
// options say), the rest of the window in the border colour; a window smaller
// than the picture loses the border band first, then shows the text scaled
// down. The window's surface is drawn by the processor, only the rows that
// changed; on X it is the window's own, as a renderer would draw the whole
// window for each change (through OpenGL in software where there is no
// graphics processor). Waits sleep in SDL's event wait until what they wait
// for (a key, a tick boundary), a window event, a signal or, while a blinking
// cell is shown, the next change of the blink. Closing the window (or Alt+F4)
// ends the show (ShowStopped with 0); Ctrl-C ends it as SIGINT does, and
// SIGTERM, SIGHUP, SIGINT and the other ending signals end it by that signal.
// Throws std::runtime_error when no window can be opened.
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
    void handle_window_event(const SDL_WindowEvent& window);
    void handle_key_down(const SDL_KeyboardEvent& key);
    void handle_signals();
    void toggle_full_screen();
    // Full screen where no window manager would make it: the window moved
    // and sized to cover its display, or put back where it was.
    void fill_display(bool fill);
    // Part of the picture: its lines [first, end) between two columns.
    struct PictureArea {
        LineRun lines;
        LineRun columns;
    };
    // The picture brought up to the cells, border and blink phase of now:
    // the parts made again, none when nothing changed.
    std::vector<PictureArea> update_picture(const TextScreen::Cells& cells, int border);
    // The picture's `areas` into the window, or all of the window when it
    // needs it (`whole_` set, a new size, a new surface).
    void draw(const std::vector<PictureArea>& areas);
    // Columns `columns` of target rows `rows` of the scaled picture into the surface.
    void draw_part(SDL_Surface* surface, RowRange rows, RowRange columns);
    void fill_bars(SDL_Surface* surface);
    BlinkPhase blink_phase() const;
    std::optional<Clock::time_point> next_blink_change() const;
    PictureOptions picture_options() const { return {1, options_.aspect}; }

    WindowOptions options_;
    // Made first and gone last: a signal is recorded from the start to the end.
    SignalPipe signals_;
    // Until the window is open: a silent display, or an ending signal, ends it.
    OpeningWatch opening_;
    SdlVideo video_;
    SdlWindow window_;
    Uint32 signal_event_ = 0;
    // Once the window is open (the opening watch has the pipe until then).
    std::optional<SignalWaker> waker_;
    bool managed_ = true;  // a window manager makes the window full screen
    bool filled_ = false;  // without one: the window covers its display
    SDL_Rect windowed_{};  // where it was before it covered the display

    // What the picture shows: nothing until the first present.
    std::optional<TextScreen::Cells> cells_;
    int border_ = 0;
    BlinkPhase phase_ = BlinkPhase::Shown;
    bool blinking_ = false;  // some cell shown has the blink bit
    IndexedPicture picture_;
    // How the picture is scaled into the window, for the size it was last drawn at.
    std::optional<PictureScaler> scaler_;
    bool whole_ = true;        // the whole window wants drawing (a new size, continued)
    bool reshow_ = false;      // the window wants what the surface holds again (exposed)
    bool bars_stale_ = false;  // the border colour changed: the bars want filling
    const SDL_Surface* drawn_surface_ = nullptr;  // the surface last drawn in
    std::vector<std::uint32_t> staging_;          // a row for a window of another pixel format
    Clock::time_point blink_start_ = Clock::now();
    std::deque<KeyPress> keys_;
    // Set by a key-down whose text input must not count again.
    bool swallow_text_ = false;
    std::uint8_t text_scan_ = 0;  // the scan code of the key whose text may follow
};

}  // namespace cpushow
