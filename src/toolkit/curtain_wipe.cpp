#include "toolkit/curtain_wipe.hpp"

#include "console/services.hpp"
#include "toolkit/screen_colours.hpp"
#include "toolkit/step_wait.hpp"

namespace cpushow {

void curtain_wipe(Console& console, RegisterBlock& block) {
    const ScreenColours start = read_screen_colours(console);
    int number = video_services;
    int r = screen_rows;
    block.bx = word_of(start.attribute, 0);  // kept by every scroll below
    for (int i = 0; i < screen_rows; ++i) {
        block.ax = 0x0601;
        block.cx = word_of(i, 0);
        block.dx = word_of(i, 39);
        call_service(console, number, block, block);
        step_wait(console);

        r = r - 1;
        block.ax = 0x0701;
        block.cx = word_of(r, 40);
        block.dx = word_of(r, 79);
        call_service(console, number, block, block);
        step_wait(console);
    }
    console_set_colours(console, start.colours.foreground, start.colours.background);
}

}  // namespace cpushow
