// For any series of screens, the frames the renderer writes, read by libvterm
// after the modes the host sets on entry, make the terminal show each screen:
// every cell's glyph, colours and blink as the renderer should show them, and
// the margin in the border colour. True colour is compared in exact RGB; 256
// and 16 colours by the palette index each depth should pick (16 colours in RGB
// too, with libvterm's palette set to the VGA colours).
//
// The input gives the terminal (size among 80x25, 100x30, 80x24 and 60x20,
// colour depth, glyph set), a base screen and then rounds of cell changes, each
// with a border colour and now and then a resize.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "display/cp437.hpp"
#include "display/palette.hpp"
#include "support/vterm_screen.hpp"
#include "terminal/renderer.hpp"
#include "terminal/terminal_modes.hpp"

namespace {

using cpushow::Cell;
using cpushow::ColourDepth;
using cpushow::GlyphSet;
using cpushow::Renderer;
using cpushow::Rgb;
using cpushow::screen_columns;
using cpushow::screen_rows;
using cpushow::TerminalProfile;
using cpushow::TerminalSize;
using cpushow::TextScreen;
using cpushow::testing::VtermScreen;

constexpr std::array<TerminalSize, 4> sizes = {{{25, 80}, {30, 100}, {24, 80}, {20, 60}}};

[[noreturn]] void fail(const char* what, int row, int column) {
    std::fprintf(stderr, "renderer: %s at terminal row %d, column %d (0-based)\n", what, row,
                 column);
    std::abort();
}

void require(bool holds, const char* what, int row = -1, int column = -1) {
    if (!holds) {
        fail(what, row, column);
    }
}

// What libvterm should hold for a colour sent at this depth: exact RGB in true
// colour; the chosen index at 256 colours (libvterm's own colour cube differs
// from xterm's, so its RGB says nothing); at 16 colours the chosen index, which
// the VGA palette given to libvterm turns back into the VGA colour.
struct ShownColour {
    int index = -1;
    std::optional<Rgb> rgb;
};

ShownColour shown_colour(Rgb wanted, ColourDepth depth) {
    switch (depth) {
    case ColourDepth::TrueColour:
        return {-1, wanted};
    case ColourDepth::Colours256:
        return {cpushow::nearest_xterm256(wanted), std::nullopt};
    case ColourDepth::Colours16:
        break;
    }
    const int ansi = cpushow::nearest_ansi16(wanted);
    return {ansi, cpushow::vga_palette[static_cast<std::size_t>(cpushow::vga_of_ansi(ansi))]};
}

// The checks need no coverage feedback of their own: it would only slow the search.
#define NO_COVERAGE __attribute__((no_sanitize("coverage")))

NO_COVERAGE bool shows(const ShownColour& expected, int index, Rgb rgb) {
    return expected.index == index && (!expected.rgb || *expected.rgb == rgb);
}

NO_COVERAGE char32_t shown_glyph(std::uint8_t code, GlyphSet glyphs) {
    if (glyphs == GlyphSet::Ascii) {
        return static_cast<char32_t>(static_cast<unsigned char>(cpushow::cp437::ascii[code]));
    }
    return cpushow::cp437::unicode[code];
}

// Frames are escape sequences, carriage returns and glyphs: no other control byte.
NO_COVERAGE void check_bytes(const std::string& frame) {
    for (const char byte : frame) {
        const auto code = static_cast<unsigned char>(byte);
        require(code >= 0x20 || code == 0x1B || code == '\r', "a control byte in a frame");
        require(code != 0x7F, "a DEL byte in a frame");
    }
}

// What the terminal should show: the screen placed as the host places it, or
// the small-terminal notice.
NO_COVERAGE void check_terminal(const VtermScreen& terminal, const TextScreen::Cells& cells,
                                int border, const TerminalProfile& profile) {
    const int rows = profile.size.rows;
    const int columns = profile.size.columns;
    require(terminal.rows() == rows && terminal.columns() == columns, "libvterm has another size");
    const bool fits = columns >= screen_columns && rows >= screen_rows - 1;
    if (!fits) {
        const auto notice = cpushow::small_terminal_notice(profile.size);
        const int top = (rows - static_cast<int>(notice.size())) / 2;
        for (int row = 0; row < rows; ++row) {
            const int line = row - top;
            const bool on_notice = line >= 0 && line < static_cast<int>(notice.size());
            const std::string text = on_notice ? notice[static_cast<std::size_t>(line)] : "";
            const int left = (columns - static_cast<int>(text.size())) / 2;
            for (int column = 0; column < columns; ++column) {
                const int at = column - left;
                const char wanted = at >= 0 && at < static_cast<int>(text.size())
                                        ? text[static_cast<std::size_t>(at)]
                                        : ' ';
                require(terminal.cell(row, column).glyph == static_cast<char32_t>(wanted),
                        "the notice shows another glyph", row, column);
            }
        }
        return;
    }

    const int shown_rows = rows >= screen_rows ? screen_rows : screen_rows - 1;
    const int top = (rows - shown_rows) / 2;
    const int left = (columns - screen_columns) / 2;
    const ShownColour margin = shown_colour(cpushow::border_rgb(border), profile.depth);
    std::array<ShownColour, 16> colours;
    for (std::size_t colour = 0; colour < colours.size(); ++colour) {
        colours[colour] = shown_colour(cpushow::vga_palette[colour], profile.depth);
    }
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const VtermScreen::CellView seen = terminal.cell(row, column);
            require(seen.width == 1, "a cell that is not one column wide", row, column);
            const int screen_row = row - top;
            const int screen_column = column - left;
            const bool on_screen = screen_row >= 0 && screen_row < shown_rows &&
                                   screen_column >= 0 && screen_column < screen_columns;
            if (!on_screen) {
                require(seen.glyph == U' ', "the margin shows a glyph", row, column);
                require(shows(margin, seen.background_index, seen.background),
                        "the margin is not the border colour", row, column);
                require(!seen.blink, "the margin blinks", row, column);
                continue;
            }
            const Cell& cell =
                cells[static_cast<std::size_t>(screen_row * screen_columns + screen_column)];
            const ShownColour& foreground = colours[cell.attribute & 0x0F];
            const ShownColour& background = colours[(cell.attribute >> 4) & 0x07];
            require(seen.glyph == shown_glyph(cell.code, profile.glyphs), "another glyph", row,
                    column);
            require(shows(foreground, seen.foreground_index, seen.foreground), "another foreground",
                    row, column);
            require(shows(background, seen.background_index, seen.background), "another background",
                    row, column);
            require(seen.blink == ((cell.attribute & 0x80) != 0), "another blink", row, column);
        }
    }
}

TerminalSize pick_size(FuzzedDataProvider& input) {
    return sizes[input.ConsumeIntegralInRange<std::size_t>(0, sizes.size() - 1)];
}

// Single cells or runs of one cell, anywhere on the screen.
void change_cells(FuzzedDataProvider& input, TextScreen::Cells& cells) {
    const int changes = input.ConsumeIntegralInRange(0, 24);
    for (int i = 0; i < changes && input.remaining_bytes() > 0; ++i) {
        const auto start = input.ConsumeIntegralInRange<std::size_t>(0, cells.size() - 1);
        const auto run = input.ConsumeBool() ? input.ConsumeIntegralInRange<std::size_t>(1, 200)
                                             : std::size_t{1};
        const auto code = input.ConsumeIntegral<std::uint8_t>();
        const Cell cell{code, input.ConsumeIntegral<std::uint8_t>()};
        for (std::size_t at = start; at < cells.size() && at < start + run; ++at) {
            cells[at] = cell;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    TerminalProfile profile;
    profile.size = pick_size(input);
    profile.depth = input.PickValueInArray(
        {ColourDepth::TrueColour, ColourDepth::Colours256, ColourDepth::Colours16});
    profile.glyphs = input.ConsumeBool() ? GlyphSet::Ascii : GlyphSet::Utf8;

    VtermScreen terminal(profile.size.rows, profile.size.columns);
    if (profile.depth == ColourDepth::Colours16) {
        terminal.use_vga_palette();
    }
    terminal.feed(cpushow::terminal_modes::enter);

    TextScreen::Cells cells;
    const auto base_code = input.ConsumeIntegral<std::uint8_t>();
    cells.fill(Cell{base_code, input.ConsumeIntegral<std::uint8_t>()});
    change_cells(input, cells);
    int border = input.ConsumeIntegral<std::uint8_t>();

    Renderer renderer;
    constexpr int max_rounds = 8;
    for (int round = 0; round < max_rounds; ++round) {
        const std::string frame = renderer.frame(cells, border, profile);
        check_bytes(frame);
        terminal.feed(frame);
        check_terminal(terminal, cells, border, profile);
        if (round + 1 == max_rounds || input.remaining_bytes() == 0) {
            break;
        }
        if (input.ConsumeIntegralInRange(0, 7) == 0) {
            profile.size = pick_size(input);
            terminal.resize(profile.size.rows, profile.size.columns);
        }
        border = input.ConsumeIntegral<std::uint8_t>();
        change_cells(input, cells);
    }
    // A frame with nothing changed writes nothing.
    const std::string again = renderer.frame(cells, border, profile);
    if (!again.empty()) {
        std::fprintf(stderr, "renderer: a frame for an unchanged screen, %zu bytes:\n",
                     again.size());
        for (const char byte : again.substr(0, 400)) {
            const auto code = static_cast<unsigned char>(byte);
            std::fprintf(stderr, code >= 0x20 && code < 0x7F ? "%c" : "\\x%02x", code);
        }
        std::fprintf(stderr, "\n");
        std::abort();
    }
    return 0;
}
