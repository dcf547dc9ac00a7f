#include "console/services.hpp"
#include "cpu/processor_probe.hpp"
#include "run/processor_label.hpp"
#include "run/scenes.hpp"
#include "toolkit/key_prompt.hpp"
#include "toolkit/placement.hpp"

namespace cpushow {

namespace {

constexpr std::string_view heading = "A test for your CPU!";
constexpr std::string_view processor_caption = "CPU";
constexpr std::string_view version_caption = "DOS Version";

}  // namespace

void show_report_screen(ProgramState& state) {
    Console& console = state.console;
    const int heading_row = state.base_row;
    const int processor_row = state.base_row + 8;
    const int version_row = state.base_row + 18;
    const int version_column = 5;

    set_border_colour(console, state.registers, 2);
    console_set_colours(console, 15, 4);
    draw_framed_box(console, state.frame_glyphs, heading_row, 0,
                    spaces(static_cast<int>(text_length(heading))), 5, -1, 2);
    print_centred(console, heading_row + 2, heading);

    console_set_colours(console, 14, 7);
    draw_framed_box(console, state.frame_glyphs, processor_row, 0, processor_caption, 0, -1, 0);
    const ProcessorCode code = probe_processor(state.processor);
    print_centred(console, processor_row + 2, processor_label(code));

    console_set_colours(console, 14, 7);
    // The box is made for four blanks fewer than the caption, so the caption
    // fills its interior exactly.
    draw_framed_box(console, state.frame_glyphs, version_row, version_column,
                    spaces(static_cast<int>(text_length(version_caption)) - 4), 0, -1, 0);
    const float version = query_dos_version(console, state.registers);
    console_set_cursor(console, version_row + 1, version_column + 1);
    console_print_line(console, version_caption);
    console_set_cursor(console, version_row + 2, version_column + 11 / 2);
    console_print_line(console, strip_leading_blanks(single_to_text(version)));

    console_pause(console, 2);
    key_prompt(console);
}

}  // namespace cpushow
