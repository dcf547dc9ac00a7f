/*
 * Runs the four scenes in turn over one ProgramState, then clears the screen in the colours saved
 * at the start.
 */
#include "run/run_program.hpp"

#include "console/services.hpp"
#include "run/program_state.hpp"
#include "run/scenes.hpp"

namespace cpushow {

int run_program(Console& console, ProcessorPort& processor) {
    ProgramState state(console, processor);
    // The colours must be read before the clear and the scenes overwrite the cell they come from.
    state.saved_colours = read_screen_colours(console);
    console_clear(console);
    state.base_row = 2;

    show_title_scene(state);
    show_pattern_scene(state);
    show_report_screen(state);
    show_contact_screen(state);

    const ColourPair saved = decode_attribute(state.saved_colours.attribute);
    set_border_colour(console, state.registers, Colour::Black);
    // The saved colours are set before the clear so that the blank screen takes them.
    console_set_colours(console, saved.foreground, saved.background);
    console_clear(console);
    console.present();
    return 0;
}

}  // namespace cpushow
