/*
 * Computes what each terminal cell should look like from the VGA cell and the profile, and
 * compares that with what the emulator read back. visible_mismatch is the entry point: it checks
 * the size, hands small terminals to notice_mismatch, and otherwise walks the grid, taking each
 * expectation from expected_cell or from one shared margin cell. expected_cell gets its colours
 * from expected_colour and its glyphs from expected_glyph, which for ASCII goes through
 * ascii_terminal_glyph. An empty string means no difference; otherwise the text describes the
 * first one found.
 */
#include "support/terminal_oracle.hpp"

#include <optional>
#include <sstream>
#include <utility>

#include "display/cp437.hpp"
#include "terminal/output/glyph_table.hpp"

namespace cpushow::testing {

namespace {

// What a colour should read back as; index -1 for a direct RGB value or the default.
struct ExpectedColour {
    int index = -1;
    std::optional<Rgb> rgb;

    // The index must match in every case, the RGB value only where one is given. So {-1, rgb}
    // demands that exact direct colour, {4, none} accepts whatever RGB palette entry 4 reads as,
    // and {-1, none} accepts any colour that is not indexed.
    bool seen_in(int got_index, Rgb got_rgb) const {
        return got_index == index && (!rgb || *rgb == got_rgb);
    }
};

// With 16 and 8 colours by name: the ANSI colour of the VGA colour's name
// (the nearest VGA colour's, for a border colour), its dark one with 8.
ExpectedColour expected_colour(Rgb wanted, const TerminalProfile& profile) {
    switch (profile.depth) {
    case ColourDepth::TrueColour:
        return {-1, wanted};
    case ColourDepth::Colours256:
        return {nearest_xterm256(wanted), std::nullopt};
    case ColourDepth::Colours16:
        return {ansi_of_vga(nearest_vga(wanted)), std::nullopt};
    case ColourDepth::Colours8:
        // Masking with 7 folds the bright colours 8-15 onto 0-7 before the change to ANSI order:
        // VGA 12 becomes 4. The lost brightness is not kept here; expected_cell and the margin
        // expect it as bold.
        return {ansi_of_vga(nearest_vga(wanted) & 7), std::nullopt};
    case ColourDepth::Monochrome:
        break;
    }
    // Monochrome ends here: any colour passes as long as the program sent no palette index.
    return {-1, std::nullopt};
}

// The defaults describe a plain blank whose colours have no index and no fixed RGB. Monochrome
// cells keep those colour defaults, since expected_cell sets colours only at the other depths.
struct ExpectedCell {
    char32_t glyph = U' ';
    bool full_block = false;
    ExpectedColour foreground;
    ExpectedColour background;
    bool blink = false;
    bool bold = false;
    bool reverse = false;
};

char32_t expected_glyph(std::uint8_t code, const TerminalProfile& profile) {
    if (profile.glyphs == GlyphSet::Utf8) {
        return cp437::unicode[code];
    }
    return ascii_terminal_glyph(code, profile.capabilities.alternates);
}

ExpectedCell expected_cell(const Cell& cell, const TerminalProfile& profile) {
    const int foreground = foreground_of(cell.attribute);
    const int background = background_of(cell.attribute);
    ExpectedCell expected;
    expected.blink = blinks(cell.attribute);
    bool hidden = foreground == background;
    if (profile.depth == ColourDepth::Monochrome) {
        // As a monochrome display: black on light grey reversed, black on
        // black not shown, the rest normal or bright.
        hidden = (foreground & 7) == 0 && background == 0;
        // Brightness is ignored for black, so foreground 8 on background 0 is hidden like 0 on 0,
        // and foreground 8 on background 7 is reversed without bold.
        expected.reverse = (foreground & 7) == 0 && background == 7;
        expected.bold = !expected.reverse && (foreground & 8) != 0;
        if (hidden) {
            expected.blink = false;
        }
    } else {
        expected.background =
            expected_colour(vga_palette[static_cast<std::size_t>(background)], profile);
        expected.foreground =
            expected_colour(vga_palette[static_cast<std::size_t>(foreground)], profile);
        // expected_colour has already reduced foreground 12 to the same index as 4, so bold is the
        // only thing that tells the two apart at this depth.
        expected.bold = profile.depth == ColourDepth::Colours8 && foreground >= 8;
    }
    if (!hidden && cell.code == 219 && !expected.blink) {
        // A steady full block is a blank on its colour, or in reverse video
        // where that colour cannot be a background; on the Linux console a
        // bright one is the block glyph in bold.
        if (profile.linux_console && expected.bold && profile.glyphs == GlyphSet::Utf8) {
            expected.glyph = U'█';
            expected.full_block = true;
            return expected;
        }
        expected.glyph = U' ';
        // Toggling, not setting, handles both monochrome cases: a light grey block on black
        // becomes a reversed blank, while a black block on light grey, already reversed, becomes a
        // normal one. With 8 colours a bright block keeps its foreground and bold, and the
        // reversal shows that foreground across the cell.
        if (profile.depth == ColourDepth::Monochrome || expected.bold) {
            expected.reverse = !expected.reverse;
        } else {
            expected.background = expected.foreground;
        }
        return expected;
    }
    expected.glyph = hidden ? U' ' : expected_glyph(cell.code, profile);
    expected.full_block =
        !hidden && cell.code == 219 && (profile.glyphs == GlyphSet::Utf8 || expected.glyph == U'0');
    return expected;
}

// Indices are printed beside the RGB values because a mismatch can lie in the index alone. Only
// the code point is in hexadecimal; the channels are cast to int so that they print as numbers.
std::string describe(const VtermScreen::CellView& got) {
    std::ostringstream out;
    out << "glyph U+" << std::hex << static_cast<std::uint32_t>(got.glyph) << std::dec << " ("
        << int(got.foreground.red) << "," << int(got.foreground.green) << ","
        << int(got.foreground.blue) << ") on (" << int(got.background.red) << ","
        << int(got.background.green) << "," << int(got.background.blue) << ") indices "
        << got.foreground_index << "," << got.background_index << (got.blink ? " blinking" : "")
        << (got.bold ? " bold" : "") << (got.reverse ? " reverse" : "");
    return out.str();
}

// Compares text only, not colours. Every row is checked, so rows outside the notice must be
// entirely blank.
std::string notice_mismatch(const VtermScreen& terminal, const TerminalProfile& profile) {
    const int rows = profile.size.rows;
    const int columns = profile.size.columns;
    const auto lines = small_terminal_notice(profile.size);
    const int shown = std::min<int>(rows, static_cast<int>(lines.size()));
    // Lines beyond the terminal's height are dropped, and an odd spare row goes below: 3 lines on
    // 10 rows start at row (10 - 3) / 2 = 3. Columns are centred the same way, after a line too
    // long is cut to the width.
    const int top = (rows - shown) / 2;
    for (int row = 0; row < rows; ++row) {
        std::string wanted(static_cast<std::size_t>(columns), ' ');
        if (row >= top && row < top + shown) {
            const std::string text = lines[static_cast<std::size_t>(row - top)].substr(
                0, static_cast<std::size_t>(columns));
            wanted.replace(static_cast<std::size_t>((columns - static_cast<int>(text.size())) / 2),
                           text.size(), text);
        }
        if (terminal.row_text(row) != wanted) {
            return "row " + std::to_string(row) + " shows \"" + terminal.row_text(row) + "\"";
        }
    }
    return {};
}

}  // namespace

char32_t line_drawing_glyph(char letter) {
    // One entry for each of the 31 characters from ` to ~, in ASCII order, so the offset from ` is
    // the index: q is 17 places on and gives ─. Adding or removing an entry would shift all those
    // after it.
    constexpr std::u32string_view drawn =
        U"◆▒\u2409\u240C\u240D\u240A°±\u2424\u240B┘┐┌└┼⎺⎻─⎼⎽├┤┴┬│⩽⩾π≠£·";
    if (letter >= '`' && letter <= '~') {
        return drawn[static_cast<std::size_t>(letter - '`')];
    }
    // The step through unsigned char keeps a byte above 0x7F from turning into a huge code point
    // where char is signed.
    return static_cast<char32_t>(static_cast<unsigned char>(letter));
}

std::string visible_mismatch(const VtermScreen& terminal, const TextScreen::Cells& cells,
                             int border, const TerminalProfile& profile) {
    const int rows = profile.size.rows;
    const int columns = profile.size.columns;
    // This has to come first: the loops below run over the profile's size, and reading a cell the
    // emulator lacks would throw.
    if (terminal.rows() != rows || terminal.columns() != columns) {
        return "libvterm has another size";
    }
    if (columns < screen_columns || rows < screen_rows - 1) {
        return notice_mismatch(terminal, profile);
    }
    // A terminal one row short of the full screen still shows it, without its last row. Spare rows
    // are split with the odd one below: three spare rows give top = 1, so one margin row above and
    // two below.
    const int shown_rows = rows >= screen_rows ? screen_rows : screen_rows - 1;
    const int top = (rows - shown_rows) / 2;
    const int left = (columns - screen_columns) / 2;
    ExpectedCell margin;
    margin.background = expected_colour(border_rgb(border), profile);
    // With 8 colours a bright border cannot be a background, so on this console the margin is
    // expected as bold full blocks in the foreground colour. Other profiles keep the blank margin,
    // judged by its background.
    if (profile.linux_console && profile.depth == ColourDepth::Colours8 &&
        profile.glyphs == GlyphSet::Utf8 && nearest_vga(border_rgb(border)) >= 8) {
        margin.glyph = U'█';
        margin.full_block = true;
        margin.bold = true;
        margin.foreground = margin.background;
    }
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const auto got = terminal.cell(row, column);
            const int screen_row = row - top;
            const int screen_column = column - left;
            const bool on_screen = screen_row >= 0 && screen_row < shown_rows &&
                                   screen_column >= 0 && screen_column < screen_columns;
            const Cell* cell =
                on_screen
                    ? &cells[static_cast<std::size_t>(screen_row * screen_columns + screen_column)]
                    : nullptr;
            const ExpectedCell expected = cell != nullptr ? expected_cell(*cell, profile) : margin;
            bool same =
                got.glyph == expected.glyph && got.width == 1 && got.reverse == expected.reverse;
            // A blank shows nothing but its background, so its foreground, blink and bold may be
            // anything. A reversed blank is excluded because its visible colour is the foreground;
            // it gets the full comparison in the last branch.
            if (expected.glyph == U' ' && !expected.reverse) {
                same = same && expected.background.seen_in(got.background_index, got.background);
            } else if (expected.full_block && !expected.reverse) {
                // The block covers the whole cell, so the background under it is not compared.
                same = same && expected.foreground.seen_in(got.foreground_index, got.foreground) &&
                       got.blink == expected.blink && got.bold == expected.bold;
            } else {
                same = same && expected.foreground.seen_in(got.foreground_index, got.foreground) &&
                       expected.background.seen_in(got.background_index, got.background) &&
                       got.blink == expected.blink && got.bold == expected.bold;
            }
            if (!same) {
                std::ostringstream where;
                where << "terminal cell " << row << "," << column << ": ";
                if (cell != nullptr) {
                    where << "code " << int(cell->code) << " attribute " << int(cell->attribute);
                } else {
                    where << "margin";
                }
                where << " shows " << describe(got);
                return where.str();
            }
        }
    }
    return {};
}

char32_t ascii_terminal_glyph(std::uint8_t code, const AlternateCharacters& alternates) {
    // Which codes go in the line-drawing set is the glyph table's choice, which
    // its own tests hold; here only what the terminal shows for it. The table
    // is made once for each terminal's set.
    thread_local std::optional<std::pair<AlternateCharacters, GlyphTable>> made;
    // The table is kept between calls because this runs for each ASCII cell compared. It is
    // rebuilt when the line-drawing set differs from that of the previous call, so a test that
    // switches terminals never reads a stale table.
    if (!made || made->first != alternates) {
        made.emplace(alternates, glyph_table(GlyphSet::Ascii, alternates));
    }
    const TerminalGlyph& glyph = made->second[code];
    return glyph.alternate ? line_drawing_glyph(glyph.bytes[0])
                           : static_cast<char32_t>(static_cast<unsigned char>(glyph.bytes[0]));
}

}  // namespace cpushow::testing
