#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "console/host.hpp"
#include "system/signal_pipe.hpp"
#include "terminal/common/picture_facts.hpp"
#include "terminal/common/terminal_modes.hpp"
#include "terminal/description/terminal_options.hpp"
#include "terminal/host/screen_drawing.hpp"
#include "terminal/host/terminal_guard.hpp"
#include "terminal/input/encoding_probe.hpp"
#include "terminal/input/key_parser.hpp"
#include "terminal/input/startup_query.hpp"
#include "terminal/look/console_look.hpp"

namespace cpushow {

// The real terminal as the PC's display, keyboard and timer. It takes the
// terminal when made and gives it back as found when destroyed. A wait
// sleeps in ppoll(2) until its tick boundary, a key or a signal; it wakes
// early only to complete a key cut off half-way (a lone Esc). A signal that
// ends the program (SIGTERM, SIGHUP, SIGINT, SIGUSR1, ...: see
// ending_signals()) and a terminal that goes away surface as ShowStopped
// from present() or a wait.
class TerminalHost final : public Host {
public:
    // With `pixels_font`, the show is drawn as the VGA's pixels where the
    // terminal proves it draws pictures (inside the start-up fence, within
    // pixels_proof_timeout), and as text where it does not, which
    // pixels_note() then says. With `look`, a virtual console's font and
    // colours are the show's while it has the terminal.
    explicit TerminalHost(const TerminalOptions& options, const Font8x16* pixels_font = nullptr,
                          std::unique_ptr<ConsoleLook> look = nullptr);
    // Reads and drops the rest of a paste under way and the start-up
    // answers still to come, then gives the terminal back.
    ~TerminalHost() override;
    TerminalHost(const TerminalHost&) = delete;
    TerminalHost& operator=(const TerminalHost&) = delete;

    void present(const TextScreen& screen) override;
    std::optional<KeyPress> take_key() override;
    bool key_under_way() override;
    std::uint32_t clock_ticks() override;
    void wait(WaitFor reason) override;
    void ring_bell() override;
    OsVersion os_version() override;

    // Why a show asked for in pixels ran as text, in one line; empty otherwise.
    const std::optional<std::string>& pixels_note() const { return pixels_note_; }
    // Why the console kept its own font, in one line; empty otherwise.
    std::optional<std::string> console_note() const { return look_ ? look_->note() : std::nullopt; }

    static constexpr std::chrono::milliseconds pixels_proof_timeout{1000};

private:
    void handle_signals();
    void handle_pending_signals();
    void read_input();
    void drop_keys_while_hidden();
    // Reads what was typed before the start into the keys.
    void read_typed_ahead();
    // Reads and drops the rest of a paste under way, and the start-up
    // answers still to come, each within a bound.
    void finish_input() noexcept;
    // Asks the terminal for its device attributes once more, the key
    // reports given back first, and drops everything up to the answer.
    void drain_answers() noexcept;
    // Reads and drops input while `more` holds, until `give_up` or until the
    // input has been quiet for `quiet`.
    template <typename Condition>
    void drop_input_while(const Condition& more, KeyParser::Clock::time_point give_up,
                          std::chrono::milliseconds quiet) noexcept;
    void take_answers();
    // What the encoding probe found: single bytes drawn from now on, or on
    // the Linux console, the mode it is given back in.
    void take_encoding(DecodedEncoding decoded);
    void keep_console_encoding(DecodedEncoding found) noexcept;
    // Draws in `proved` colours from now on where they are more than the
    // profile's.
    void prove_colours(ColourDepth proved);
    void raise_signal_keys();
    void write_out(std::string_view bytes);
    // Gives the terminal back and stops as `signo` (SIGTSTP, SIGTTIN,
    // SIGTTOU) would; takes it again once continued.
    void suspend(int signo);
    // Whether this process group is the terminal's foreground job.
    bool in_foreground() const;
    // Returns once the program is the foreground job; until then it stops,
    // as a background job touching the terminal is stopped.
    void wait_for_foreground();
    // Takes the terminal once the program is the foreground job.
    void take_in_foreground();
    void redraw();
    TerminalSize query_size() const;
    // Throws ShowStopped for the ending signal that has arrived, if any.
    static void end_if_asked();
    [[noreturn]] void terminal_gone();
    // Pictures or text, from what the terminal answered (nothing where the
    // fence was not answered in time); then the held screen is drawn.
    void decide_pixels(bool answered);
    // The held-back decision made when its time is up, what the drawing
    // changes on its own (the blink's phase) drawn when it changes.
    void keep_drawing_up(KeyParser::Clock::time_point now);
    CellPixels query_cell_pixels() const;

    TerminalOptions options_;
    // Declared before the guard, so that the terminal is given back while the
    // handlers still turn a signal into a flag.
    SignalPipe signals_;
    std::unique_ptr<ConsoleLook> look_;  // given back by the guard, so made before it
    TerminalGuard guard_;
    KeyParser parser_;
    // Does the terminal report every key, modifiers alone included? And,
    // where its description says it repeats glyphs, does it?
    StartupQuery query_;
    KeyParser::Clock::time_point asked_at_{};  // when the start-up questions went out
    std::size_t answers_taken_ = 0;
    TerminalProfile profile_;
    bool drawn_ = false;  // a screen has been presented and can be redrawn

    // Text or pictures, picked once; none while a show asked for in pixels
    // awaits the terminal's proof (until pixels_deadline_), with its font.
    std::unique_ptr<ScreenDrawing> drawing_;
    std::optional<Font8x16> pixels_font_;
    CellPixels answered_cell_{};  // a cell's pixels as CSI 16 t answered
    KeyParser::Clock::time_point pixels_deadline_{};
    // The screen presented while the proof is awaited, drawn once it is in.
    TextScreen held_{};
    std::optional<std::string> pixels_note_;
};

}  // namespace cpushow
