/*
 * Draws a shadowed box under a yellow border and prints the contact line in it, then pauses and
 * waits for a key. With a base row of 2, the box starts at row 17 and the text is on row 18.
 */
#include "console/services.hpp"
#include "run/scenes.hpp"
#include "toolkit/key_prompt.hpp"
#include "toolkit/placement.hpp"

namespace cpushow {

void show_contact_screen(ProgramState& state) {
    Console& console = state.console;
    set_border_colour(console, state.registers, Colour::Yellow);
    console_set_colours(console, Colour::LightMagenta, Colour::Red);
    // The box gets blanks as long as the contact line, so its size follows the text, which is
    // printed over them in white.
    draw_framed_box(console, state.frame_glyphs,
                    {.row = state.base_row + 15, .style = 1, .shadow = true},
                    spaces(static_cast<int>(text_length(contact_line))));
    console_set_colours(console, Colour::White, Colour::Red);
    print_centred(console, state.base_row + 16, contact_line);
    console_pause(console, 2);
    key_prompt(console);
}

}  // namespace cpushow
