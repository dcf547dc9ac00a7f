#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "display/palette.hpp"
#include "e2e/pty_session.hpp"
#include "support/vterm_screen.hpp"
#include "terminal/output/renderer.hpp"

// What the show's screens look like in a terminal, for tests that read them
// back from a terminal emulator. Rows and columns of the 80x25 screen are
// 1-based here, as in the show; terminal rows and columns are 0-based, as in
// VtermScreen.
namespace cpushow::testing {

// The golden screens of the four prompts, in the order the show reaches them.
inline constexpr const char* prompt_screens[] = {"title_prompt", "pattern_prompt", "report_prompt",
                                                 "contact_prompt"};

// One cell of the show's 80x25 screen.
struct ShowCell {
    std::uint8_t code = 32;
    std::uint8_t attribute = 0x07;
    bool operator==(const ShowCell&) const = default;
};

// A whole screen of the show, as the golden files under tests/data/golden hold it.
struct ShowScreen {
    std::array<std::array<ShowCell, 80>, 25> cells{};
    int border = 0;

    ShowCell& at(int row, int column) { return cells.at(row - 1).at(column - 1); }
    const ShowCell& at(int row, int column) const { return cells.at(row - 1).at(column - 1); }
    // Writes `text` from (row, column) in `attribute`.
    void put(int row, int column, std::string_view text, std::uint8_t attribute);
};

// The screen's cells as a TextScreen holds them, row by row.
TextScreen::Cells cells_of(const ShowScreen& screen);

// Reads tests/data/golden/<name>.txt: a legend of attribute letters, the
// border, and per row a line of glyphs and a line of attribute letters.
// Throws std::runtime_error when the file is missing or malformed.
ShowScreen load_golden_screen(const std::string& name);

// The golden screens come from a simulated 80486 under DOS 6.22. This puts in
// the label and version this machine shows instead: the label centred in the
// processor box (row 12), the version at column 10 of row 22.
void use_this_machine(ShowScreen& screen);

// A golden screen with this machine's label and version put in.
ShowScreen golden_for_this_machine(const std::string& name);

// This machine's processor label, from the cpu family in /proc/cpuinfo
// ("80486", "80586", "801586"); empty if it gives none.
std::string this_machine_label();
// The version text the show gives for the running kernel ("6.18").
std::string this_machine_version();

// How the terminal is expected to show cells.
struct Presentation {
    ColourDepth depth = ColourDepth::TrueColour;
    GlyphSet glyphs = GlyphSet::Utf8;
    // With ASCII glyphs, the terminal's line-drawing characters (its acsc).
    std::string_view line_drawing = {};
};

inline constexpr Presentation truecolour{ColourDepth::TrueColour, GlyphSet::Utf8};

// Where screen row 1, column 1 is on the terminal, and how many screen rows show.
struct Origin {
    int top = 0;
    int left = 0;
    int rows = 25;
};
// Centred: (rows - 25) / 2 rows above, (columns - 80) / 2 to the left; a
// 24-row terminal shows rows 1-24. Only for terminals of at least 80x24.
Origin origin_for(int terminal_rows, int terminal_columns);

// Whether a terminal cell shows a screen cell as it should: its glyph, its
// colours (fg bits 0-3, bg bits 4-6 of the VGA palette, at the colour depth)
// and blink (bit 7). Empty when it does; otherwise what differs.
std::string cell_difference(const VtermScreen::CellView& shown, const ShowCell& wanted,
                            const Presentation& presentation);

// Every difference between the terminal and `wanted`: the screen at its
// origin, and every cell around it a blank in the border colour (for the
// values the show sets: 0, 2, 3, 4 and 14). Empty when
// the terminal shows exactly `wanted`. At most `limit` cells are listed.
std::string screen_difference(const VtermScreen& terminal, const ShowScreen& wanted,
                              const Presentation& presentation, int limit = 12);

// The key prompt, "  PRESS: A Key to Continue...  ", on screen row 24 from
// column 26, light cyan on black.
bool prompt_visible(const VtermScreen& terminal, const Presentation& presentation);

// Waits for the next key prompt of the show: first until the prompt before it
// (if one is still shown) has gone, then until a prompt is shown. False when
// none comes within the timeout or the program ends first.
bool wait_for_next_prompt(PtySession& session, const Presentation& presentation,
                          std::chrono::milliseconds timeout = failure_timeout);

// The notice of a terminal too small for the screen is shown, centred, in
// the terminal's default colours, and nothing else is. Empty when it is.
std::string notice_difference(const VtermScreen& terminal);

// The glyph a terminal shows for a code page 437 code.
char32_t glyph_of(std::uint8_t code, const Presentation& presentation);

}  // namespace cpushow::testing
