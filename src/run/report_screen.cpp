/*
 * Lays out three boxes at fixed distances from the state's base row: a heading, the processor's
 * label and the system's version. Each box is drawn before its text, which is then printed over
 * the interior. The two findings come from the same functions that serve the report without a
 * show, and the scene closes with a pause and a key prompt.
 */
#include "console/services.hpp"
#include "run/report_findings.hpp"
#include "run/scenes.hpp"
#include "toolkit/key_prompt.hpp"
#include "toolkit/placement.hpp"

namespace cpushow {

namespace {

constexpr std::string_view heading = "A test for your CPU!";

}  // namespace

void show_report_screen(ProgramState& state) {
    Console& console = state.console;
    const int heading_row = state.base_row;
    // With a base row of 2, the boxes start at rows 2, 10 and 20.
    const int processor_row = state.base_row + 8;
    const int version_row = state.base_row + 18;
    const int version_column = 5;

    set_border_colour(console, state.registers, Colour::Green);
    console_set_colours(console, Colour::White, Colour::Red);
    draw_framed_box(console, state.frame_glyphs,
                    {.row = heading_row, .style = 5, .shadow = true, .extra_lines = 2},
                    spaces(static_cast<int>(text_length(heading))));
    print_centred(console, heading_row + 2, heading);

    console_set_colours(console, Colour::Yellow, Colour::LightGrey);
    // This box is given its caption as its text, so only the label is printed separately, two rows
    // below the top.
    draw_framed_box(console, state.frame_glyphs, {.row = processor_row, .shadow = true},
                    processor_caption);
    print_centred(console, processor_row + 2, find_processor_label(state.processor));

    console_set_colours(console, Colour::Yellow, Colour::LightGrey);
    // The box is made for four blanks fewer than the caption, so the caption
    // fills its interior exactly.
    const int version_caption_length = static_cast<int>(text_length(version_caption));
    // "DOS Version" has 11 characters, so the box is made for 7 blanks.
    draw_framed_box(console, state.frame_glyphs,
                    {.row = version_row, .column = version_column, .shadow = true},
                    spaces(version_caption_length - 4));
    const Text version = find_version_text(console, state.registers);
    console_set_cursor(console, version_row + 1, version_column + 1);
    console_print_line(console, version_caption);
    // The version starts at the caption's middle, not centred by its own length: column 5 + 11 / 2
    // = 10, under a caption that spans columns 6 to 16.
    console_set_cursor(console, version_row + 2, version_column + version_caption_length / 2);
    console_print_line(console, version);

    console_pause(console, 2);
    key_prompt(console);
}

}  // namespace cpushow
