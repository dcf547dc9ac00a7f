#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console/text_screen.hpp"
#include "terminal/common/terminal_facts.hpp"
#include "terminal/output/attribute_looks.hpp"
#include "terminal/output/cursor_motion.hpp"
#include "terminal/output/glyph_table.hpp"
#include "terminal/output/pen.hpp"
#include "terminal/output/small_notice.hpp"
#include "terminal/output/terminal_colours.hpp"

namespace cpushow {

// Turns the wanted TextScreen into the bytes that make the real terminal show
// it, and keeps a model of what the terminal shows (its cells, cursor and pen)
// so that each frame writes only the difference.
//
// Each frame is one string wrapped in synchronised-update mode, or empty when
// the terminal already shows the wanted screen. Only cells that look changed
// are written, each code as its glyph (never a control byte) but the full
// block, which is a blank on its colour (in reverse video where that colour
// cannot be a background; on the Linux console, where a bright one can only
// be a bold foreground, the block glyph in bold), with the shortest cursor
// moves and only the SGR changes that can be seen: a blank keeps the pen's
// foreground, a full block glyph its background. Where the terminal has them, runs of a glyph are
// repeated (REP: only where the terminal has shown it repeats, see
// TerminalCapabilities) and runs of blanks erased (ECH, EL; in a colour only
// where erases take the current background). The cells around the screen are
// blanks in the border colour (bright ones on the console as its bright
// blocks). A change of `repeat` alone changes no cell.
//
// The terminal must have autowrap off (DECAWM reset, as terminal_modes::enter
// leaves it): the renderer writes the last column, the bottom-right cell
// included, and relies on that never wrapping or scrolling. After writing the
// last column it takes the cursor's position as unknown.
class Renderer {
public:
    Renderer();

    // The frame for `wanted`, which is kept for later frames: from here on the
    // renderer takes the terminal to show it, so the bytes must reach it.
    [[nodiscard]] std::string frame(const TextScreen& wanted, const TerminalProfile& terminal) {
        return frame(wanted.cells(), wanted.border(), terminal);
    }
    [[nodiscard]] std::string frame(const TextScreen::Cells& cells, int border,
                                    const TerminalProfile& terminal);
    // The frame for the kept screen: what a resize or a resume asks for.
    [[nodiscard]] std::string frame(const TerminalProfile& terminal);

    // Forgets what the terminal shows, so that the next frame clears it and
    // draws everything: after taking the terminal, a resume or a resize.
    // A change of profile does this by itself.
    void invalidate();

private:
    // A terminal cell: its glyph (the canonical code) and the pen it was drawn with.
    struct ShownCell {
        std::uint8_t glyph = 32;
        Pen pen{};
    };

    void use_profile(const TerminalProfile& terminal);
    void make_block_cells();
    // A cell around the screen, in the border colour.
    ShownCell margin_cell() const;
    void wanted_row(int row, const Placement& placement, const ShownCell& margin);
    void notice_row(int row);
    void clear(std::string& out, const std::function<void(int)>& make_row);
    void draw_row(std::string& out, int row);
    // Draws the run of cells that starts at `first`, the cursor there; returns
    // the next column of the row that needs drawing.
    int draw_run(std::string& out, int row, int first);
    void set_alternate(std::string& out, bool alternate);
    bool looks_shown(const ShownCell& shown, const ShownCell& wanted) const;

    // Whether the terminal row showing `screen_row` (0-based; outside 0-24 a
    // margin row) was made from the same cells in the last frame. Only asked
    // while that frame is known shown and the border has not changed.
    bool row_as_drawn(int screen_row) const;

    TextScreen::Cells kept_cells_{};
    int kept_border_ = 0;
    // The rows of kept_cells_ that differ from those the last frame was made
    // from, and that frame's border; rows unchanged there are shown already,
    // which spares most of a frame's work in a show.
    std::array<bool, screen_rows> changed_rows_{};
    int drawn_border_ = 0;

    TerminalProfile profile_{};
    std::array<AttributeLook, 256> looks_{};
    std::array<ShownCell, 256> block_cells_{};  // how a full block shows, by attribute
    GlyphTable glyphs_{};
    bool tables_made_ = false;
    bool known_ = false;             // the terminal shows shown_ for profile_
    std::vector<ShownCell> shown_;   // every terminal cell, row by row
    std::vector<ShownCell> wanted_;  // the row being drawn
    std::vector<bool> dirty_;        // its cells that do not look as wanted
    std::optional<TerminalPosition> cursor_;
    std::optional<Pen> pen_;
    bool alternate_ = false;  // the line-drawing character set is selected
};

}  // namespace cpushow
