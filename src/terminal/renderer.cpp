/*
 * Builds the bytes of a terminal frame by comparing the wanted cells with a stored model of what
 * the terminal shows. A frame call drops the model when the profile changes, clears the display
 * when the model is unknown, then draws either the screen with its margins or the centred notice.
 * Both paths write through shared cursor and pen state, so each write continues from the one
 * before. The model is updated while the bytes are built, so a frame that is not written out in
 * full must be followed by invalidate().
 */
#include "terminal/renderer.hpp"

#include <algorithm>

#include "display/cp437.hpp"
#include "terminal/terminal_modes.hpp"

namespace cpushow {

namespace {

constexpr std::string_view clear_all = "\x1b[2J";  // ED 2: erase the whole display
constexpr int shortest_rows = 24;

}  // namespace

Placement placement_for(TerminalSize size) {
    if (size.columns < screen_columns || size.rows < shortest_rows) {
        return {false, 0, 0, 0};
    }
    // A 24-row terminal loses screen row 25. Odd spare space goes below and to the right: 100
    // columns by 30 rows gives top 2, with 3 rows below, and left 10.
    const int rows = size.rows >= screen_rows ? screen_rows : shortest_rows;
    return {true, (size.rows - rows) / 2, (size.columns - screen_columns) / 2, rows};
}

std::vector<std::string> small_terminal_notice(TerminalSize size) {
    return {"cpushow needs an 80x24 terminal",
            "this one is " + std::to_string(size.columns) + "x" + std::to_string(size.rows)};
}

void Renderer::invalidate() {
    known_ = false;
    cursor_.reset();
    pen_.reset();
}

std::string Renderer::frame(const TextScreen::Cells& cells, int border,
                            const TerminalProfile& terminal) {
    kept_cells_ = cells;
    kept_border_ = border;
    return frame(terminal);
}

std::string Renderer::frame(const TerminalProfile& terminal) {
    if (terminal != profile_) {
        invalidate();
        profile_ = terminal;
    }
    // This returns before known_ is set, so the first frame with a usable size still clears and
    // draws everything.
    if (profile_.size.rows <= 0 || profile_.size.columns <= 0) {
        return {};
    }
    const Placement placement = placement_for(profile_.size);
    if (known_ && !placement.fits) {
        return {};  // the notice depends on the size alone, and the size has not changed
    }

    std::string out;
    if (!known_) {
        // Whatever was on the terminal goes, in its default colours.
        out += terminal_modes::sgr_reset;
        // The colour reset has to come first, because many terminals erase with the current
        // background colour.
        out += clear_all;
        pen_ = Pen{};
    }
    if (placement.fits) {
        draw_screen(out, placement);
    } else {
        draw_notice(out);
    }
    known_ = true;

    if (out.empty()) {
        return out;
    }
    std::string framed;
    framed.reserve(out.size() + terminal_modes::synchronised_begin.size() +
                   terminal_modes::synchronised_end.size());
    framed += terminal_modes::synchronised_begin;
    framed += out;
    framed += terminal_modes::synchronised_end;
    return framed;
}

void Renderer::draw_notice(std::string& out) {
    const auto lines = small_terminal_notice(profile_.size);
    const int rows = profile_.size.rows;
    const int columns = profile_.size.columns;
    const int shown = std::min(rows, static_cast<int>(lines.size()));
    const int top = (rows - shown) / 2;
    for (int line = 0; line < shown; ++line) {
        const auto& text = lines[static_cast<std::size_t>(line)];
        const int length = std::min(columns, static_cast<int>(text.size()));
        const int left = (columns - length) / 2;
        for (int i = 0; i < length; ++i) {
            // The cuts above keep every position inside the terminal. With 60 columns and 10 rows,
            // the 31-character first line starts at row 4, column 14.
            put(out, {top + line, left + i},
                {static_cast<std::uint8_t>(text[static_cast<std::size_t>(i)]), Pen{}});
        }
    }
}

void Renderer::draw_screen(std::string& out, const Placement& placement) {
    std::array<TerminalColour, 16> colours{};
    for (std::size_t colour = 0; colour < colours.size(); ++colour) {
        colours[colour] = terminal_colour(vga_palette[colour], profile_.depth);
    }
    const TerminalColour border = terminal_colour(border_rgb(kept_border_), profile_.depth);
    const Pen margin{border, border, false};

    // This relies on frame() setting known_ only after the drawing is done.
    const bool full = !known_;
    const bool margin_dirty = full || margin != margin_;
    const int rows = profile_.size.rows;
    const int columns = profile_.size.columns;
    const int right = placement.left + screen_columns;
    const int bottom = placement.top + placement.rows;

    for (int row = 0; row < rows; ++row) {
        if (row < placement.top || row >= bottom) {
            if (margin_dirty) {
                put_blanks(out, {row, 0}, columns, margin);
            }
            continue;
        }
        if (margin_dirty) {
            put_blanks(out, {row, 0}, placement.left, margin);
        }
        const int screen_row = row - placement.top;
        for (int column = 0; column < screen_columns; ++column) {
            const auto index = static_cast<std::size_t>(screen_row * screen_columns + column);
            const Cell& cell = kept_cells_[index];
            // Cells are compared as the terminal shows them, not as attributes, so two attributes
            // that reduce to the same colours at this depth cause no write.
            const ShownCell wanted{
                cell.code,
                {colours[foreground_of(cell.attribute)], colours[background_of(cell.attribute)],
                 blinks(cell.attribute)}};
            if (full || shown_[index] != wanted) {
                put(out, {row, placement.left + column}, wanted);
                shown_[index] = wanted;
            }
        }
        if (margin_dirty) {
            put_blanks(out, {row, right}, columns - right, margin);
        }
    }
    margin_ = margin;
}

void Renderer::put(std::string& out, TerminalPosition at, const ShownCell& cell) {
    out += cursor_motion(cursor_, at);
    out += pen_change(pen_, cell.pen);
    pen_ = cell.pen;
    if (profile_.glyphs == GlyphSet::Utf8) {
        out += cp437::utf8_glyph(cell.code);
    } else {
        out += cp437::ascii_glyph(cell.code);
    }
    // With autowrap off the cursor stays in the last column, but terminals
    // disagree on the details, so its place is taken as unknown there.
    if (at.column + 1 < profile_.size.columns) {
        cursor_ = TerminalPosition{at.row, at.column + 1};
    } else {
        cursor_.reset();
    }
}

void Renderer::put_blanks(std::string& out, TerminalPosition at, int count, const Pen& pen) {
    // An 80-column terminal has side margins of zero width; returning here avoids a cursor move
    // with nothing to write after it.
    if (count <= 0) {
        return;
    }
    out += cursor_motion(cursor_, at);
    out += pen_change(pen_, pen);
    pen_ = pen;
    out.append(static_cast<std::size_t>(count), ' ');
    // A run of 10 blanks from column 0 leaves the cursor at column 10. A run that reaches the
    // right edge leaves its position unknown, as in put().
    if (at.column + count < profile_.size.columns) {
        cursor_ = TerminalPosition{at.row, at.column + count};
    } else {
        cursor_.reset();
    }
}

}  // namespace cpushow
