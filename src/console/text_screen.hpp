#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "console/attribute.hpp"

namespace cpushow {

inline constexpr int screen_rows = 25;
inline constexpr int screen_columns = 80;
inline constexpr int scroll_rows = 24;  // rows 1-24 scroll; row 25 never moves

// The character that blanks a cell.
inline constexpr std::uint8_t blank_code = 32;

// The codes that print acts on instead of showing their glyph.
enum class ControlCode : std::uint8_t {
    Bell = 7,
    Tab = 9,
    LineFeed = 10,
    Home = 11,
    FormFeed = 12,
    CarriageReturn = 13,
    CursorRight = 28,
    CursorLeft = 29,
    CursorUp = 30,
    CursorDown = 31,
};

constexpr bool is_control_code(std::uint8_t code) {
    switch (static_cast<ControlCode>(code)) {
    case ControlCode::Bell:
    case ControlCode::Tab:
    case ControlCode::LineFeed:
    case ControlCode::Home:
    case ControlCode::FormFeed:
    case ControlCode::CarriageReturn:
    case ControlCode::CursorRight:
    case ControlCode::CursorLeft:
    case ControlCode::CursorUp:
    case ControlCode::CursorDown:
        return true;
    }
    return false;
}

struct Cell {
    std::uint8_t code = blank_code;
    Attribute attribute = plain_attribute;
    bool operator==(const Cell&) const = default;
};

// Where the next character goes. While a wrap is pending the last character
// filled column 80 and the cursor still stands on that row.
struct Cursor {
    int row = 1;
    int column = 1;
    bool wrap_pending = false;
    bool operator==(const Cursor&) const = default;
};

// The 80x25 colour text screen: cells, cursor, current colours and border.
// This is the only code that writes the cells; everything above it goes
// through these operations. Rows and columns are 1-based.
class TextScreen {
public:
    using Cells = std::array<Cell, screen_rows * screen_columns>;

    TextScreen() = default;

    // Takes over a screen as found: a cursor on row 25 moves to row 24 and
    // rows 1-24 scroll up one row, blanks in 7 on 0; the colours become 7 on 0.
    static TextScreen taken_over(const Cells& cells, Cursor cursor, int border);

    // Console operations. Positions outside 1-25 / 1-80 and colours outside
    // fg 0-31 / bg 0-15 are ignored (the call changes nothing); reads outside
    // the screen give a blank in 7 on 0.
    void set_cursor(int row, int column);
    void set_colours(int foreground, int background);
    // Returns how many bells (code 7) the text rang.
    int print(std::string_view text);
    int print_line(std::string_view text);
    void clear();
    std::uint8_t cell_char(int row, int column) const;  // code 0 reads as a blank
    Attribute cell_attribute(int row, int column) const;
    int cursor_row() const;     // the row the next character goes to
    int cursor_column() const;  // the column the next character goes to

    // Window scrolls on 0-based rows and columns (the video service's terms):
    // lines 0 or at least the window's height blanks the whole window. The
    // corners are clipped to the screen; an empty window changes nothing.
    void scroll_window_up(int top, int left, int bottom, int right, int lines, Attribute fill);
    void scroll_window_down(int top, int left, int bottom, int right, int lines, Attribute fill);

    void set_border(int colour) {
        border_ = colour & 0xFF;
        bump();
    }
    int border() const { return border_; }

    ColourPair colours() const { return colours_; }
    Attribute attribute() const { return attribute_; }
    const Cursor& cursor() const { return cursor_; }
    const Cells& cells() const { return cells_; }
    const Cell& at(int row, int column) const { return cells_[index(row, column)]; }

    // Bumped by every change that can alter what the screen shows.
    std::uint64_t revision() const { return revision_; }

private:
    static constexpr std::size_t index(int row, int column) {
        return static_cast<std::size_t>((row - 1) * screen_columns + (column - 1));
    }
    Cell& cell(int row, int column) { return cells_[index(row, column)]; }
    void bump() { ++revision_; }

    void write_glyph(std::uint8_t code);
    void line_end();
    void scroll_up_rows_1_to_24();
    int write_code(std::uint8_t code);  // returns 1 for a bell

    Cells cells_{};
    Cursor cursor_{};
    ColourPair colours_{7, 0};
    Attribute attribute_ = plain_attribute;
    int border_ = 0;
    std::uint64_t revision_ = 0;
};

}  // namespace cpushow
