#include "toolkit/key_prompt.hpp"

#include "console/text.hpp"
#include "toolkit/placement.hpp"
#include "toolkit/printable.hpp"
#include "toolkit/screen_colours.hpp"

namespace cpushow {

void key_prompt(Console& console) {
    const int cursor_row = console_cursor_row(console);
    const int cursor_col = console_cursor_col(console);
    const int start = centre_column(key_prompt_text);
    const ColourPair line_colours =
        decode_attribute(console_cell_attribute(console, key_prompt_row, start));

    console_set_cursor(console, key_prompt_row, start);
    console_set_colours(console, Colour::LightCyan, Colour::Black);
    Text saved;
    const int width = static_cast<int>(text_length(key_prompt_text));
    for (int column = start; column < start + width; ++column) {
        saved += one_character(console_cell_char(console, key_prompt_row, column));
    }
    console_print(console, key_prompt_text);
    console_set_colours(console, line_colours.foreground, line_colours.background);

    while (console_poll_key(console).empty()) {
        console_idle(console, WaitFor::key_press());
    }
    // The drain takes every key typed so far, one the host is still reading
    // in too (a lone Esc, half a character): left, it would answer the next
    // prompt. Such a key is complete within a few ticks.
    for (;;) {
        while (!console_poll_key(console).empty()) {
        }
        if (!console_key_under_way(console)) {
            break;
        }
        console_idle(console, WaitFor::tick_boundary_or_key(1));
    }

    console_set_cursor(console, key_prompt_row, start);
    console_print(console, printable_copy(saved));
    console_set_cursor(console, cursor_row, cursor_col);
}

}  // namespace cpushow
