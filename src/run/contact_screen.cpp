#include "console/services.hpp"
#include "run/scenes.hpp"
#include "toolkit/key_prompt.hpp"
#include "toolkit/placement.hpp"

namespace cpushow {

void show_contact_screen(ProgramState& state) {
    Console& console = state.console;
    set_border_colour(console, state.registers, 14);
    console_set_colours(console, 13, 4);
    draw_framed_box(console, state.frame_glyphs, state.base_row + 15, 0,
                    spaces(static_cast<int>(text_length(contact_line))), 1, -1, 0);
    console_set_colours(console, 15, 4);
    print_centred(console, state.base_row + 16, contact_line);
    console_pause(console, 2);
    key_prompt(console);
}

}  // namespace cpushow
