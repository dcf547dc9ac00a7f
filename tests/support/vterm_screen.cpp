/*
 * Wraps one libvterm instance so that tests can feed it output and read back cells, cursor and
 * modes. Bytes pass through feed, which holds back an incomplete UTF-8 character, into the
 * emulator; cell then translates libvterm's own cell into a CellView, and row_text builds on it.
 * Alternate screen, cursor visibility and bells come the other way, through callbacks that
 * libvterm makes while it handles input or a reset.
 */
#include "vterm_screen.hpp"

#include <vterm.h>

#include <algorithm>
#include <stdexcept>

#include "display/cp437.hpp"

namespace cpushow::testing {

namespace {

int settermprop(VTermProp property, VTermValue* value, void* user) {
    // The value is a union, so the boolean member may be read only for properties of boolean type;
    // others, such as the title, are accepted and ignored.
    if (vterm_get_prop_type(property) == VTERM_VALUETYPE_BOOL) {
        static_cast<VtermScreen*>(user)->on_property(property, value->boolean != 0);
    }
    return 1;
}

int bell(void* user) {
    static_cast<VtermScreen*>(user)->on_bell();
    return 1;
}

// Entries are positional and must follow the field order of libvterm's struct. libvterm keeps the
// pointer, not a copy, so the table has to outlive every VtermScreen.
const VTermScreenCallbacks callbacks = {
    nullptr,      // damage
    nullptr,      // moverect
    nullptr,      // movecursor
    settermprop,  // settermprop
    bell,         // bell
    nullptr,      // resize
    nullptr,      // sb_pushline
    nullptr,      // sb_popline
};

}  // namespace

VtermScreen::VtermScreen(int rows, int columns)
    : vterm_(vterm_new(rows, columns)), screen_(nullptr) {
    if (vterm_ == nullptr) {
        // The destructor does not run when a constructor throws, but here there is nothing to free
        // yet.
        throw std::runtime_error("vterm_new failed");
    }
    // The order matters: the encoding, callbacks and alternate screen are set before the reset,
    // which takes up the encoding and reports the initial properties through the callbacks.
    vterm_set_utf8(vterm_, 1);
    screen_ = vterm_obtain_screen(vterm_);
    vterm_screen_set_callbacks(screen_, &callbacks, this);
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);
}

// The screen belongs to the VTerm and is freed with it, so screen_ must not be freed separately.
VtermScreen::~VtermScreen() { vterm_free(vterm_); }

namespace {

// How many bytes at the end of `bytes` begin a UTF-8 character that has not
// all come yet.
std::size_t unfinished_utf8_tail(std::string_view bytes) {
    // A UTF-8 character has at most 4 bytes, so an unfinished one has at most 3.
    const std::size_t reach = std::min<std::size_t>(bytes.size(), 3);
    for (std::size_t back = 1; back <= reach; ++back) {
        const auto byte = static_cast<unsigned char>(bytes[bytes.size() - back]);
        if ((byte & 0xC0) == 0x80) {
            continue;  // a continuation byte: its lead is further back
        }
        // For a tail of E2 96, the search passes 96 and finds E2 at back = 2; it announces 3
        // bytes, so 2 are held. Once 88 arrives the lead is at back = 3, the character is whole
        // and nothing is held.
        const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        return length > back ? back : 0;
    }
    // No lead byte within reach: the text is empty, ends a whole 4-byte character or is malformed.
    // Nothing is held, so libvterm deals with bad input itself.
    return 0;
}

}  // namespace

// A read from the terminal can end inside a character. libvterm, handed the
// rest in a later write, shows the next character printed after a cursor
// move as U+FFFD; so a character is handed over only once it is whole, and
// where the program's output happens to be split never changes the screen.
void VtermScreen::feed(std::string_view bytes) {
    unfinished_.append(bytes);
    // In single-byte mode every byte is complete, so nothing is held, and bytes left over from
    // UTF-8 mode go out with the next feed.
    const std::size_t held = utf8_ ? unfinished_utf8_tail(unfinished_) : 0;
    vterm_input_write(vterm_, unfinished_.data(), unfinished_.size() - held);
    unfinished_.erase(0, unfinished_.size() - held);
    vterm_screen_flush_damage(screen_);
}

void VtermScreen::decode_single_bytes() {
    utf8_ = false;
    vterm_set_utf8(vterm_, 0);
    // It is a hard reset, which also clears the screen, so this belongs before any output that is
    // to be read back.
    vterm_screen_reset(screen_, 1);  // the state takes the encoding at a reset
}

void VtermScreen::resize(int rows, int columns) { vterm_set_size(vterm_, rows, columns); }

void VtermScreen::use_vga_palette() { use_palette(vga_ansi_palette); }

void VtermScreen::use_palette(const AnsiPalette& palette) {
    VTermState* state = vterm_obtain_state(vterm_);
    for (int ansi = 0; ansi < 16; ++ansi) {
        const Rgb rgb = palette[static_cast<std::size_t>(ansi)];
        VTermColor colour;
        vterm_color_rgb(&colour, rgb.red, rgb.green, rgb.blue);
        vterm_state_set_palette_color(state, ansi, &colour);
    }
}

void VtermScreen::on_property(int property, bool value) {
    if (property == VTERM_PROP_ALTSCREEN) {
        alternate_screen_ = value;
    } else if (property == VTERM_PROP_CURSORVISIBLE) {
        cursor_visible_ = value;
    }
}

VtermScreen::CellView VtermScreen::cell(int row, int column) const {
    VTermScreenCell cell{};
    // Zero means the position lies outside the current size.
    if (vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell) == 0) {
        throw std::out_of_range("no such cell");
    }
    CellView view;
    view.glyph = cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
    view.width = static_cast<unsigned char>(cell.width);  // 1 or 2, never negative
    view.blink = cell.attrs.blink != 0;
    view.bold = cell.attrs.bold != 0;
    view.reverse = cell.attrs.reverse != 0;
    // The colour is taken by value and its index read first, because the conversion overwrites the
    // colour with plain RGB and the index would be lost.
    auto read = [this](VTermColor colour, Rgb& rgb, int& index) {
        index = VTERM_COLOR_IS_INDEXED(&colour) ? colour.indexed.idx : -1;
        vterm_screen_convert_color_to_rgb(screen_, &colour);
        rgb = {colour.rgb.red, colour.rgb.green, colour.rgb.blue};
    };
    read(cell.fg, view.foreground, view.foreground_index);
    read(cell.bg, view.background, view.background_index);
    return view;
}

std::string VtermScreen::row_text(int row) const {
    std::string text;
    // Each cell adds its glyph, blanks included, so the text is not trimmed at the right; callers
    // compare against lines padded to the full width.
    for (int column = 0; column < columns(); ++column) {
        text += cp437::encode_utf8(cell(row, column).glyph).view();
    }
    return text;
}

int VtermScreen::cursor_row() const {
    VTermPos position;
    vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &position);
    return position.row;
}

int VtermScreen::cursor_column() const {
    VTermPos position;
    vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &position);
    return position.col;
}

// Asks libvterm each time, so the answer follows resize without a stored copy.
int VtermScreen::rows() const {
    int rows = 0;
    int columns = 0;
    vterm_get_size(vterm_, &rows, &columns);
    return rows;
}

int VtermScreen::columns() const {
    int rows = 0;
    int columns = 0;
    vterm_get_size(vterm_, &rows, &columns);
    return columns;
}

char32_t decode_single_utf8(std::string_view text) {
    constexpr char32_t invalid = U'\uFFFD';
    if (text.empty()) {
        return invalid;
    }
    const auto lead = static_cast<unsigned char>(text[0]);
    std::size_t size = 0;
    char32_t point = 0;
    if (lead < 0x80) {
        size = 1;
        point = lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        // Leads C0 and C1 could only start overlong forms and F5 upwards only values beyond
        // U+10FFFF, so both fall through to invalid, as do stray continuation bytes.
        size = 2;
        point = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        size = 3;
        point = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        size = 4;
        point = lead & 0x07;
    } else {
        return invalid;
    }
    // Catches both a cut-off character and extra text after the first one, and makes the reads in
    // the loop below stay within the text.
    if (text.size() != size) {
        return invalid;
    }
    for (std::size_t i = 1; i < size; ++i) {
        const auto next = static_cast<unsigned char>(text[i]);
        if ((next & 0xC0) != 0x80) {
            return invalid;
        }
        // Each continuation byte adds 6 bits: E2 96 88 goes from 2 to 0x96 to 0x2588, the full
        // block.
        point = (point << 6) | (next & 0x3F);
    }
    // Indexed by size, the smallest code point that needs that many bytes. E0 80 80 decodes to 0,
    // below 0x800, and is refused as overlong; surrogates are refused as well.
    constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (point < smallest[size] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
        return invalid;
    }
    return point;
}

}  // namespace cpushow::testing
