#pragma once

#include <string>
#include <string_view>

#include "terminal/output/terminal_colours.hpp"

struct VTerm;
struct VTermScreen;

namespace cpushow::testing {

// An independent terminal emulator (libvterm) to read output back as a user's
// terminal would show it. Rows and columns are 0-based.
class VtermScreen {
public:
    struct CellView {
        char32_t glyph = U' ';  // the cell's first code point; an empty cell reads as a space
        int width = 1;
        Rgb foreground{};
        Rgb background{};
        bool blink = false;
        bool bold = false;
        bool reverse = false;
        // The colours as sent: an index (0-255) or -1 for a direct RGB value or the default.
        // For indices 16-255 compare these, not the RGB values: libvterm 0.1.4 gives its
        // 6x6x6 cube levels of its own (0, 51, 102, ...) rather than xterm's.
        int foreground_index = -1;
        int background_index = -1;
        bool operator==(const CellView&) const = default;
    };

    VtermScreen(int rows, int columns);
    ~VtermScreen();
    VtermScreen(const VtermScreen&) = delete;
    VtermScreen& operator=(const VtermScreen&) = delete;

    void feed(std::string_view bytes);
    // From now on each byte is a character, as a terminal set to a single-byte
    // encoding decodes it (UTF-8 by default).
    void decode_single_bytes();
    void resize(int rows, int columns);
    // Gives palette entries 0-15 the VGA colours of the matching ANSI colours,
    // so that 16-colour output reads back as exact VGA RGB values.
    void use_vga_palette();
    // Gives palette entries 0-15 these colours, by ANSI colour number.
    void use_palette(const AnsiPalette& palette);

    CellView cell(int row, int column) const;
    // The glyphs of one row as UTF-8.
    std::string row_text(int row) const;
    int cursor_row() const;
    int cursor_column() const;
    int rows() const;
    int columns() const;
    bool alternate_screen() const { return alternate_screen_; }
    bool cursor_visible() const { return cursor_visible_; }
    int bells() const { return bells_; }

    // Callbacks from libvterm.
    void on_property(int property, bool value);
    void on_bell() { ++bells_; }

private:
    VTerm* vterm_;
    VTermScreen* screen_;
    std::string unfinished_;  // the start of a character whose end is still to come
    bool utf8_ = true;
    bool alternate_screen_ = false;
    bool cursor_visible_ = true;
    int bells_ = 0;
};

// The code point of UTF-8 text that holds one character; U+FFFD otherwise.
char32_t decode_single_utf8(std::string_view text);

}  // namespace cpushow::testing
