#include "terminal/output/renderer.hpp"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "terminal/common/terminal_modes.hpp"
#include "terminal/output/run_writing.hpp"

namespace cpushow {

namespace {

constexpr std::string_view clear_all = "\x1b[2J";         // ED 2: erase the whole display
constexpr std::string_view erase_to_line_end = "\x1b[K";  // EL
constexpr std::uint8_t space = 32;
constexpr std::uint8_t full_block = 219;

}  // namespace

// The tables are made for the first frame's profile, not for a default one first.
Renderer::Renderer() = default;

void Renderer::invalidate() {
    known_ = false;
    cursor_.reset();
    pen_.reset();
}

void Renderer::use_profile(const TerminalProfile& terminal) {
    const bool colours_change = terminal.depth != profile_.depth;
    const bool glyphs_change = terminal.glyphs != profile_.glyphs ||
                               terminal.capabilities.alternates != profile_.capabilities.alternates;
    profile_ = terminal;
    if (colours_change || !tables_made_) {
        looks_ = attribute_looks(profile_.depth);
    }
    if (glyphs_change || !tables_made_) {
        glyphs_ = glyph_table(profile_.glyphs, profile_.capabilities.alternates);
    }
    if (colours_change || glyphs_change || !tables_made_) {
        make_block_cells();
    }
    tables_made_ = true;
}

void Renderer::make_block_cells() {
    // A full block is a cell of its colour: a blank on that colour shows it
    // in every font and locale, where a block glyph may leave seams or
    // become '#'. Where the colour cannot be a background (a bright one
    // shown by bold, or monochrome) the blank is in reverse video, which
    // most terminals brighten before the swap. The Linux console brightens
    // after it, so there a bright block is the block glyph in bold, which
    // fills its cell. Only a blinking block stays a glyph elsewhere, since a
    // blank cannot blink.
    const std::uint8_t blank = glyphs_[space].canonical;
    const bool bold_block_glyph =
        profile_.linux_console && glyphs_[full_block].coverage == Coverage::Full;
    for (std::size_t attribute = 0; attribute < block_cells_.size(); ++attribute) {
        const AttributeLook& look = looks_[attribute];
        ShownCell& cell = block_cells_[attribute];
        cell = {look.hidden ? blank : glyphs_[full_block].canonical, look.pen};
        if (look.hidden || look.pen.blink || (look.pen.bold && bold_block_glyph)) {
            continue;
        }
        cell.glyph = blank;
        if (profile_.depth == ColourDepth::Monochrome || look.pen.bold) {
            cell.pen.reverse = !cell.pen.reverse;
        } else {
            cell.pen.background = cell.pen.foreground;
        }
    }
}

Renderer::ShownCell Renderer::margin_cell() const {
    const Pen pen = border_pen(kept_border_, profile_.depth);
    // The console's bright border colours are bold foregrounds, as its bright blocks.
    if (profile_.linux_console && profile_.depth == ColourDepth::Colours8 &&
        glyphs_[full_block].coverage == Coverage::Full &&
        nearest_vga(border_rgb(kept_border_)) >= 8) {
        Pen bright = pen;
        bright.bold = true;
        return {glyphs_[full_block].canonical, bright};
    }
    return {glyphs_[space].canonical, pen};
}

std::string Renderer::frame(const TextScreen::Cells& cells, int border,
                            const TerminalProfile& terminal) {
    // Only the rows that changed are taken in: after a wait the memory a
    // frame touches is what it costs, more than the instructions.
    static_assert(std::has_unique_object_representations_v<Cell>);
    constexpr std::size_t row_bytes = sizeof(Cell) * screen_columns;
    for (std::size_t row = 0; row < changed_rows_.size(); ++row) {
        Cell* kept = &kept_cells_[row * screen_columns];
        const Cell* wanted = &cells[row * screen_columns];
        if (std::memcmp(kept, wanted, row_bytes) != 0) {
            std::memcpy(kept, wanted, row_bytes);
            changed_rows_[row] = true;
        }
    }
    kept_border_ = border;
    return frame(terminal);
}

std::string Renderer::frame(const TerminalProfile& terminal) {
    // Whether runs may be repeated changes only how later cells are written,
    // not what the terminal shows.
    TerminalProfile same_repeat = terminal;
    same_repeat.capabilities.repeat = profile_.capabilities.repeat;
    if (same_repeat != profile_ || !tables_made_) {
        invalidate();
        use_profile(terminal);
    }
    profile_.capabilities.repeat = terminal.capabilities.repeat;
    const int rows = profile_.size.rows;
    const int columns = profile_.size.columns;
    if (rows <= 0 || columns <= 0) {
        return {};
    }
    const Placement placement = placement_for(profile_.size);
    if (known_ && !placement.fits) {
        return {};  // the notice depends on the size alone, and the size has not changed
    }

    const ShownCell margin = margin_cell();
    const auto make_row = [&](int row) {
        if (placement.fits) {
            wanted_row(row, placement, margin);
        } else {
            notice_row(row);
        }
    };

    // Each frame leaves every cell looking as wanted, and only a change of
    // profile or an invalidation (both clear known_) changes the placement,
    // so a row made from the same cells in the same border needs no drawing.
    const bool skip_unchanged = known_ && placement.fits && kept_border_ == drawn_border_;
    // The frame is made in the string it goes out in, begun as an update.
    std::string out(terminal_modes::synchronised_begin);
    if (!known_) {
        shown_.assign(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns), {});
        clear(out, make_row);
    }
    for (int row = 0; row < rows; ++row) {
        if (skip_unchanged && row_as_drawn(row - placement.top)) {
            continue;
        }
        make_row(row);
        draw_row(out, row);
    }
    set_alternate(out, false);
    known_ = true;
    changed_rows_.fill(false);
    drawn_border_ = kept_border_;

    if (out.size() == terminal_modes::synchronised_begin.size()) {
        return {};  // nothing to show
    }
    out += terminal_modes::synchronised_end;
    return out;
}

bool Renderer::row_as_drawn(int screen_row) const {
    // Outside rows 0-24: margin only, in the unchanged border.
    return screen_row < 0 || screen_row >= screen_rows ||
           !changed_rows_[static_cast<std::size_t>(screen_row)];
}

void Renderer::wanted_row(int row, const Placement& placement, const ShownCell& margin) {
    const auto columns = static_cast<std::size_t>(profile_.size.columns);
    const std::uint8_t blank = glyphs_[space].canonical;
    wanted_.assign(columns, margin);
    const int screen_row = row - placement.top;
    if (screen_row < 0 || screen_row >= placement.rows) {
        return;
    }
    const auto first = static_cast<std::size_t>(screen_row * screen_columns);
    for (std::size_t column = 0; column < static_cast<std::size_t>(screen_columns); ++column) {
        const Cell& cell = kept_cells_[first + column];
        const AttributeLook& look = looks_[cell.attribute];
        wanted_[static_cast<std::size_t>(placement.left) + column] =
            cell.code == full_block
                ? block_cells_[cell.attribute]
                : ShownCell{look.hidden ? blank : glyphs_[cell.code].canonical, look.pen};
    }
}

void Renderer::notice_row(int row) {
    const int rows = profile_.size.rows;
    const int columns = profile_.size.columns;
    wanted_.assign(static_cast<std::size_t>(columns), {glyphs_[space].canonical, Pen{}});
    const auto lines = small_terminal_notice(profile_.size);
    const int shown = std::min(rows, static_cast<int>(lines.size()));
    const int line = row - (rows - shown) / 2;
    if (line < 0 || line >= shown) {
        return;
    }
    const auto& text = lines[static_cast<std::size_t>(line)];
    const int length = std::min(columns, static_cast<int>(text.size()));
    const int left = (columns - length) / 2;
    for (int i = 0; i < length; ++i) {
        const auto code = static_cast<std::uint8_t>(text[static_cast<std::size_t>(i)]);
        wanted_[static_cast<std::size_t>(left + i)].glyph = glyphs_[code].canonical;
    }
}

void Renderer::clear(std::string& out, const std::function<void(int)>& make_row) {
    // Whatever was on the terminal goes. Where erases take the current
    // background, the clear is made in the commonest background of the
    // blanks to come, which are then drawn already.
    Pen pen{};
    if (profile_.capabilities.background_erase) {
        std::vector<std::pair<Pen, int>> counts;
        for (int row = 0; row < profile_.size.rows; ++row) {
            make_row(row);
            for (const ShownCell& cell : wanted_) {
                if (glyphs_[cell.glyph].coverage != Coverage::Blank || cell.pen.reverse) {
                    continue;
                }
                const auto found = std::find_if(counts.begin(), counts.end(), [&](const auto& c) {
                    return c.first.background == cell.pen.background;
                });
                if (found == counts.end()) {
                    counts.emplace_back(Pen{cell.pen.foreground, cell.pen.background}, 1);
                } else {
                    ++found->second;
                }
            }
        }
        const auto commonest =
            std::max_element(counts.begin(), counts.end(),
                             [](const auto& a, const auto& b) { return a.second < b.second; });
        if (commonest != counts.end()) {
            pen = commonest->first;
        }
    }
    out += pen_change(std::nullopt, pen);
    pen_ = pen;
    if (profile_.glyphs == GlyphSet::Ascii) {
        // The line-drawing set made ready, and left: whatever set the
        // terminal was left in.
        out += profile_.capabilities.alternates_ready;
        out += profile_.capabilities.alternates_off;
    }
    alternate_ = false;
    out += clear_all;
    std::fill(shown_.begin(), shown_.end(), ShownCell{glyphs_[space].canonical, pen});
}

bool Renderer::looks_shown(const ShownCell& shown, const ShownCell& wanted) const {
    return shown.glyph == wanted.glyph &&
           looks_alike(glyphs_[wanted.glyph].coverage, shown.pen, wanted.pen);
}

void Renderer::draw_row(std::string& out, int row) {
    const int columns = profile_.size.columns;
    const auto base = static_cast<std::size_t>(row) * static_cast<std::size_t>(columns);
    // A cell shown exactly as wanted is the common case, and a row of them
    // the commonest: both are compared as bytes before any closer look.
    static_assert(std::has_unique_object_representations_v<ShownCell>);
    const auto same_bytes = [](const ShownCell* a, const ShownCell* b, std::size_t count) {
        return std::memcmp(a, b, count * sizeof(ShownCell)) == 0;
    };
    if (same_bytes(&shown_[base], wanted_.data(), wanted_.size())) {
        return;
    }
    dirty_.resize(static_cast<std::size_t>(columns));
    bool any = false;
    for (std::size_t column = 0; column < dirty_.size(); ++column) {
        const ShownCell& shown = shown_[base + column];
        dirty_[column] =
            !same_bytes(&shown, &wanted_[column], 1) && !looks_shown(shown, wanted_[column]);
        any = any || dirty_[column];
    }
    if (!any) {
        return;
    }
    for (int column = 0; column < columns;) {
        if (!dirty_[static_cast<std::size_t>(column)]) {
            ++column;
            continue;
        }
        out += cursor_motion(cursor_, {row, column});
        cursor_ = TerminalPosition{row, column};
        column = draw_run(out, row, column);
    }
}

int Renderer::draw_run(std::string& out, int row, int first) {
    const int columns = profile_.size.columns;
    const auto at = [](int column) { return static_cast<std::size_t>(column); };
    const ShownCell wanted = wanted_[at(first)];
    const TerminalGlyph& glyph = glyphs_[wanted.glyph];
    const Pen pen = drawing_pen(glyph.coverage, wanted.pen, pen_);

    // The run: the cells from `first` on that look as wanted in this pen,
    // up to the last of them that needs drawing.
    int end = first + 1;
    int last = first;
    while (end < columns && wanted_[at(end)].glyph == wanted.glyph &&
           looks_alike(glyph.coverage, pen, wanted_[at(end)].pen)) {
        if (dirty_[at(end)]) {
            last = end;
        }
        ++end;
    }
    int next = last + 1;
    while (next < columns && !dirty_[at(next)]) {
        ++next;
    }

    const TerminalCapabilities& can = profile_.capabilities;
    const bool erasable =
        glyph.coverage == Coverage::Blank && !pen.reverse &&
        (can.background_erase || pen.background.kind == TerminalColour::Kind::Default);
    RunFacts facts;
    facts.count = last - first + 1;
    facts.glyph_size = glyph.size;
    facts.can_repeat = can.repeat && !glyph.alternate;
    facts.can_erase_characters = erasable && can.erase_characters;
    facts.can_erase_line = erasable && can.erase_line && end == columns;
    if (next < columns) {
        facts.move_after_print = cursor_motion(TerminalPosition{row, last + 1}, {row, next}).size();
        facts.move_after_erase = cursor_motion(TerminalPosition{row, first}, {row, next}).size();
    }
    const RunWriting writing = cheapest_writing(facts);

    out += pen_change(pen_, pen);
    pen_ = pen;
    const auto base = static_cast<std::size_t>(row) * static_cast<std::size_t>(columns);
    const auto show = [&](int from, int to) {
        std::fill(shown_.begin() + static_cast<std::ptrdiff_t>(base + at(from)),
                  shown_.begin() + static_cast<std::ptrdiff_t>(base + at(to)),
                  ShownCell{wanted.glyph, pen});
    };
    switch (writing) {
    case RunWriting::EraseLine:
        out += erase_to_line_end;
        show(first, columns);
        return columns;
    case RunWriting::EraseCharacters:
        out += control_sequence(facts.count, 'X');
        show(first, last + 1);
        return next;
    case RunWriting::Repeat:
        set_alternate(out, glyph.alternate);
        out += glyph.view();
        out += control_sequence(facts.count - 1, 'b');
        break;
    case RunWriting::Print:
        set_alternate(out, glyph.alternate);
        for (int i = 0; i < facts.count; ++i) {
            out += glyph.view();
        }
        break;
    }
    show(first, last + 1);
    // With autowrap off the cursor stays in the last column, but terminals
    // disagree on the details, so its place is taken as unknown there.
    if (last + 1 < columns) {
        cursor_ = TerminalPosition{row, last + 1};
    } else {
        cursor_.reset();
    }
    return next;
}

void Renderer::set_alternate(std::string& out, bool alternate) {
    if (alternate != alternate_) {
        out +=
            alternate ? profile_.capabilities.alternates_on : profile_.capabilities.alternates_off;
        alternate_ = alternate;
    }
}

}  // namespace cpushow
