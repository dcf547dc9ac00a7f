// For any series of screens, the frames the renderer writes, read by libvterm
// after the modes the host sets on entry, make the terminal show each screen:
// what can be seen of every cell's glyph, colours and blink, and the margin in
// the border colour (testing::visible_mismatch); and no REP, ECH or EL goes to
// a terminal without it.
//
// The input gives the terminal (size among 80x25, 100x30, 80x24 and 60x20,
// colour depth, glyph set, capabilities), a base screen and then
// rounds of cell changes, each with a border colour and now and then a resize.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "display/cp437.hpp"
#include "display/palette.hpp"
#include "support/terminal_oracle.hpp"
#include "support/vterm_screen.hpp"
#include "terminal/common/terminal_modes.hpp"
#include "terminal/output/renderer.hpp"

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

// The checks need no coverage feedback of their own: it would only slow the search.
#define NO_COVERAGE __attribute__((no_sanitize("coverage")))

// Frames are escape sequences, carriage returns and glyphs: no other control byte.
NO_COVERAGE void check_bytes(const std::string& frame) {
    for (const char byte : frame) {
        const auto code = static_cast<unsigned char>(byte);
        require(code >= 0x20 || code == 0x1B || code == '\r', "a control byte in a frame");
        require(code != 0x7F, "a DEL byte in a frame");
    }
}

// What the terminal should show: the screen placed as the host places it, or
// the small-terminal notice, as far as it can be seen.
NO_COVERAGE void check_terminal(const VtermScreen& terminal, const TextScreen::Cells& cells,
                                int border, const TerminalProfile& profile) {
    const std::string mismatch =
        cpushow::testing::visible_mismatch(terminal, cells, border, profile);
    if (!mismatch.empty()) {
        std::fprintf(stderr, "renderer: %s\n", mismatch.c_str());
        std::abort();
    }
}

// REP, ECH and EL only where the terminal has them.
NO_COVERAGE void check_sequences(const std::string& frame, const TerminalProfile& profile) {
    const auto& can = profile.capabilities;
    for (std::size_t at = frame.find("\x1b["); at != std::string::npos;
         at = frame.find("\x1b[", at + 1)) {
        std::size_t end = at + 2;
        while (end < frame.size() && !(frame[end] >= 0x40 && frame[end] <= 0x7E)) {
            ++end;
        }
        const char final = end < frame.size() ? frame[end] : 0;
        require(final != 'b' || can.repeat, "REP on a terminal without it");
        require(final != 'X' || can.erase_characters, "ECH on a terminal without it");
        require(final != 'K' || can.erase_line, "EL on a terminal without it");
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
    profile.depth = input.PickValueInArray({ColourDepth::TrueColour, ColourDepth::Colours256,
                                            ColourDepth::Colours16, ColourDepth::Colours8,
                                            ColourDepth::Monochrome});
    profile.glyphs = input.ConsumeBool() ? GlyphSet::Ascii : GlyphSet::Utf8;
    auto& can = profile.capabilities;
    can.repeat = input.ConsumeBool();
    can.erase_characters = input.ConsumeBool();
    can.erase_line = input.ConsumeBool();
    can.background_erase = input.ConsumeBool();
    can.alternates = cpushow::alternate_characters_from(input.PickValueInArray<std::string_view>(
        {"", "``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~",
         "++,,--..00``aaffgghhiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~"}));
    VtermScreen terminal(profile.size.rows, profile.size.columns);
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
        check_sequences(frame, profile);
        terminal.feed(frame);
        check_terminal(terminal, cells, border, profile);
        if (round + 1 == max_rounds || input.remaining_bytes() == 0) {
            break;
        }
        if (input.ConsumeIntegralInRange(0, 7) == 0) {
            profile.size = pick_size(input);
            terminal.resize(profile.size.rows, profile.size.columns);
        }
        // Repeats may be proven while the show runs: the terminal keeps its cells.
        if (input.ConsumeIntegralInRange(0, 7) == 0) {
            can.repeat = !can.repeat;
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
