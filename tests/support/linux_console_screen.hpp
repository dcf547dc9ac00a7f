#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "console/text_screen.hpp"

namespace cpushow::testing {

// The Linux console's screen as the console's own rules draw it, to read the
// renderer's bytes back where libvterm's rules differ: SGR 90-97 are bold and
// 30-37, 100-107 are 40-47 (there is no bright background: the bit is the
// blink's), bold brightens the foreground after reverse video has swapped
// the colours, erases take the colours without reverse video or bold, UTF-8
// is a mode of its own (ESC % G, ESC % @), and in it only the G1 set
// selected by SO draws lines (ESC ) 0 and SO/SI), each byte then on its own.
//
// What the console would not draw by (a 256-colour or RGB SGR, a bright
// background, half-bright, REP, an escape it does not parse) is noted as a
// fault, so that a test can say none was sent.
class LinuxConsoleScreen {
public:
    // The pen a glyph was written with, as sent: ANSI colours 0-7.
    struct Pen {
        int foreground = 7;
        int background = 0;
        bool bold = false;
        bool blink = false;
        bool reverse = false;
        bool operator==(const Pen&) const = default;
    };
    struct Cell {
        char32_t glyph = U' ';
        Pen pen{};
        // What the console shows, as ANSI colours: foreground 0-15, background 0-7.
        int shown_foreground = 7;
        int shown_background = 0;
        bool shown_blink = false;
    };

    LinuxConsoleScreen(int rows, int columns, bool utf8 = true);

    void feed(std::string_view bytes);

    const Cell& cell(int row, int column) const;
    bool utf8() const { return utf8_; }
    int cursor_row() const { return row_; }
    int cursor_column() const { return column_; }
    const std::vector<std::string>& faults() const { return faults_; }

private:
    enum class State { Ground, Escape, Csi, Percent, Designate, Osc, Palette };

    void byte(unsigned char code);
    void print(char32_t glyph);
    void control_sequence(char final);
    void select_graphic_rendition();
    void erase(int row, int from, int to);
    void fault(std::string what);
    Cell shown(char32_t glyph, const Pen& pen) const;

    int rows_;
    int columns_;
    std::vector<Cell> cells_;
    bool utf8_;
    State state_ = State::Ground;
    std::string sequence_;  // the parameters (and private marker) of the CSI under way
    char designated_ = 0;   // '(' or ')': the set being designated
    int palette_left_ = 0;  // hex digits still to come of ESC ] P
    char32_t decoding_ = 0;
    int continuation_left_ = 0;
    int row_ = 0;
    int column_ = 0;
    Pen pen_{};
    bool g0_graphics_ = false;
    bool g1_graphics_ = true;  // the console's G1 is the line-drawing set until told otherwise
    bool shifted_out_ = false;
    std::vector<std::string> faults_;
};

// Where the console differs from what the VGA shows of `cells` with this
// border, the screen placed as the host places it on a terminal of
// rows x columns, or empty when every cell looks exactly as on the VGA
// (colours by VGA number, the console's palette the VGA's): a blank by its
// background, a full block by its foreground (a blank on that colour does as
// well), every other glyph by both; the cells around in the border's nearest
// VGA colour.
std::string vga_difference(const LinuxConsoleScreen& console, const TextScreen::Cells& cells,
                           int border, int rows, int columns);

}  // namespace cpushow::testing
