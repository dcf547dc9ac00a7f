/*
 * Replays a byte stream on a model of the Linux console and compares the result with what the VGA
 * would show. feed() passes each byte through a state machine whose state, pen, cursor and
 * character sets live in the object, so a sequence may be split between calls. Printable bytes
 * become glyphs drawn with the current pen, while finished CSI sequences move the cursor, erase or
 * change the pen. Unsupported input is collected as faults instead of stopping the replay. Once
 * the bytes are fed, vga_difference() reads the cells and describes the first one that looks
 * different.
 */
#include "support/linux_console_screen.hpp"

#include <algorithm>
#include <charconv>
#include <sstream>

#include "display/cp437.hpp"
#include "display/palette.hpp"
#include "terminal/common/terminal_facts.hpp"
#include "terminal/output/terminal_colours.hpp"

namespace cpushow::testing {

namespace {

constexpr unsigned char esc = 0x1B;

// The console's line-drawing set for the bytes 0x2B-0x7E it changes.
char32_t graphic(unsigned char code) {
    // One glyph for each code from 0x60 to 0x7E, 31 in all, so the order is the mapping: 'q'
    // (0x71) is index 17, '─', and 'x' (0x78) is index 24, '│'.
    constexpr std::u32string_view from_grave = U"◆▒␉␌␍␊°±␤␋┘┐┌└┼⎺⎻─⎼⎽├┤┴┬│≤≥π≠£·";
    switch (code) {
    case '+':
        return U'→';
    case ',':
        return U'←';
    case '-':
        return U'↑';
    case '.':
        return U'↓';
    case '0':
        return U'█';
    default:
        break;
    }
    if (code >= '`' && code <= '~') {
        return from_grave[code - '`'];
    }
    // Codes without a drawing glyph stand for themselves, so a space or a letter such as 'A' still
    // prints in this set.
    return code;
}

// Splits at ';' and gives 0 for a field that is empty or does not parse: "" gives {0}, ";5" gives
// {0, 5} and "5;" gives {5, 0}. The result is never empty, which control_sequence relies on when
// it takes front().
std::vector<int> parameters_of(std::string_view text) {
    std::vector<int> values;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(';', start), text.size());
        int value = 0;
        std::from_chars(text.data() + start, text.data() + end, value);
        values.push_back(value);
        start = end + 1;
    }
    return values;
}

// Gives the code point in hex, so that a blank can be read in a message: a space is "U+20", '─' is
// "U+2500".
std::string glyph_text(char32_t glyph) {
    std::ostringstream out;
    out << "U+" << std::hex << static_cast<std::uint32_t>(glyph);
    return out.str();
}

}  // namespace

// shown() runs here before all members are set, which works because it reads nothing but its
// arguments. Keep it that way, or the first cells would depend on the order of the members.
LinuxConsoleScreen::LinuxConsoleScreen(int rows, int columns, bool utf8)
    : rows_(rows),
      columns_(columns),
      cells_(static_cast<std::size_t>(rows * columns), shown(U' ', Pen{})),
      utf8_(utf8) {}

// Cells lie row after row, and at() checks the combined index, not row and column separately.
const LinuxConsoleScreen::Cell& LinuxConsoleScreen::cell(int row, int column) const {
    return cells_.at(static_cast<std::size_t>(row * columns_ + column));
}

void LinuxConsoleScreen::feed(std::string_view bytes) {
    for (const char c : bytes) {
        byte(static_cast<unsigned char>(c));
    }
}

// Keeps each message once, in order of first appearance, so a sequence repeated for every row does
// not flood the list.
void LinuxConsoleScreen::fault(std::string what) {
    if (std::find(faults_.begin(), faults_.end(), what) == faults_.end()) {
        faults_.push_back(std::move(what));
    }
}

LinuxConsoleScreen::Cell LinuxConsoleScreen::shown(char32_t glyph, const Pen& pen) const {
    // The attribute byte as the console builds it: reverse swaps the colours'
    // low three bits, then blink and bold flip the high bits of each.
    int attribute = pen.foreground | pen.background << 4;
    if (pen.reverse) {
        // Pen 7 on 0 is 0x07, which reverse turns into 0x70. Bold then flips bit 3 for 0x78,
        // colour 8 on 7. Flipping before the swap would give another result, since the mask 0x88
        // holds the high bits in place.
        attribute = (attribute & 0x88) | (((attribute >> 4) | (attribute << 4)) & 0x77);
    }
    if (pen.blink) {
        attribute ^= 0x80;
    }
    if (pen.bold) {
        attribute ^= 0x08;
    }
    // Bit 7 is the blink, which leaves three bits for the background: it never goes above 7.
    return {glyph, pen, attribute & 0x0F, (attribute >> 4) & 0x07, (attribute & 0x80) != 0};
}

void LinuxConsoleScreen::print(char32_t glyph) {
    if (row_ < rows_ && column_ < columns_) {
        cells_[static_cast<std::size_t>(row_ * columns_ + column_)] = shown(glyph, pen_);
    }
    // Autowrap is off for the show: the last column is written over.
    column_ = std::min(column_ + 1, columns_ - 1);
}

// Blanks the columns from `from` up to but not including `to`, cut to the row's width. The row is
// not checked; callers pass the cursor's row or one counted below rows_.
void LinuxConsoleScreen::erase(int row, int from, int to) {
    // Erased cells take the colours and the blink, not reverse video or bold.
    Pen erased = pen_;
    erased.reverse = false;
    erased.bold = false;
    for (int column = std::max(from, 0); column < std::min(to, columns_); ++column) {
        cells_[static_cast<std::size_t>(row * columns_ + column)] = shown(U' ', erased);
    }
}

void LinuxConsoleScreen::byte(unsigned char code) {
    switch (state_) {
    case State::Ground:
        break;
    case State::Escape:
        // Back to Ground first, so that the cases which set no other state end the sequence here.
        state_ = State::Ground;
        switch (code) {
        case '[':
            state_ = State::Csi;
            sequence_.clear();
            return;
        case '%':
            state_ = State::Percent;
            return;
        case '(':
        case ')':
            state_ = State::Designate;
            designated_ = static_cast<char>(code);
            return;
        case ']':
            state_ = State::Osc;
            return;
        case '7':
        case '8':
            return;
        default:
            fault(std::string("ESC ") + static_cast<char>(code));
            return;
        }
    case State::Percent:
        state_ = State::Ground;
        if (code == 'G') {
            utf8_ = true;
        } else if (code == '@') {
            utf8_ = false;
        } else {
            fault(std::string("ESC % ") + static_cast<char>(code));
        }
        return;
    case State::Designate: {
        state_ = State::Ground;
        const bool graphics = code == '0';
        // An unknown set is noted but still takes effect as one without graphics; only '0' turns
        // line drawing on.
        if (code != '0' && code != 'B' && code != 'U' && code != 'K') {
            fault(std::string("ESC ") + designated_ + static_cast<char>(code));
        }
        (designated_ == '(' ? g0_graphics_ : g1_graphics_) = graphics;
        // The flag is stored all the same and counts once ESC % @ has left UTF-8 mode.
        if (designated_ == '(' && graphics && utf8_) {
            fault("ESC ( 0 in UTF-8 mode, which the console ignores there");
        }
        return;
    }
    case State::Osc:
        // ESC ] P nrrggbb sets a palette entry, ESC ] R resets them all.
        state_ = code == 'P' ? State::Palette : State::Ground;
        palette_left_ = 7;
        if (code != 'P' && code != 'R') {
            fault(std::string("ESC ] ") + static_cast<char>(code));
        }
        return;
    case State::Palette:
        // The digits are counted and dropped, not drawn: the cells hold colour numbers, which a
        // new palette does not change.
        if (--palette_left_ == 0) {
            state_ = State::Ground;
        }
        return;
    case State::Csi:
        // Any other byte ends the sequence and is taken as its final, so an unexpected one turns
        // up as a fault in control_sequence.
        if ((code >= '0' && code <= '9') || code == ';' || code == '?' || code == '>' ||
            code == '=') {
            sequence_ += static_cast<char>(code);
        } else {
            // sequence_ is left as it is, because control_sequence and select_graphic_rendition
            // read the parameters from it.
            state_ = State::Ground;
            control_sequence(static_cast<char>(code));
        }
        return;
    }
    // Ground.
    if (continuation_left_ > 0 && utf8_ && !shifted_out_) {
        // Each continuation byte adds six bits. E2 94 80 starts as 0x02, becomes 0x94 and then
        // 0x2500, and '─' is printed when none are left.
        if ((code & 0xC0) == 0x80) {
            decoding_ = decoding_ << 6 | (code & 0x3F);
            if (--continuation_left_ == 0) {
                print(decoding_);
            }
            return;
        }
        // The character was cut short: it shows as one replacement glyph, and the present byte
        // then goes on to be handled in its own right.
        continuation_left_ = 0;
        print(U'\uFFFD');
    }
    switch (code) {
    case esc:
        state_ = State::Escape;
        return;
    case '\r':
        column_ = 0;
        return;
    case '\n':
        // A line feed keeps the column, and on the last row the cursor stays there without
        // scrolling.
        row_ = std::min(row_ + 1, rows_ - 1);
        return;
    case '\b':
        column_ = std::max(column_ - 1, 0);
        return;
    case 0x07:
        return;
    case 0x0E:
        shifted_out_ = true;
        return;
    case 0x0F:
        shifted_out_ = false;
        return;
    default:
        break;
    }
    if (code < 0x20 || code == 0x7F) {
        fault("control byte " + std::to_string(code));
        return;
    }
    // The one-byte CSI counts only outside UTF-8 mode; within it 0x9B is a continuation byte.
    if (code == 0x9B && !utf8_) {
        state_ = State::Csi;
        sequence_.clear();
        return;
    }
    // SO makes the console take each byte through the G1 set, UTF-8 mode or not.
    if (utf8_ && !shifted_out_) {
        // The lead byte gives the top bits and the number of bytes to follow. A continuation byte
        // without a lead, or 0xF8 and above, becomes a replacement glyph at once.
        if (code < 0x80) {
            print(code);
        } else if ((code & 0xE0) == 0xC0) {
            decoding_ = code & 0x1F;
            continuation_left_ = 1;
        } else if ((code & 0xF0) == 0xE0) {
            decoding_ = code & 0x0F;
            continuation_left_ = 2;
        } else if ((code & 0xF8) == 0xF0) {
            decoding_ = code & 0x07;
            continuation_left_ = 3;
        } else {
            print(U'\uFFFD');
        }
        return;
    }
    const bool graphics = shifted_out_ ? g1_graphics_ : g0_graphics_;
    // Bytes from 0x80 up are not in the line-drawing set and are taken as the code point of the
    // same number, 0xE9 as U+00E9.
    print(graphics && code < 0x80 ? graphic(code) : static_cast<char32_t>(code));
}

void LinuxConsoleScreen::control_sequence(char final) {
    const bool private_marker =
        !sequence_.empty() && (sequence_[0] == '?' || sequence_[0] == '>' || sequence_[0] == '=');
    if (private_marker) {
        return;  // modes and questions: nothing drawn
    }
    const std::vector<int> values = parameters_of(sequence_);
    const int first = values.front();
    // For moves and counts a missing or zero parameter means 1. K and J use `first` instead, since
    // 0 has a meaning of its own there.
    const int count = std::max(first, 1);
    switch (final) {
    case 'H':
    case 'f':
        // Positions are sent from 1 and kept from 0: "5;10" goes to row 4, column 9, and no
        // parameters go to the top left. Values too large stop at the edge.
        row_ = std::clamp(count - 1, 0, rows_ - 1);
        column_ = std::clamp((values.size() > 1 ? std::max(values[1], 1) : 1) - 1, 0, columns_ - 1);
        return;
    case 'A':
        row_ = std::max(row_ - count, 0);
        return;
    case 'B':
        row_ = std::min(row_ + count, rows_ - 1);
        return;
    case 'C':
        column_ = std::min(column_ + count, columns_ - 1);
        return;
    case 'D':
        column_ = std::max(column_ - count, 0);
        return;
    case 'G':
        column_ = std::clamp(count - 1, 0, columns_ - 1);
        return;
    case 'd':
        row_ = std::clamp(count - 1, 0, rows_ - 1);
        return;
    case 'X':
        // The cursor does not move, and a count past the end of the row is cut by erase().
        erase(row_, column_, column_ + count);
        return;
    case 'K':
        if (first == 0) {
            erase(row_, column_, columns_);
        } else if (first == 1) {
            // The cursor's own cell is erased too, hence the + 1.
            erase(row_, 0, column_ + 1);
        } else {
            erase(row_, 0, columns_);
        }
        return;
    case 'J':
        // Clears every row and leaves the cursor where it is. Other forms are noted and erase
        // nothing.
        if (first == 2) {
            for (int row = 0; row < rows_; ++row) {
                erase(row, 0, columns_);
            }
        } else {
            fault("ED " + std::to_string(first));
        }
        return;
    case 'm':
        select_graphic_rendition();
        return;
    case 'n':
    case 'c':
        return;  // questions
    default:
        fault(std::string("CSI ") + sequence_ + final);
        return;
    }
}

void LinuxConsoleScreen::select_graphic_rendition() {
    const std::vector<int> values = parameters_of(sequence_);
    // Applied from left to right, so "0;1" ends bold and "1;0" ends plain. A bare CSI m arrives as
    // a single 0 and resets the pen.
    for (const int value : values) {
        if (value == 0) {
            pen_ = Pen{};
        } else if (value == 1) {
            pen_.bold = true;
        } else if (value == 5) {
            pen_.blink = true;
        } else if (value == 7) {
            pen_.reverse = true;
        } else if (value == 10) {
            // the primary font: the console's way of leaving the line-drawing set
        } else if (value == 21 || value == 22) {
            pen_.bold = false;
        } else if (value == 25) {
            pen_.blink = false;
        } else if (value == 27) {
            pen_.reverse = false;
        } else if (value >= 30 && value <= 37) {
            pen_.foreground = value - 30;
        } else if (value == 39) {
            pen_.foreground = 7;
        } else if (value >= 40 && value <= 47) {
            pen_.background = value - 40;
        } else if (value == 49) {
            pen_.background = 0;
        } else if (value >= 90 && value <= 97) {
            // Bold and the dark colour: bold stays until SGR 22 or 0.
            pen_.bold = true;
            pen_.foreground = value - 90;
            fault("SGR " + std::to_string(value) + ", which is bold there");
        } else if (value >= 100 && value <= 107) {
            pen_.background = value - 100;
            fault("SGR " + std::to_string(value) + ", a bright background the console has not");
        } else {
            // 38 and 48 (256 colours, RGB) come out as the nearest of eight at best.
            fault("SGR " + sequence_);
            // The rest must be skipped: in "38;5;1" the 5 and the 1 would otherwise be read as
            // blink and bold. Values before this one have already been applied.
            return;
        }
    }
}

// Checks row by row and stops at the first cell that differs. The console must have `columns`
// columns and at least `rows` rows, and `cells` must hold screen_columns cells for each placed
// row.
std::string vga_difference(const LinuxConsoleScreen& console, const TextScreen::Cells& cells,
                           int border, int rows, int columns) {
    const Placement placement = placement_for({rows, columns});
    if (!placement.fits) {
        return "the screen does not fit";
    }
    const int margin = nearest_vga(border_rgb(border));
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const LinuxConsoleScreen::Cell& got = console.cell(row, column);
            // Console positions become screen positions by taking off the placement's offset. A
            // negative result, or one past the screen's size, means the cell belongs to the
            // margin.
            const int screen_row = row - placement.top;
            const int screen_column = column - placement.left;
            const bool on_screen = screen_row >= 0 && screen_row < placement.rows &&
                                   screen_column >= 0 && screen_column < screen_columns;
            char32_t glyph = U' ';
            int foreground = margin;
            int background = margin;
            if (on_screen) {
                const Cell& cell =
                    cells[static_cast<std::size_t>(screen_row * screen_columns + screen_column)];
                foreground = foreground_of(cell.attribute);
                background = background_of(cell.attribute);
                // A glyph in the colour of its background cannot be seen, so it counts as a blank
                // and the console may draw it as one.
                glyph = foreground == background ? U' ' : cp437::unicode[cell.code];
            }
            // Both sides are compared by VGA number, as the two schemes order the colours
            // differently: red is 1 in ANSI and 4 on the VGA.
            const int shown_foreground = vga_of_ansi(got.shown_foreground);
            const int shown_background = vga_of_ansi(got.shown_background);
            // Blank cells, and full blocks, are one colour: a blank on it or
            // a full block in it.
            const bool one_colour = glyph == U' ' || glyph == U'█';
            const int colour = glyph == U' ' ? background : foreground;
            bool same = false;
            if (one_colour) {
                // Either way of filling the cell will do. Console backgrounds end at ANSI 7, so a
                // bright blank or margin needs a full block in that foreground.
                same = (got.glyph == U' ' && shown_background == colour) ||
                       (got.glyph == U'█' && shown_foreground == colour);
            } else {
                same = got.glyph == glyph && shown_foreground == foreground &&
                       shown_background == background;
            }
            if (!same) {
                std::ostringstream where;
                where << "console cell " << row << "," << column << " shows "
                      << glyph_text(got.glyph) << " in VGA colour " << shown_foreground << " on "
                      << shown_background << " where the VGA shows " << glyph_text(glyph) << " in "
                      << foreground << " on " << background;
                return where.str();
            }
        }
    }
    return {};
}

}  // namespace cpushow::testing
