/*
 * Keeps the cells, cursor and colours of an 80x25 text screen and applies printed text, control
 * codes and window scrolls to them. Text flows from print through write_code, which acts on
 * control codes and hands other bytes to write_glyph. A glyph in column 80 only marks a wrap as
 * pending; the next glyph or line end resolves it, so a full row causes no early scroll. Line ends
 * scroll rows 1-24 and leave row 25 alone, while clear and the window scrolls can reach it.
 * Changes to cells raise the revision, by which a caller can tell that the picture is out of date.
 */
#include "console/text_screen.hpp"

#include <algorithm>
#include <optional>

namespace cpushow {

namespace {

constexpr bool on_screen(int row, int column) {
    return row >= 1 && row <= screen_rows && column >= 1 && column <= screen_columns;
}

// char may be signed, so the cast is what brings bytes from 0x80 up to 128-255.
constexpr std::uint8_t code_of(char byte) { return static_cast<std::uint8_t>(byte); }

}  // namespace

TextScreen TextScreen::taken_over(const Cells& cells, Cursor cursor, int border) {
    TextScreen screen;
    screen.cells_ = cells;
    screen.border_ = border & 0xFF;
    // Clamping comes before the row test, so a row beyond the screen, say 30, becomes 25 and takes
    // the scroll below as well.
    screen.cursor_ = {std::clamp(cursor.row, 1, screen_rows),
                      std::clamp(cursor.column, 1, screen_columns), false};
    if (screen.cursor_.row == screen_rows) {
        // The console never leaves the cursor on the last row: it starts on
        // row 24 with the scroll area moved up to make room.
        screen.scroll_up_rows_1_to_24();
        screen.cursor_.row = scroll_rows;
    }
    return screen;
}

void TextScreen::set_cursor(int row, int column) {
    if (!on_screen(row, column)) {
        return;
    }
    // Row 25 is accepted here. Placing the cursor also drops a pending wrap, so the next glyph
    // lands exactly at this position.
    cursor_ = {row, column, false};
}

void TextScreen::set_colours(int foreground, int background) {
    if (foreground < 0 || foreground > 31 || background < 0 || background > 15) {
        return;
    }
    colours_ = {foreground, background};
    // The attribute is worked out once here and used by later writes and blanks; cells already on
    // the screen keep theirs.
    attribute_ = attribute_of(colours_);
}

int TextScreen::print(std::string_view text) {
    if (text.empty()) {
        return 0;
    }
    // A pending wrap counts as column 81, so any text then starts a new row.
    const auto column = static_cast<std::size_t>(cursor_.wrap_pending ? 81 : cursor_.column);
    // Text that does not fit in the rest of the row starts on a new one: at column 78 three bytes
    // fit (77 + 3 = 80), four do not. Control codes count towards the size too. From column 1 no
    // line end comes first, and longer text wraps glyph by glyph.
    if (column > 1 && column - 1 + text.size() > screen_columns) {
        line_end();
    }
    int bells = 0;
    for (const char byte : text) {
        bells += write_code(code_of(byte));
    }
    return bells;
}

int TextScreen::print_line(std::string_view text) {
    const int bells = print(text);
    // After text that exactly fills the row, this line end takes the place of the pending wrap, so
    // no empty row appears between.
    line_end();
    return bells;
}

void TextScreen::clear() {
    // Blanks all 25 rows, whereas a printed form feed leaves row 25 as it is.
    cells_.fill(Cell{blank_code, attribute_});
    cursor_ = {};
    bump();
}

std::uint8_t TextScreen::cell_char(int row, int column) const {
    if (!on_screen(row, column)) {
        return blank_code;
    }
    const std::uint8_t code = at(row, column).code;
    return code == 0 ? blank_code : code;
}

Attribute TextScreen::cell_attribute(int row, int column) const {
    return on_screen(row, column) ? at(row, column).attribute : plain_attribute;
}

int TextScreen::cursor_row() const {
    if (!cursor_.wrap_pending) {
        return cursor_.row;
    }
    // Reports where the wrap will lead without carrying it out. From row 24 or 25 the answer is
    // 24, because the line end will scroll and continue there.
    return cursor_.row < scroll_rows ? cursor_.row + 1 : scroll_rows;
}

int TextScreen::cursor_column() const { return cursor_.wrap_pending ? 1 : cursor_.column; }

namespace {

// A scroll window in 0-based rows and columns, clipped to the screen, with a
// line count of 0 or at least its height made into its height.
struct ScrollWindow {
    int top, left, bottom, right, lines;
};

std::optional<ScrollWindow> clipped_window(int top, int left, int bottom, int right, int lines) {
    ScrollWindow window{std::max(top, 0), std::max(left, 0), std::min(bottom, screen_rows - 1),
                        std::min(right, screen_columns - 1), lines};
    if (window.top > window.bottom || window.left > window.right) {
        return std::nullopt;
    }
    // The height is that of the clipped window, so a line count is compared with the rows really
    // on the screen: rows 20-30 become 20-24, and 5 lines or more blank them. A negative count
    // blanks the window too.
    const int height = window.bottom - window.top + 1;
    if (window.lines <= 0 || window.lines >= height) {
        window.lines = height;
    }
    return window;
}

}  // namespace

void TextScreen::scroll_window_up(int top, int left, int bottom, int right, int lines,
                                  Attribute fill) {
    const auto window = clipped_window(top, left, bottom, right, lines);
    if (!window) {
        return;
    }
    // Going from the top down reads each source row before it is overwritten. With window rows 0-4
    // and 2 lines, rows 0-2 take rows 2-4, and rows 3-4 get the fill.
    for (int row = window->top; row <= window->bottom; ++row) {
        const int from = row + window->lines;
        for (int column = window->left; column <= window->right; ++column) {
            cell(row + 1, column + 1) =
                from <= window->bottom ? at(from + 1, column + 1) : Cell{blank_code, fill};
        }
    }
    bump();
}

void TextScreen::scroll_window_down(int top, int left, int bottom, int right, int lines,
                                    Attribute fill) {
    const auto window = clipped_window(top, left, bottom, right, lines);
    if (!window) {
        return;
    }
    // The order is reversed because the sources now lie above: with rows 0-4 and 2 lines, rows 4-2
    // take rows 2-0, then rows 1 and 0 are filled. Starting at the top would overwrite rows still
    // to be copied.
    for (int row = window->bottom; row >= window->top; --row) {
        const int from = row - window->lines;
        for (int column = window->left; column <= window->right; ++column) {
            cell(row + 1, column + 1) =
                from >= window->top ? at(from + 1, column + 1) : Cell{blank_code, fill};
        }
    }
    bump();
}

void TextScreen::write_glyph(std::uint8_t code) {
    // The wrap left by the previous glyph is resolved first, since line_end may scroll and changes
    // the cell that this glyph goes to.
    if (cursor_.wrap_pending) {
        line_end();
    }
    cell(cursor_.row, cursor_.column) = Cell{code, attribute_};
    if (cursor_.column == screen_columns) {
        cursor_.wrap_pending = true;  // nothing moves until another character follows
    } else {
        ++cursor_.column;
    }
    bump();
}

void TextScreen::line_end() {
    cursor_.column = 1;
    cursor_.wrap_pending = false;
    if (cursor_.row < scroll_rows) {
        ++cursor_.row;
    } else {
        // Row 25 is outside the scroll area: a line end there continues on row 24.
        scroll_up_rows_1_to_24();
        cursor_.row = scroll_rows;
    }
}

void TextScreen::scroll_up_rows_1_to_24() {
    // Moves rows 2-24 onto rows 1-23. The ranges overlap, but the destination starts before the
    // source, which a forward copy allows. Row 24 is then blanked in the current attribute.
    std::copy(cells_.begin() + screen_columns, cells_.begin() + scroll_rows * screen_columns,
              cells_.begin());
    std::fill(cells_.begin() + (scroll_rows - 1) * screen_columns,
              cells_.begin() + scroll_rows * screen_columns, Cell{blank_code, attribute_});
    bump();
}

int TextScreen::write_code(std::uint8_t code) {
    switch (static_cast<ControlCode>(code)) {
    case ControlCode::Bell:
        return 1;
    case ControlCode::Tab:
        // Writes blanks, at least one, up to the next column of 1, 9, 17 and so on: from column 9
        // it goes on to 17. The wrap test stops it at column 80; without it the blanks would run
        // on into the next row.
        do {
            write_glyph(blank_code);
        } while (!cursor_.wrap_pending && (cursor_.column - 1) % 8 != 0);
        break;
    case ControlCode::LineFeed:
    // Either code ends the line by itself, so a carriage return followed by a line feed moves down
    // two rows.
    case ControlCode::CarriageReturn:
        line_end();
        break;
    case ControlCode::Home:
        cursor_ = {};
        break;
    case ControlCode::FormFeed:
        std::fill(cells_.begin(), cells_.begin() + scroll_rows * screen_columns,
                  Cell{blank_code, attribute_});
        cursor_ = {};
        bump();
        break;
    case ControlCode::CursorRight:
        // From column 80, with or without a pending wrap, the cursor goes to column 1 of the next
        // row. On rows 24 and 25 it stays put, as this move never scrolls.
        if (cursor_.column < screen_columns && !cursor_.wrap_pending) {
            ++cursor_.column;
        } else if (cursor_.row < scroll_rows) {
            cursor_ = {cursor_.row + 1, 1, false};
        }
        break;
    case ControlCode::CursorLeft:
        if (cursor_.wrap_pending) {
            cursor_.wrap_pending = false;  // from column 81 back onto column 80
        } else if (cursor_.column > 1) {
            --cursor_.column;
        } else if (cursor_.row >= 2 && cursor_.row <= scroll_rows) {
            cursor_ = {cursor_.row - 1, screen_columns, false};
        }
        break;
    case ControlCode::CursorUp:
        // Row 25 is cut off from the other rows: up does not leave it, and down from row 24 does
        // not enter it. Both moves keep the column and a pending wrap.
        if (cursor_.row >= 2 && cursor_.row <= scroll_rows) {
            --cursor_.row;
        }
        break;
    case ControlCode::CursorDown:
        if (cursor_.row < scroll_rows) {
            ++cursor_.row;
        }
        break;
    default:
        write_glyph(code);
        break;
    }
    return 0;
}

}  // namespace cpushow
