#pragma once

#include <cstdint>
#include <string_view>

#include "console/bounded_queue.hpp"
#include "console/colour.hpp"
#include "console/host.hpp"
#include "console/text.hpp"
#include "console/text_screen.hpp"

namespace cpushow {

// The keyboard buffer: a bounded queue like the PC's; keys beyond the bound
// are dropped, but their arrival still counts as a key press, as does a
// modifier pressed alone, which the buffer never holds.
class KeyBuffer {
public:
    static constexpr std::size_t capacity = 15;

    void push(KeyPress key) {
        ++arrivals_;
        if (!key.modifier_alone) {
            keys_.push(key);  // a full buffer drops the key, as the PC's does
        }
    }
    std::optional<KeyPress> pop() { return keys_.pop(); }
    // Key presses seen so far, dropped ones included.
    std::uint64_t arrivals() const { return arrivals_; }

private:
    BoundedQueue<KeyPress, capacity> keys_;
    std::uint64_t arrivals_ = 0;
};

// The text screen with its keyboard, clock and pause, reached only through
// the console_ operations below. Every change to the screen is presented to
// the host before the console waits.
class Console {
public:
    explicit Console(Host& host, const TextScreen& start = TextScreen{});

    TextScreen& screen() { return screen_; }
    const TextScreen& screen() const { return screen_; }
    Host& host() { return host_; }

    // Moves the keys that have arrived at the host into the keyboard buffer.
    void gather_keys();
    KeyBuffer& keys() { return keys_; }

    // Presents the screen if it changed since the last presentation.
    void present();

private:
    Host& host_;
    TextScreen screen_;
    KeyBuffer keys_;
    std::uint64_t presented_revision_ = 0;
    bool presented_once_ = false;
};

void console_set_cursor(Console& console, int row, int column);
// Foreground 0-31, background 0-15; a call with either out of range changes nothing.
void console_set_colours(Console& console, int foreground, int background);
inline void console_set_colours(Console& console, Colour foreground, Colour background) {
    console_set_colours(console, colour_number(foreground), colour_number(background));
}
void console_print(Console& console, std::string_view text);
void console_print_line(Console& console, std::string_view text);
void console_clear(Console& console);
int console_cell_char(const Console& console, int row, int column);
Attribute console_cell_attribute(const Console& console, int row, int column);
int console_cursor_row(const Console& console);
int console_cursor_col(const Console& console);
// Empty text when no key waits; one character, or code 0 and a scan code.
Text console_poll_key(Console& console);
// Whether a key typed already is still being read in by the host: it will
// arrive shortly, as though it had been typed a moment later.
bool console_key_under_way(Console& console);
// Seconds since midnight, advancing in whole timer ticks.
float console_timer(Console& console);
// Pauses this long or longer (2^17 s, about a day and a half), like those of
// 0 seconds or less, have no time limit and wait for a key alone.
inline constexpr std::int32_t untimed_pause_seconds = 131072;

// 18n + (n+2)/5 ticks, or until a new key press (left in the buffer);
// n <= 0 or n >= untimed_pause_seconds waits for a key alone.
void console_pause(Console& console, std::int32_t seconds);
// Presents the screen and gives the processor away until what `reason`
// names (a key press, a tick boundary) or something the host deals with
// happens, then takes in the keys that arrived: what a loop that polls the
// clock or the keyboard calls between two polls.
void console_idle(Console& console, WaitFor reason);

// The pause's length in ticks, 0 for a pause that only a key ends.
std::int64_t pause_ticks(std::int32_t seconds);
// The clock reading for a tick count: whole hundredths of the tick's start.
float timer_reading(std::uint32_t ticks);

}  // namespace cpushow
