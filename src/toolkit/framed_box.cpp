/*
 * Draws a text box from top to bottom by printing whole rows of glyphs taken from a table that is
 * filled on first use. The shadow is made by reading cells back and reprinting them in other
 * colours, so the box colours are captured after the top edge and restored after each shadow part.
 */
#include "toolkit/framed_box.hpp"

#include "toolkit/placement.hpp"
#include "toolkit/printable.hpp"
#include "toolkit/screen_colours.hpp"

namespace cpushow {

namespace {

// The order must match the glyph order within each set, since a role is added to the set's first
// entry: style 4 starts at 25, so its bottom_right is entry 32.
enum Role { top_left, top, top_right, left_side, right_side, bottom_left, bottom, bottom_right };

void fill_glyph_table(FrameGlyphs& glyphs) {
    std::size_t index = 0;
    for (const auto& set : frame_glyph_sets) {
        for (const std::uint8_t code : set) {
            glyphs.entries[index++] = one_character(code);
        }
    }
    glyphs.filled = true;
}

// Reprints the cell under the cursor in light grey on black, moving the cursor one on.
void shadow_cell(Console& console) {
    const int code =
        console_cell_char(console, console_cursor_row(console), console_cursor_col(console));
    console_print(console, printable_copy(one_character(code)));
}

void right_shadow(Console& console) {
    console_set_colours(console, Colour::LightGrey, Colour::Black);
    shadow_cell(console);
    shadow_cell(console);
}

}  // namespace

void draw_framed_box(Console& console, FrameGlyphs& glyphs, const FramedBox& box,
                     std::string_view text) {
    const int row = box.row;
    const int extra_lines = box.extra_lines;
    const Text cut = first_characters(text, max_box_text);
    const int length = static_cast<int>(text_length(cut));
    const int width = length + 4;  // between the corners
    const int first = frame_set_start(box.style);
    if (!glyphs.filled) {
        fill_glyph_table(glyphs);
    }
    const auto glyph = [&](Role role) -> const Text& { return glyphs.entry(first + role); };
    // The two corners count towards the centred width: a 10-character text gives width 14, 16
    // columns in all, and start column 33.
    const int start = box.column != 0 ? box.column : centre_column(width + 2);

    console_set_cursor(console, row, start);
    console_print(console,
                  concatenate(concatenate(glyph(top_left), copies_of_first(width, glyph(top))),
                              glyph(top_right)));
    // The cell just left of the cursor is the corner printed last, so its attribute gives the
    // current colours.
    const ColourPair box_colours = decode_attribute(console_cell_attribute(
        console, console_cursor_row(console), console_cursor_col(console) - 1));
    const auto restore_colours = [&] {
        console_set_colours(console, box_colours.foreground, box_colours.background);
    };

    const Text interior = concatenate(concatenate(concatenate(glyph(left_side), spaces(2)), cut),
                                      concatenate(spaces(2), glyph(right_side)));
    for (int i = 1; i <= extra_lines + 1; ++i) {
        console_set_cursor(console, row + i, start);
        console_print(console, interior);
        if (box.shadow) {
            // This relies on the cursor standing just behind the right edge after the interior
            // print.
            right_shadow(console);
            restore_colours();
        }
    }

    // With extra_lines 2 the interior takes offsets 1 to 3 and the bottom edge 4. Without the
    // first case, -3 would put the bottom edge above the top one.
    const int bottom_offset = extra_lines <= -1 ? 1 : extra_lines + 2;
    console_set_cursor(console, row + bottom_offset, start);
    console_print(
        console, concatenate(concatenate(glyph(bottom_left), copies_of_first(width, glyph(bottom))),
                             glyph(bottom_right)));
    if (box.shadow) {
        right_shadow(console);
        // Starting two columns in, width + 2 cells end exactly under the second column of the
        // right shadow.
        console_set_cursor(console, row + bottom_offset + 1, start + 2);
        for (int i = 0; i < width + 2; ++i) {
            shadow_cell(console);
        }
        restore_colours();
    }
}

}  // namespace cpushow
