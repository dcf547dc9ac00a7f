#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "console/text_screen.hpp"
#include "terminal/cursor_motion.hpp"
#include "terminal/pen.hpp"
#include "terminal/terminal_colours.hpp"

namespace cpushow {

struct TerminalSize {
    int rows = screen_rows;
    int columns = screen_columns;
    bool operator==(const TerminalSize&) const = default;
};

enum class GlyphSet { Utf8, Ascii };

// What the renderer needs to know of the real terminal.
struct TerminalProfile {
    TerminalSize size{};
    ColourDepth depth = ColourDepth::TrueColour;
    GlyphSet glyphs = GlyphSet::Utf8;
    bool operator==(const TerminalProfile&) const = default;
};

// Where the 80x25 screen sits in a terminal of a given size.
struct Placement {
    bool fits = true;        // false: too small, a notice is shown instead of the screen
    int top = 0;             // terminal row of screen row 1 (0-based)
    int left = 0;            // terminal column of screen column 1 (0-based)
    int rows = screen_rows;  // screen rows shown: 25, or rows 1-24 in a 24-row terminal
    bool operator==(const Placement&) const = default;
};

// 80x25 and larger: centred, with (rows - 25) / 2 rows above and
// (columns - 80) / 2 columns to the left. 24 rows and at least 80 columns:
// rows 1-24, centred across. Anything smaller does not fit.
Placement placement_for(TerminalSize size);

// The notice a terminal too small for the screen shows, one text a line.
std::vector<std::string> small_terminal_notice(TerminalSize size);

// Turns the wanted TextScreen into the bytes that make the real terminal show
// it, and keeps a model of what the terminal shows (its cells, cursor and pen)
// so that each frame writes only the difference.
//
// Each frame is one string wrapped in synchronised-update mode, or empty when
// the terminal already shows the wanted screen. Only changed cells are
// written, each code as its glyph (never a control byte), with the shortest
// cursor moves and only the SGR changes needed. The cells around the screen
// are blanks in the border colour.
//
// The terminal must have autowrap off (DECAWM reset, as terminal_modes::enter
// leaves it): the renderer writes the last column, the bottom-right cell
// included, and relies on that never wrapping or scrolling. After writing the
// last column it takes the cursor's position as unknown.
class Renderer {
public:
    // The frame for `wanted`, which is kept for later frames.
    std::string frame(const TextScreen& wanted, const TerminalProfile& terminal) {
        return frame(wanted.cells(), wanted.border(), terminal);
    }
    std::string frame(const TextScreen::Cells& cells, int border, const TerminalProfile& terminal);
    // The frame for the kept screen: what a resize or a resume asks for.
    std::string frame(const TerminalProfile& terminal);

    // Forgets what the terminal shows, so that the next frame clears it and
    // draws everything: after taking the terminal, a resume or a resize.
    // A change of profile does this by itself.
    void invalidate();

private:
    // A terminal cell as the renderer left it.
    struct ShownCell {
        std::uint8_t code = blank_code;
        Pen pen{};
        bool operator==(const ShownCell&) const = default;
    };

    void draw_notice(std::string& out);
    void draw_screen(std::string& out, const Placement& placement);
    void put(std::string& out, TerminalPosition at, const ShownCell& cell);
    void put_blanks(std::string& out, TerminalPosition at, int count, const Pen& pen);

    TextScreen::Cells kept_cells_{};
    int kept_border_ = 0;

    TerminalProfile profile_{};
    bool known_ = false;  // the terminal shows shown_ and margin_ for profile_
    std::array<ShownCell, screen_rows * screen_columns> shown_{};
    Pen margin_{};
    std::optional<TerminalPosition> cursor_;
    std::optional<Pen> pen_;
};

}  // namespace cpushow
