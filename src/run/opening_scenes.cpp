/*
 * Plays two scenes on the state's console: a title banner that a curtain wipes under a red border,
 * and a pattern fill under a cyan one. Both set the border before drawing and finish by waiting
 * for a key.
 */
#include "console/services.hpp"
#include "run/scenes.hpp"
#include "toolkit/curtain_wipe.hpp"
#include "toolkit/key_prompt.hpp"
#include "toolkit/pattern_fill.hpp"
#include "toolkit/title_banner.hpp"

namespace cpushow {

void show_title_scene(ProgramState& state) {
    Console& console = state.console;
    set_border_colour(console, state.registers, Colour::Red);
    draw_title_banner(console);
    // This pause leaves the banner standing before the curtain starts.
    console_pause(console, 1);
    curtain_wipe(console, state.registers);
    key_prompt(console);
}

void show_pattern_scene(ProgramState& state) {
    Console& console = state.console;
    set_border_colour(console, state.registers, Colour::Cyan);
    console_set_colours(console, Colour::White, Colour::Blue);
    fill_pattern(console, 1);
    console_pause(console, 2);
    key_prompt(console);
}

}  // namespace cpushow
