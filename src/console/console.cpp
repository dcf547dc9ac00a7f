#include "console/console.hpp"

namespace cpushow {

Console::Console(Host& host, const TextScreen& start)
    : host_(host), screen_(TextScreen::taken_over(start.cells(), start.cursor(), start.border())) {}

void Console::gather_keys() {
    while (const auto key = host_.take_key()) {
        keys_.push(*key);
    }
}

void Console::present() {
    if (presented_once_ && screen_.revision() == presented_revision_) {
        return;
    }
    host_.present(screen_);
    presented_revision_ = screen_.revision();
    presented_once_ = true;
}

void console_set_cursor(Console& console, int row, int column) {
    console.screen().set_cursor(row, column);
}

void console_set_colours(Console& console, int foreground, int background) {
    console.screen().set_colours(foreground, background);
}

void console_print(Console& console, std::string_view text) {
    if (console.screen().print(text) > 0) {
        console.host().ring_bell();  // one ring however many bells the text held
    }
}

void console_print_line(Console& console, std::string_view text) {
    if (console.screen().print_line(text) > 0) {
        console.host().ring_bell();
    }
}

void console_clear(Console& console) { console.screen().clear(); }

int console_cell_char(const Console& console, int row, int column) {
    return console.screen().cell_char(row, column);
}

Attribute console_cell_attribute(const Console& console, int row, int column) {
    return console.screen().cell_attribute(row, column);
}

int console_cursor_row(const Console& console) { return console.screen().cursor_row(); }

int console_cursor_col(const Console& console) { return console.screen().cursor_column(); }

Text console_poll_key(Console& console) {
    // Polling starts a loop that waits for the keyboard, so what was drawn
    // shows first, even when a key is already there to end the loop.
    console.present();
    console.gather_keys();
    const auto key = console.keys().pop();
    if (!key) {
        return {};
    }
    if (key->code != 0) {
        return Text(1, static_cast<char>(key->code));
    }
    return Text{'\0', static_cast<char>(key->scan)};
}

bool console_key_under_way(Console& console) { return console.host().key_under_way(); }

float console_timer(Console& console) { return timer_reading(console.host().clock_ticks()); }

void console_pause(Console& console, std::int32_t seconds) {
    const std::int64_t length = pause_ticks(seconds);
    console.gather_keys();
    const std::uint64_t keys_before = console.keys().arrivals();
    std::uint32_t last = console.host().clock_ticks();
    std::int64_t elapsed = 0;
    // Ticks are counted one reading at a time, so a pause runs across midnight
    // and may last longer than a day. Each wait asks for the tick that ends
    // the pause; one that ends early (a signal, a resize) is followed by a
    // wait for what is left.
    while (length == 0 || elapsed < length) {
        console_idle(console, length == 0 ? WaitFor::key_press()
                                          : WaitFor::tick_boundary_or_key(length - elapsed));
        if (console.keys().arrivals() != keys_before) {
            return;  // the key stays in the buffer for the next poll
        }
        const std::uint32_t now = console.host().clock_ticks();
        elapsed += (now + ticks_per_day - last) % ticks_per_day;
        last = now;
    }
}

void console_idle(Console& console, WaitFor reason) {
    console.present();
    console.host().wait(reason);
    console.gather_keys();
}

std::int64_t pause_ticks(std::int32_t seconds) {
    if (seconds <= 0 || seconds >= untimed_pause_seconds) {
        return 0;
    }
    return std::int64_t{18} * seconds + (seconds + 2) / 5;
}

float timer_reading(std::uint32_t ticks) {
    const std::int64_t tick = ticks % ticks_per_day;
    const std::int64_t hundredths = tick * cycles_per_tick * 100 / timer_hz;
    return nearest_single(hundredths, 100);
}

}  // namespace cpushow
