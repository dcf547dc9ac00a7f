// Any byte stream, read as a sequence of console operations on a TextScreen,
// with arguments well outside the accepted ranges and texts full of control
// codes. After every operation the screen must still be whole:
// - the cursor is on row 1-25, column 1-80, with a wrap pending only on column 80;
// - the reported cursor is on row 1-25, column 1-80;
// - row 25 changes only through an operation that writes it (printing that
//   starts on it, clear, a window scroll that reaches it), never through the
//   scroll of rows 1-24 that printing causes;
// - a change to the cells or the border bumps the revision.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/text_screen.hpp"

namespace {

using cpushow::Attribute;
using cpushow::Cell;
using cpushow::Cursor;
using cpushow::screen_columns;
using cpushow::screen_rows;
using cpushow::TextScreen;

// Rows count from 1 here, so the number of rows is also the number of the last one.
constexpr int last_row = screen_rows;

// Aborting is how a broken rule reaches the fuzzer, which treats it as a crash and keeps the
// input.
[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "console invariant broken: %s\n", what);
    std::abort();
}

void require(bool holds, const char* what) {
    if (!holds) {
        fail(what);
    }
}

// A value mostly from a small range around the accepted one, sometimes an extreme.
int argument(FuzzedDataProvider& input, int low, int high) {
    constexpr std::array<int, 10> extremes = {INT_MIN, INT_MIN + 1, INT_MAX, INT_MAX - 1, -1000000,
                                              1000000, -32768,      32767,   -65536,      65536};
    const auto choice = input.ConsumeIntegral<std::uint8_t>();
    if (choice < 240) {
        return input.ConsumeIntegralInRange(low, high);
    }
    return extremes[choice % extremes.size()];
}

// Mostly up to 120 bytes, a row and a half; for 32 of the 256 choices up to 6000, three times the
// 2000 cells of the screen, so that one print scrolls many times. The text is shorter if the input
// runs out.
std::string text(FuzzedDataProvider& input) {
    const auto choice = input.ConsumeIntegral<std::uint8_t>();
    const std::size_t length = choice < 224 ? input.ConsumeIntegralInRange<std::size_t>(0, 120)
                                            : input.ConsumeIntegralInRange<std::size_t>(0, 6000);
    return input.ConsumeBytesAsString(length);
}

using Row = std::array<Cell, screen_columns>;

// Copies the row, so that it can be compared after the screen has changed. Rows count from 1 and
// are not checked: row 25 starts at cell 24 * 80 = 1920.
Row row_of(const TextScreen& screen, int row) {
    Row cells;
    std::copy_n(screen.cells().begin() + (row - 1) * screen_columns, screen_columns, cells.begin());
    return cells;
}

// The codes that act instead of being written. The others below 32, such as 0, 8 and 27, count as
// characters that leave their code in a cell.
bool is_control(std::uint8_t code) {
    return code == 7 || (code >= 9 && code <= 13) || (code >= 28 && code <= 31);
}

// The columns of row 25 an operation may change, and what a changed cell may hold.
struct LastRowLicence {
    // Bit 0 is column 1. With no bit set, as at the start, row 25 must stay as it is.
    std::bitset<screen_columns> columns;
    bool any_content = true;  // false: only `codes`, in `attribute`
    std::bitset<256> codes;
    Attribute attribute = 0;
};

// Printing writes row 25 only when it starts there without a line end first:
// after a line end the cursor is on row 24 or above, and no control code takes
// it back down to row 25. Once on row 25, cursor-left can reach any column.
LastRowLicence print_licence(const TextScreen& screen, const std::string& text) {
    LastRowLicence licence;
    licence.any_content = false;
    licence.attribute = screen.attribute();
    const Cursor& cursor = screen.cursor();
    if (cursor.row != last_row || text.empty()) {
        return licence;
    }
    // A pending wrap counts as column 81, so that even one character no longer fits.
    const std::size_t column = cursor.wrap_pending ? 81 : static_cast<std::size_t>(cursor.column);
    // Text too long for the rest of the row gets a line end first, unless it starts in column 1.
    // From column 70, 11 characters fit (69 + 11 = 80), while 12 move off row 25 and leave it
    // without a licence.
    if (column > 1 && column - 1 + text.size() > screen_columns) {
        return licence;
    }
    // All columns, as the cursor can move within the row; what keeps the check sharp is the set of
    // codes gathered below.
    licence.columns.set();
    for (const char byte : text) {
        const auto code = static_cast<std::uint8_t>(byte);
        if (!is_control(code)) {
            licence.codes.set(code);
        } else if (code == 9) {
            licence.codes.set(32);  // a tab writes blanks
        }
    }
    return licence;
}

// A window scroll changes row 25 only in the window's columns, once clipped.
LastRowLicence window_licence(int top, int left, int bottom, int right) {
    LastRowLicence licence;
    top = std::max(top, 0);
    left = std::max(left, 0);
    bottom = std::min(bottom, screen_rows - 1);
    right = std::min(right, screen_columns - 1);
    if (top <= bottom && left <= right && bottom == screen_rows - 1) {
        for (int column = left; column <= right; ++column) {
            licence.columns.set(static_cast<std::size_t>(column));
        }
    }
    return licence;
}

// Only differences are judged: a cell overwritten with what it already held passes.
void check_last_row(const Row& before, const Row& after, const LastRowLicence& licence) {
    for (std::size_t column = 0; column < screen_columns; ++column) {
        if (before[column] == after[column]) {
            continue;
        }
        require(licence.columns.test(column), "row 25 changed where the operation does not write");
        if (!licence.any_content) {
            require(after[column].attribute == licence.attribute,
                    "a cell printed on row 25 lacks the current attribute");
            require(licence.codes.test(after[column].code),
                    "a cell printed on row 25 holds a code the text did not write");
        }
    }
}

void check_cursor(const TextScreen& screen) {
    const Cursor& cursor = screen.cursor();
    require(cursor.row >= 1 && cursor.row <= screen_rows, "cursor row outside 1-25");
    require(cursor.column >= 1 && cursor.column <= screen_columns, "cursor column outside 1-80");
    require(!cursor.wrap_pending || cursor.column == screen_columns,
            "a wrap is pending away from column 80");
    const int row = screen.cursor_row();
    const int column = screen.cursor_column();
    require(row >= 1 && row <= screen_rows, "reported row outside 1-25");
    require(column >= 1 && column <= screen_columns, "reported column outside 1-80");
    // The cursor is still on column 80, but is reported where the next character would go: from
    // row 10 as row 11, column 1. Rows 24 and 25 both report row 24, as a wrap does not lead into
    // row 25.
    if (cursor.wrap_pending) {
        require(column == 1, "a pending wrap reports a column other than 1");
        require(row == std::min(cursor.row + 1, screen_rows - 1),
                "a pending wrap reports a row other than the next one in rows 1-24");
    }
}

void check_colours(const TextScreen& screen) {
    const auto colours = screen.colours();
    require(colours.foreground >= 0 && colours.foreground <= 31, "foreground outside 0-31");
    require(colours.background >= 0 && colours.background <= 15, "background outside 0-15");
    // Foreground 16-31 sets bit 7, the background's low three bits go to bits 4-6 and the
    // foreground's low four to bits 0-3. Colours 20 on 9 give 0x80 + 0x10 + 0x04 = 0x94.
    const int expected = (colours.foreground >= 16 ? 0x80 : 0) | (colours.background & 7) << 4 |
                         (colours.foreground & 15);
    require(screen.attribute() == expected, "attribute does not match the colours");
}

// Both reads are made before the place is judged, so places off the screen are tried too; at() is
// called only for places on it.
void check_reads(const TextScreen& screen, int row, int column) {
    const bool inside = row >= 1 && row <= screen_rows && column >= 1 && column <= screen_columns;
    const std::uint8_t code = screen.cell_char(row, column);
    const Attribute attribute = screen.cell_attribute(row, column);
    if (!inside) {
        require(code == 32 && attribute == 0x07, "a read off the screen is not a plain blank");
        return;
    }
    const Cell& cell = screen.at(row, column);
    // A cell holding code 0 reads as a blank, 32, though the cell itself keeps the 0.
    require(code == (cell.code == 0 ? 32 : cell.code), "cell_char differs from the cell");
    require(attribute == cell.attribute, "cell_attribute differs from the cell");
}

// The values must run from 0 without gaps, as ConsumeEnum picks any number up to kMaxValue. Adding
// or moving one changes what saved inputs do.
enum class Operation : std::uint8_t {
    SetCursor,
    SetColours,
    Print,
    PrintLine,
    Clear,
    ReadCell,
    ScrollUp,
    ScrollDown,
    SetBorder,
    TakeOver,
    kMaxValue = TakeOver,  // for FuzzedDataProvider::ConsumeEnum
};

}  // namespace

// Starts from a new screen for each input, so a failure depends on that input alone. Each step
// copies the screen, runs one operation, checks its own result and then the rules that hold after
// all of them.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    TextScreen screen;
    // Bounds the time one long input can take; most steps use only a few bytes.
    constexpr int max_operations = 4000;

    for (int step = 0; step < max_operations && input.remaining_bytes() > 0; ++step) {
        const TextScreen before = screen;
        const Row last_before = row_of(screen, last_row);
        LastRowLicence licence;  // no columns: nothing may change on row 25

        const auto operation = input.ConsumeEnum<Operation>();
        switch (operation) {
        case Operation::SetCursor: {
            const int row = argument(input, -5, 90);
            const int column = argument(input, -5, 90);
            screen.set_cursor(row, column);
            const bool inside =
                row >= 1 && row <= screen_rows && column >= 1 && column <= screen_columns;
            // A valid place also ends a pending wrap; a refused one leaves the whole cursor as it
            // was, a pending wrap included.
            require(screen.cursor() == (inside ? Cursor{row, column, false} : before.cursor()),
                    "set_cursor did not move to a valid place or moved to an invalid one");
            break;
        }
        case Operation::SetColours: {
            const int foreground = argument(input, -3, 40);
            const int background = argument(input, -3, 40);
            screen.set_colours(foreground, background);
            const bool inside =
                foreground >= 0 && foreground <= 31 && background >= 0 && background <= 15;
            require(screen.colours() ==
                        (inside ? cpushow::ColourPair{foreground, background} : before.colours()),
                    "set_colours took an invalid pair or refused a valid one");
            break;
        }
        case Operation::Print:
        case Operation::PrintLine: {
            const bool line = operation == Operation::PrintLine;
            const std::string written = text(input);
            // Taken before the print, while the cursor still stands where the text will start.
            licence = print_licence(screen, written);
            const int bells = line ? screen.print_line(written) : screen.print(written);
            require(bells == std::count(written.begin(), written.end(), '\a'),
                    "print counted the bells wrongly");
            // Only print is held to this: print_line ends the line even when the text is empty.
            if (written.empty() && !line) {
                require(screen.cursor() == before.cursor() && screen.cells() == before.cells(),
                        "an empty print changed something");
            }
            break;
        }
        case Operation::Clear:
            screen.clear();
            licence.columns.set();
            for (const Cell& cell : screen.cells()) {
                require(cell == Cell{32, screen.attribute()},
                        "clear left a cell other than a blank in the current colours");
            }
            require(screen.cursor() == Cursor{}, "clear did not home the cursor");
            break;
        case Operation::ReadCell: {
            const int row = argument(input, -5, 90);
            check_reads(screen, row, argument(input, -5, 90));
            break;
        }
        case Operation::ScrollUp:
        case Operation::ScrollDown: {
            // Each value is read in a statement of its own, because C++ does not fix the order in
            // which a call's arguments are evaluated, and the same input must give the same call
            // with any compiler.
            const int top = argument(input, -5, 90);
            const int left = argument(input, -5, 90);
            const int bottom = argument(input, -5, 90);
            const int right = argument(input, -5, 90);
            const int lines = argument(input, -5, 90);
            const auto fill = input.ConsumeIntegral<Attribute>();
            licence = window_licence(top, left, bottom, right);
            if (operation == Operation::ScrollUp) {
                screen.scroll_window_up(top, left, bottom, right, lines, fill);
            } else {
                screen.scroll_window_down(top, left, bottom, right, lines, fill);
            }
            require(screen.cursor() == before.cursor(), "a window scroll moved the cursor");
            break;
        }
        case Operation::SetBorder:
            screen.set_border(argument(input, -300, 300));
            require(screen.border() >= 0 && screen.border() <= 255, "border outside 0-255");
            break;
        case Operation::TakeOver: {
            // Inside braces the order is fixed from left to right, so these reads can share one
            // statement.
            const Cursor found{argument(input, -5, 90), argument(input, -5, 90),
                               input.ConsumeBool()};
            screen = TextScreen::taken_over(before.cells(), found, argument(input, -300, 300));
            require(screen.colours() == cpushow::ColourPair{7, 0}, "taken over not in 7 on 0");
            // The found place is first brought onto the screen, then off row 25: row 90 becomes 25
            // and then 24, column -5 becomes 1. A pending wrap is not carried over.
            const int row = std::clamp(found.row, 1, screen_rows);
            const Cursor expected{row == last_row ? last_row - 1 : row,
                                  std::clamp(found.column, 1, screen_columns), false};
            require(screen.cursor() == expected, "taken over with the cursor elsewhere");
            break;
        }
        }

        check_cursor(screen);
        check_colours(screen);
        // After the operations that set no licence this demands an unchanged row 25, and that
        // includes taking over a screen.
        check_last_row(last_before, row_of(screen, last_row), licence);
        // A taken-over screen is a new one with a revision of its own.
        const bool changed = screen.cells() != before.cells() || screen.border() != before.border();
        // Checked in one direction only: the revision may also move when nothing visible changed.
        if (changed && operation != Operation::TakeOver) {
            require(screen.revision() != before.revision(), "a change left the revision alone");
        }
    }
    return 0;
}
