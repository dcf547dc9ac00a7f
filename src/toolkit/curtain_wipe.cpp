/*
 * Blanks the screen by alternating service calls on the caller's register block, one half row on
 * the left going down, then one on the right going up. Each call is followed by a clock wait.
 */
#include "toolkit/curtain_wipe.hpp"

#include "console/services.hpp"
#include "toolkit/screen_colours.hpp"
#include "toolkit/step_wait.hpp"

namespace cpushow {

namespace {

// The two halves of a row, as the services count columns (from 0).
constexpr int left_half_first = 0;
constexpr int left_half_last = screen_columns / 2 - 1;
constexpr int right_half_first = screen_columns / 2;
constexpr int right_half_last = screen_columns - 1;

constexpr std::uint16_t scroll_up_one_line = word_of(scroll_window_up_function, 1);
constexpr std::uint16_t scroll_down_one_line = word_of(scroll_window_down_function, 1);

}  // namespace

void curtain_wipe(Console& console, RegisterBlock& block) {
    const ScreenColours start = read_screen_colours(console);
    int number = video_services;
    int r = screen_rows;
    block.bx = word_of(start.attribute, 0);  // kept by every scroll below
    for (int i = 0; i < screen_rows; ++i) {
        block.ax = scroll_up_one_line;
        // The window's top and bottom rows are both i, so scrolling it by one line leaves only a
        // blank row.
        block.cx = word_of(i, left_half_first);
        block.dx = word_of(i, left_half_last);
        call_service(console, number, block, block);
        step_wait(console);

        // Rows count from 0 here: r runs from 24 down to 0 while i runs from 0 to 24.
        r = r - 1;
        block.ax = scroll_down_one_line;
        block.cx = word_of(r, right_half_first);
        block.dx = word_of(r, right_half_last);
        call_service(console, number, block, block);
        step_wait(console);
    }
    console_set_colours(console, start.colours.foreground, start.colours.background);
}

}  // namespace cpushow
