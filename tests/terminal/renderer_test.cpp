/*
 * Checks the byte stream a Renderer produces in two ways: by its effect on a libvterm screen and
 * by the sequences and glyphs in the bytes themselves. RenderedTerminal joins the two: it asks for
 * a frame, feeds the bytes to the emulator, hands them back to the test and remembers the cells
 * and border that ought to be visible. The parameterised suite runs random edits over many sizes,
 * colour depths, glyph sets and capabilities, comparing the terminal with the wanted screen as it
 * goes. The remaining tests fix smaller promises, such as no output for unchanged cells and few
 * colour changes. The renderer carries state from frame to frame, so the order of calls within a
 * test is part of what it tests.
 */
#include "terminal/output/renderer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <ostream>
#include <random>
#include <sstream>

#include "display/cp437.hpp"
#include "support/terminal_oracle.hpp"
#include "support/vterm_screen.hpp"
#include "terminal/common/terminal_modes.hpp"

namespace cpushow {
namespace {

using Cells = TextScreen::Cells;

// Cells are stored row by row from zero, so with 80 columns (24, 79) gives 24 * 80 + 79 = 1999,
// the last cell. Nothing checks the range: a column of 80 silently lands on the next row.
std::size_t index_of(int row, int column) {
    return static_cast<std::size_t>(row * screen_columns + column);
}

// Draws codes and attributes from the full byte range, so control codes, blanks and blinking cells
// turn up as well. The generator is taken by reference and moves on, so two calls in one test give
// different screens while a fixed seed repeats the run.
Cells random_cells(std::mt19937& random) {
    std::uniform_int_distribution<int> byte(0, 255);
    Cells cells{};
    for (auto& cell : cells) {
        cell = {static_cast<std::uint8_t>(byte(random)), static_cast<Attribute>(byte(random))};
    }
    return cells;
}

Cells filled(Cell cell) {
    Cells cells;
    cells.fill(cell);
    return cells;
}

// A renderer writing to a libvterm terminal, with the screen it was last asked for.
class RenderedTerminal {
public:
    explicit RenderedTerminal(TerminalProfile profile)
        : profile_(profile), terminal_(profile.size.rows, profile.size.columns) {
        // The emulator must be in the modes a frame is written for before the first frame arrives,
        // so they are fed here and not left to each test.
        terminal_.feed(terminal_modes::enter);
    }

    // Stores the wanted screen before feeding the frame, so a following mismatch() judges the
    // terminal against this request. The returned bytes are empty when the renderer found nothing
    // to write.
    std::string show(const Cells& cells, int border) {
        cells_ = cells;
        border_ = border;
        return write(renderer_.frame(cells, border, profile_));
    }
    // Changes the emulator and the profile together, since a frame made for one size and read at
    // another would be compared wrongly. The frame call passes no cells, so the renderer has to
    // draw from the screen it kept; cells_ and border_ stay as the expectation.
    std::string resize(TerminalSize size) {
        profile_.size = size;
        terminal_.resize(size.rows, size.columns);
        return write(renderer_.frame(profile_));
    }
    // Asks for a frame with neither new cells nor a new size. It yields bytes after invalidate()
    // and an empty string when the terminal is up to date.
    std::string redraw() { return write(renderer_.frame(profile_)); }
    Renderer& renderer() { return renderer_; }
    testing::VtermScreen& terminal() { return terminal_; }
    const Cells& cells() const { return cells_; }

    // Where the terminal differs from the wanted screen, or empty when it shows it exactly.
    std::string mismatch() const {
        return testing::visible_mismatch(terminal_, cells_, border_, profile_);
    }

private:
    // Every frame reaches the emulator through here, which keeps the terminal and the returned
    // bytes in step.
    std::string write(std::string bytes) {
        terminal_.feed(bytes);
        return bytes;
    }

    // Passed to the renderer with each frame and to the comparison in mismatch(), so both work
    // from the same size, depth and glyph set.
    TerminalProfile profile_;
    testing::VtermScreen terminal_;
    Renderer renderer_;
    // The expectation, not what the terminal holds. It is replaced by show() alone; resize() and
    // redraw() must reproduce it.
    Cells cells_{};
    int border_ = 0;
};

// The glyphs a frame prints: its bytes without escape sequences and CR.
std::u32string printed(std::string_view bytes) {
    // Cells filled by a repeat or an erase leave no glyph here, so the length equals the number of
    // drawn cells only in frames that use neither. Spaces do count.
    std::u32string glyphs;
    std::size_t at = 0;
    while (at < bytes.size()) {
        const auto byte = static_cast<unsigned char>(bytes[at]);
        if (byte == 0x1B) {
            ++at;
            // At this point the index is already past ESC, so two more bytes, the bracket and the
            // letter naming the set, complete the sequence.
            if (at < bytes.size() && bytes[at] == '(') {
                at += 2;  // a character set chosen
                continue;
            }
            if (at < bytes.size() && bytes[at] == '[') {
                ++at;
                // Parameter bytes such as digits, ';' and '?' lie below 0x40, so the first byte
                // from 0x40 to 0x7E ends the sequence: in ESC [ 3 ; 5 H the scan stops at H.
                while (at < bytes.size() && !(bytes[at] >= 0x40 && bytes[at] <= 0x7E)) {
                    ++at;
                }
            }
            // Steps over the final byte, or over the second byte of a two-byte escape. On a
            // sequence cut short the index passes the end and the loop stops.
            ++at;
            continue;
        }
        if (byte == '\r') {
            ++at;
            continue;
        }
        // The lead byte gives the length of the UTF-8 character: 0xE2 is not below 0xE0 but is
        // below 0xF0, so 3 bytes. This relies on the index standing on a lead byte, because a
        // continuation byte would be taken for the start of a 2-byte character.
        std::size_t size = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
        glyphs += testing::decode_single_utf8(bytes.substr(at, size));
        at += size;
    }
    return glyphs;
}

// The escape sequences of a frame, each as its parameters and final byte.
std::vector<std::string> sequences(std::string_view bytes) {
    std::vector<std::string> found;
    for (std::size_t at = bytes.find("\x1b["); at != std::string_view::npos;
         at = bytes.find("\x1b[", at + 1)) {
        std::size_t end = at + 2;
        while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) {
            ++end;
        }
        // The length keeps the final byte and drops the ESC [ in front: for ESC [ 0 ; 5 m at
        // position 0, end is 5 and the 4 characters "0;5m" are stored.
        found.emplace_back(bytes.substr(at + 2, end - at - 1));
    }
    return found;
}

// Counts the sequences whose final byte is one of the characters in finals, so "HABCD" covers
// absolute and relative cursor moves together. It reads the last character of each sequence, so
// the bytes must not stop straight after an ESC [.
std::size_t count_final(std::string_view bytes, std::string_view finals) {
    std::size_t count = 0;
    for (const auto& sequence : sequences(bytes)) {
        count += finals.find(sequence.back()) != std::string_view::npos ? 1 : 0;
    }
    return count;
}

// Capability sets as terminal descriptions give them.
constexpr std::string_view xterm_line_drawing =
    "``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";
// Both strings are lists of pairs as terminfo's acsc gives them: the VT100 name of a line-drawing
// character, then the character this terminal uses for it. This one also has entries for + , - . 0
// and h, which the xterm list lacks.
constexpr std::string_view console_line_drawing =
    "++,,--..00``aaffgghhiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";

// The four flags are all bool, so a swapped pair compiles without complaint. Their order is
// repeat, erase characters, erase line, background erase.
TerminalCapabilities capabilities(bool repeat, bool erase_characters, bool erase_line,
                                  bool background_erase, std::string_view line_drawing = {}) {
    TerminalCapabilities can;
    can.repeat = repeat;
    can.erase_characters = erase_characters;
    can.erase_line = erase_line;
    can.background_erase = background_erase;
    can.alternates = alternate_characters_from(line_drawing);
    return can;
}

// These sets are built at start-up in the order they are written, and the layouts table further
// down copies them, so they have to stay above it.
const TerminalCapabilities xterm_like = capabilities(true, true, true, true, xterm_line_drawing);
const TerminalCapabilities screen_like =
    capabilities(false, false, true, false, console_line_drawing);
const TerminalCapabilities console_like =
    capabilities(false, true, true, true, console_line_drawing);
// Can erase, but the erased cells do not take the current background. In colour such a terminal
// must get no erases, while in monochrome it may, which makes it the set that separates the two
// rules.
const TerminalCapabilities erases_without_bce = capabilities(false, true, true, false);
const TerminalCapabilities repeat_only = capabilities(true, false, false, false);

struct Layout {
    const char* name;
    // Sizes are written rows first, {25, 80}, while the layout names and the failure messages put
    // the columns first, as in 80x25.
    TerminalSize size;
    ColourDepth depth;
    // Defaults let a row of the table stop after the depth and mean a UTF-8 terminal with default
    // capabilities.
    GlyphSet glyphs = GlyphSet::Utf8;
    TerminalCapabilities capabilities{};

    TerminalProfile profile() const { return {size, depth, glyphs, capabilities}; }
};

// GoogleTest builds the test name from this, so each layout name must be unique and made of
// letters, digits and underscores.
std::string layout_name(const ::testing::TestParamInfo<Layout>& info) { return info.param.name; }
// GoogleTest finds this by argument-dependent lookup when it reports a parameter; without it a
// failure would show the raw bytes of the struct.
void PrintTo(const Layout& layout, std::ostream* out) { *out << layout.name; }

// Holds no state of its own. Each test builds a fresh RenderedTerminal from its layout, so nothing
// carries over from one layout to the next.
class RendererOracle : public ::testing::TestWithParam<Layout> {};

// Every kind of change a show makes, in a random order, each followed by a
// check of the whole terminal against the wanted screen.
TEST_P(RendererOracle, TheTerminalShowsTheWantedScreenAfterEveryChange) {
    const Layout layout = GetParam();
    RenderedTerminal shown(layout.profile());
    // A fixed seed makes a failing step come back at the same place on the next run, so the step
    // number in the message is enough to find it.
    std::mt19937 random(1234);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> row(0, screen_rows - 1);
    std::uniform_int_distribution<int> column(0, screen_columns - 1);

    // The cells and the border live outside the loop and each step edits what the last one left,
    // so the renderer has to work out differences against its own earlier frames.
    Cells cells = random_cells(random);
    int border = 4;
    shown.show(cells, border);
    ASSERT_EQ(shown.mismatch(), "");

    for (int step = 0; step < 120; ++step) {
        // 256 divides evenly by 8, so the kinds are equally likely; 7 falls to the default and
        // replaces the whole screen.
        const int kind = byte(random) % 8;
        switch (kind) {
        case 0:  // one cell
            cells[index_of(row(random), column(random))] = {static_cast<std::uint8_t>(byte(random)),
                                                            static_cast<Attribute>(byte(random))};
            break;
        case 1:  // scattered cells
            // Counting down to and including 0 gives 1 to 40 writes. The same cell may be hit
            // twice, and the colours are left as they were.
            for (int i = byte(random) % 40; i >= 0; --i) {
                cells[index_of(row(random), column(random))].code =
                    static_cast<std::uint8_t>(byte(random));
            }
            break;
        case 2: {  // a row in one colour, as a wipe or a fill draws it
            const int r = row(random);
            const auto attribute = static_cast<Attribute>(byte(random));
            for (int c = 0; c < screen_columns; ++c) {
                cells[index_of(r, c)] = {static_cast<std::uint8_t>(byte(random)), attribute};
            }
            break;
        }
        case 3:  // the border
            // Gives 0 to 63. In a layout without a margin this step changes nothing that can be
            // seen.
            border = byte(random) % 64;
            break;
        case 4:  // the corners, the bottom-right one included
            cells[index_of(0, 0)].code = static_cast<std::uint8_t>(byte(random));
            cells[index_of(24, 79)].code = static_cast<std::uint8_t>(byte(random));
            // Row 23 is included because a 24-row terminal ends there: at 80 columns wide, (23,
            // 79) is its bottom-right cell, where a careless write would make the terminal scroll.
            cells[index_of(23, 79)].attribute = static_cast<Attribute>(byte(random));
            cells[index_of(24, 0)].attribute = static_cast<Attribute>(byte(random));
            break;
        case 5: {  // a run of one cell, across rows, as a fill draws it
            const Cell cell{static_cast<std::uint8_t>(byte(random)),
                            static_cast<Attribute>(byte(random))};
            const auto start = index_of(row(random), column(random));
            // Lengths run from 1 to 511 cells: a byte of 100 gives 201, which crosses at least two
            // row ends. The loop also stops at the last cell, so a run starting at 1990 fills 10
            // cells at most.
            const std::size_t length = 1 + static_cast<std::size_t>(byte(random)) * 2;
            for (std::size_t at = start; at < cells.size() && at < start + length; ++at) {
                cells[at] = cell;
            }
            break;
        }
        case 6: {  // blanks in one background to the row's end, as a clear leaves them
            const int r = row(random);
            const auto attribute = static_cast<Attribute>(byte(random));
            for (int c = column(random); c < screen_columns; ++c) {
                // Codes 32 and 0 both show as blanks, and mixing them checks that a blank stretch
                // is handled by what it looks like and not by equal codes.
                cells[index_of(r, c)] = {byte(random) % 2 == 0 ? std::uint8_t{32} : std::uint8_t{0},
                                         attribute};
            }
            break;
        }
        default:  // everything at once
            cells = random_cells(random);
            break;
        }
        shown.show(cells, border);
        // Checking after each step, and stopping at the first difference, names the change that
        // broke the screen before later steps draw over it.
        ASSERT_EQ(shown.mismatch(), "") << "after step " << step << " of kind " << kind;
    }
}

TEST_P(RendererOracle, AnInvalidatedTerminalIsRedrawnWhateverItShowed) {
    const Layout layout = GetParam();
    RenderedTerminal shown(layout.profile());
    std::mt19937 random(99);
    shown.show(random_cells(random), 2);
    // Something else wrote over the terminal, as a shell does while the show is suspended.
    shown.terminal().feed("\x1b[0m\x1b[3;3Hsomething else\x1b[44m\x1b[10;1H\x1b[K");
    // Without this call the renderer would still believe its last frame is on the terminal, and
    // the redraw below would write nothing. The foreign text moved the cursor and changed the pen
    // too, so both must be set afresh.
    shown.renderer().invalidate();
    const std::string bytes = shown.redraw();
    // Requires a full clear in every layout, including those too small for the screen.
    EXPECT_NE(bytes.find("\x1b[2J"), std::string::npos);
    EXPECT_EQ(shown.mismatch(), "");
}

// Frames that change only a few rows, between ones that must draw every row
// again: each row left alone must still be right on the terminal.
TEST_P(RendererOracle, RowsLeftAloneStayRightAcrossRedrawsAndResizes) {
    const Layout layout = GetParam();
    RenderedTerminal shown(layout.profile());
    std::mt19937 random(77);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> row(0, screen_rows - 1);
    // Starts with the layout's own size, so that a run can return to it, and adds an exact fit, a
    // 24-row one, one with margins and one too small.
    const TerminalSize sizes[] = {layout.size, {25, 80}, {24, 80}, {30, 100}, {20, 60}};

    Cells cells = random_cells(random);
    int border = 1;
    shown.show(cells, border);
    for (int step = 0; step < 150; ++step) {
        const int kind = byte(random) % 6;
        switch (kind) {
        // Two of the six kinds share this branch, so small edits to one row come up most often;
        // those are the frames in which the other rows should be left alone.
        case 0:  // a few cells of one row
        case 1: {
            const int r = row(random);
            // Makes 1 to 5 writes to the row, perhaps to the same column twice.
            for (int i = byte(random) % 5; i >= 0; --i) {
                cells[index_of(r, byte(random) % screen_columns)] = {
                    static_cast<std::uint8_t>(byte(random)), static_cast<Attribute>(byte(random))};
            }
            break;
        }
        case 2:  // the last row, which a 24-row terminal does not show
            cells[index_of(24, byte(random) % screen_columns)].code =
                static_cast<std::uint8_t>(byte(random));
            break;
        case 3:  // the border alone
            border = byte(random) % 64;
            break;
        case 4:  // the terminal overwritten, and the renderer told so
            // Text, background and cursor are all changed behind the renderer. No cell of the
            // wanted screen changes in this step, so the show() below has to repaint on the
            // strength of invalidate() alone.
            shown.terminal().feed("\x1b[0m\x1b[2;2Hsomething else\x1b[41m\x1b[20;1H\x1b[K");
            shown.renderer().invalidate();
            break;
        default:  // another size, where the kept screen is drawn again
            shown.resize(sizes[static_cast<std::size_t>(byte(random)) % std::size(sizes)]);
            // Checked before the show() below, which could otherwise hide a bad redraw from the
            // kept screen.
            ASSERT_EQ(shown.mismatch(), "") << "after the resize at step " << step;
            break;
        }
        shown.show(cells, border);
        ASSERT_EQ(shown.mismatch(), "") << "after step " << step << " of kind " << kind;
    }
}

TEST_P(RendererOracle, NothingIsWrittenWhenNothingChanged) {
    const Layout layout = GetParam();
    RenderedTerminal shown(layout.profile());
    std::mt19937 random(3);
    const Cells cells = random_cells(random);
    // The first frame has to produce bytes, otherwise the empty results that follow would prove
    // nothing.
    EXPECT_NE(shown.show(cells, 3), "");
    EXPECT_EQ(shown.show(cells, 3), "");
    EXPECT_EQ(shown.redraw(), "");
    // Equal cells at another address must also give an empty frame, so the comparison has to be by
    // content.
    const Cells copy = cells;
    EXPECT_EQ(shown.show(copy, 3), "");
}

// The sizes cover an exact fit, even and odd margins, 24 rows and terminals below the minimum in
// rows, columns or both. Each TEST_P above runs once per entry, so one new line here adds a case
// to all of them.
const Layout layouts[] = {
    {"Exact80x25TrueColour", {25, 80}, ColourDepth::TrueColour},
    {"Exact80x25With256Colours", {25, 80}, ColourDepth::Colours256},
    {"Exact80x25With16Colours", {25, 80}, ColourDepth::Colours16},
    {"Larger100x30TrueColour", {30, 100}, ColourDepth::TrueColour},
    {"Larger100x30With256Colours", {30, 100}, ColourDepth::Colours256},
    {"Larger100x30With16Colours", {30, 100}, ColourDepth::Colours16},
    {"OddMargins81x26", {26, 81}, ColourDepth::TrueColour},
    {"Rows24Of80x24", {24, 80}, ColourDepth::TrueColour},
    {"Rows24Of120x24With16Colours", {24, 120}, ColourDepth::Colours16},
    {"TooSmall60x20", {20, 60}, ColourDepth::TrueColour},
    {"TooNarrow79x25", {25, 79}, ColourDepth::Colours256},
    {"XtermTrueColour", {25, 80}, ColourDepth::TrueColour, GlyphSet::Utf8, xterm_like},
    {"Xterm256ColoursLarger", {30, 100}, ColourDepth::Colours256, GlyphSet::Utf8, xterm_like},
    {"Xterm16ColoursOddMargins", {26, 81}, ColourDepth::Colours16, GlyphSet::Utf8, xterm_like},
    {"Xterm8Colours", {25, 80}, ColourDepth::Colours8, GlyphSet::Utf8, xterm_like},
    {"Console8ColoursAsciiLarger", {30, 100}, ColourDepth::Colours8, GlyphSet::Ascii, console_like},
    {"Plain8ColoursAscii", {25, 80}, ColourDepth::Colours8, GlyphSet::Ascii},
    {"XtermAsciiLineDrawing", {30, 100}, ColourDepth::Colours256, GlyphSet::Ascii, xterm_like},
    {"ScreenAsciiLineDrawing", {25, 80}, ColourDepth::Colours256, GlyphSet::Ascii, screen_like},
    {"Screen256ColoursRows24", {24, 80}, ColourDepth::Colours256, GlyphSet::Utf8, screen_like},
    {"ConsoleAsciiLarger", {30, 100}, ColourDepth::Colours16, GlyphSet::Ascii, console_like},
    {"ErasesWithoutBce16Colours",
     {27, 84},
     ColourDepth::Colours16,
     GlyphSet::Utf8,
     erases_without_bce},
    {"RepeatOnly", {25, 80}, ColourDepth::TrueColour, GlyphSet::Utf8, repeat_only},
    {"MonochromePlain", {25, 80}, ColourDepth::Monochrome},
    {"MonochromeXterm", {30, 100}, ColourDepth::Monochrome, GlyphSet::Utf8, xterm_like},
    {"MonochromeErasesWithoutBce",
     {25, 80},
     ColourDepth::Monochrome,
     GlyphSet::Ascii,
     erases_without_bce},
    {"XtermTooSmall", {20, 60}, ColourDepth::Colours256, GlyphSet::Utf8, xterm_like},
};

// The layout name ends the test name, as in
// Layouts/RendererOracle.NothingIsWrittenWhenNothingChanged/Exact80x25TrueColour, so one layout
// can be picked with a filter.
INSTANTIATE_TEST_SUITE_P(Layouts, RendererOracle, ::testing::ValuesIn(layouts), layout_name);

TEST(RendererPlacement, CentresTheScreenOrShowsRows1To24) {
    struct Case {
        TerminalSize size;
        Placement placement;
    };
    // The expected values read: fits, top margin, left margin, rows shown. For 30 rows by 100
    // columns the margins are (30 - 25) / 2 = 2 and (100 - 80) / 2 = 10. An odd spare row or
    // column goes to the bottom or right, so 81x26 starts at 0, 0. Below 24 rows or 80 columns
    // nothing is placed.
    const Case cases[] = {
        {{25, 80}, {true, 0, 0, 25}}, {{30, 100}, {true, 2, 10, 25}},
        {{26, 81}, {true, 0, 0, 25}}, {{27, 82}, {true, 1, 1, 25}},
        {{24, 80}, {true, 0, 0, 24}}, {{24, 120}, {true, 0, 20, 24}},
        {{25, 79}, {false, 0, 0, 0}}, {{23, 80}, {false, 0, 0, 0}},
        {{20, 60}, {false, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(placement_for(c.size), c.placement) << c.size.columns << "x" << c.size.rows;
    }
}

TEST(Renderer, AFrameIsOneSynchronisedUpdate) {
    RenderedTerminal shown({});
    std::mt19937 random(1);
    for (int i = 0; i < 3; ++i) {
        const std::string bytes = shown.show(random_cells(random), i);
        ASSERT_TRUE(bytes.starts_with(terminal_modes::synchronised_begin));
        ASSERT_TRUE(bytes.ends_with(terminal_modes::synchronised_end));
        // Exactly two sequences that set or reset a mode are allowed per frame, so an extra mode
        // switch in the middle of one fails here.
        EXPECT_EQ(count_final(bytes, "hl"), 2u);
    }
}

// A terminal reads a frame in whatever pieces the system hands it, often
// ending inside a character, and between letters of one colour: the screen
// must come out the same.
TEST(Renderer, AFrameReadInPiecesShowsTheSameScreen) {
    // 27 by 82 leaves a margin of one cell on each side, so the border's bytes are cut into pieces
    // as well.
    const TerminalProfile profile{{27, 82}, ColourDepth::Colours16, GlyphSet::Utf8};
    RenderedTerminal whole(profile);
    Cells cells{};
    for (std::size_t at = 0; at < cells.size(); ++at) {
        // One attribute throughout, with an 'x' in every third cell and full blocks between, so
        // the drawing keeps switching between letters and blocks.
        cells[at] = {static_cast<std::uint8_t>(at % 3 == 0 ? 'x' : 0xDB), 0x1E};
    }
    const std::string bytes = whole.show(cells, 4);
    // Pieces of one byte cut every escape sequence at each possible place; the other sizes move
    // the cuts along the frame.
    for (const std::size_t piece : {1U, 2U, 3U, 5U, 7U}) {
        SCOPED_TRACE(piece);
        testing::VtermScreen pieces(profile.size.rows, profile.size.columns);
        // A terminal built by hand does not get the modes RenderedTerminal feeds in its
        // constructor. They are needed here so that the size of the pieces is what varies.
        pieces.feed(terminal_modes::enter);
        for (std::size_t at = 0; at < bytes.size(); at += piece) {
            pieces.feed(std::string_view(bytes).substr(at, piece));
        }
        EXPECT_EQ(testing::visible_mismatch(pieces, cells, 4, profile), "");
    }
}

TEST(Renderer, TheFirstFrameClearsAndDrawsEverything) {
    RenderedTerminal shown({});
    const std::string bytes = shown.show(filled({'x', 0x1F}), 0);
    // The reset comes before the clear because a terminal may fill cleared cells with its current
    // background, and nothing is known of the pen before the first frame.
    EXPECT_TRUE(
        bytes.starts_with(std::string(terminal_modes::synchronised_begin) + "\x1b[0m\x1b[2J"));
    // 80 * 25 = 2000 cells, each printed once as a glyph.
    EXPECT_EQ(printed(bytes), std::u32string(2000, U'x'));
}

TEST(Renderer, OnlyTheChangedCellsArePrinted) {
    RenderedTerminal shown({{30, 100}, ColourDepth::TrueColour, GlyphSet::Utf8});
    std::mt19937 random(8);
    Cells cells = random_cells(random);
    // Clearing 0x80 stops blinking and leaves a background of 0 to 7; setting 0x08 makes the
    // foreground 8 to 15. The two can then never be equal, which would make a glyph invisible:
    // 0x97 becomes 0x1F.
    for (auto& cell : cells) {
        // Glyphs that can be seen, and that look different from what they become.
        cell.attribute = static_cast<Attribute>((cell.attribute & 0x7F) | 0x08);
        // The first three codes show as blanks, and the other three turn into them when the loop
        // below flips 0x41: 0xBE gives 0xFF, 0x61 gives 0x20 and 0x41 gives 0. 'k' is 0x6B and
        // turns into 0x2A, '*'.
        if (cell.code == 0 || cell.code == 32 || cell.code == 255 || cell.code == 0xBE ||
            cell.code == 0x61 || cell.code == 0x41) {
            cell.code = 'k';
        }
    }
    shown.show(cells, 5);
    std::uniform_int_distribution<std::size_t> cell(0, cells.size() - 1);
    for (int round = 0; round < 50; ++round) {
        std::u32string changed;
        std::vector<bool> touched(cells.size());
        for (int i = 0; i < 1 + round % 9; ++i) {
            const std::size_t at = cell(random);
            // Flipping a cell twice in one round would restore it, and the renderer would rightly
            // print nothing for it, so repeats are skipped.
            if (touched[at]) {
                continue;
            }
            touched[at] = true;
            cells[at].code = static_cast<std::uint8_t>(cells[at].code ^ 0x41);
        }
        // Collects the expected glyphs in index order, so the frame must print its changes row by
        // row, left to right, with nothing in between.
        for (std::size_t at = 0; at < cells.size(); ++at) {
            if (touched[at]) {
                // A full block is a blank on its colour.
                changed += cells[at].code == 219 ? U' ' : cp437::unicode[cells[at].code];
            }
        }
        EXPECT_EQ(printed(shown.show(cells, 5)), changed) << "round " << round;
        ASSERT_EQ(shown.mismatch(), "");
    }
}

TEST(Renderer, AnUnchangedCellIsNotWrittenAgain) {
    RenderedTerminal shown({});
    shown.show(filled({'.', 0x07}), 0);
    // Mark a cell behind the renderer's back (saving and restoring cursor and pen).
    shown.terminal().feed(
        "\x1b"
        "7\x1b[5;5HX\x1b"
        "8");
    Cells cells = filled({'.', 0x07});
    cells[index_of(4, 5)].code = 'Y';  // its right-hand neighbour
    cells[index_of(3, 4)].code = 'Z';  // the cell above it
    shown.show(cells, 0);
    // The X has to survive although the wanted screen has '.' there: its neighbours changed and it
    // did not. For the same reason mismatch() is not asked in this test.
    EXPECT_EQ(shown.terminal().cell(4, 4).glyph, U'X');
    EXPECT_EQ(shown.terminal().cell(4, 5).glyph, U'Y');
    EXPECT_EQ(shown.terminal().cell(3, 4).glyph, U'Z');
}

TEST(Renderer, ARunOfChangedCellsTakesOneCursorMoveAndOneColourChange) {
    RenderedTerminal shown({});
    Cells cells = filled({' ', 0x07});
    shown.show(cells, 0);
    for (int column = 10; column < 20; ++column) {
        cells[index_of(5, column)] = {'#', 0x4E};
    }
    const std::string bytes = shown.show(cells, 0);
    // Ten adjacent cells in one colour need one move to the first of them, since printing advances
    // the cursor by itself.
    EXPECT_EQ(count_final(bytes, "HABCD"), 1u);
    EXPECT_EQ(count_final(bytes, "m"), 1u);
    EXPECT_EQ(printed(bytes), U"##########");
}

TEST(Renderer, ColourChangesAreSentOnlyWhereTheColourChanges) {
    RenderedTerminal shown({});
    Cells cells = filled({' ', 0x07});
    shown.show(cells, 0);
    // Four runs on one row: grey on blue, again grey on blue, white on blue, grey on blue.
    for (int column = 0; column < 40; ++column) {
        cells[index_of(2, column)] = {
            'a', static_cast<Attribute>(column >= 20 && column < 30 ? 0x1F : 0x17)};
    }
    const std::string bytes = shown.show(cells, 0);
    // The changes are to 0x17 at column 0, to 0x1F at column 20 and back to 0x17 at column 30.
    // Nothing is sent at column 10, where the colour stays the same.
    EXPECT_EQ(count_final(bytes, "m"), 3u);
    EXPECT_EQ(shown.mismatch(), "");
}

TEST(Renderer, BlinkTurnsOnWithoutAResetAndOffWithOne) {
    RenderedTerminal shown({});
    Cells cells = filled({'b', 0x07});
    shown.show(cells, 0);

    // 0x87 is 0x07 with the blink bit, so blinking is the sole difference from the pen of the
    // previous frame and "5m" alone should be enough.
    cells[index_of(0, 0)].attribute = 0x87;
    std::string bytes = shown.show(cells, 0);
    auto found = sequences(bytes);
    EXPECT_NE(std::find(found.begin(), found.end(), "5m"), found.end()) << bytes;
    EXPECT_EQ(bytes.find("[0"), std::string::npos);
    EXPECT_TRUE(shown.terminal().cell(0, 0).blink);

    cells[index_of(0, 1)].code = 'c';  // written after the blinking cell: blink must go
    bytes = shown.show(cells, 0);
    // The pen still blinks from the frame before. The reset that ends it also drops the colours,
    // so more parameters must follow the 0 in the same sequence.
    EXPECT_NE(bytes.find("\x1b[0;"), std::string::npos) << bytes;
    EXPECT_EQ(shown.mismatch(), "");
}

TEST(Renderer, NoControlByteComesFromTheCells) {
    Cells cells{};
    for (std::size_t at = 0; at < cells.size(); ++at) {
        // 2000 cells go through the 256 codes seven times and more, so every code is shown,
        // control codes included.
        cells[at] = {static_cast<std::uint8_t>(at % 256), 0x07};
    }
    for (const GlyphSet glyphs : {GlyphSet::Utf8, GlyphSet::Ascii}) {
        RenderedTerminal shown({{25, 80}, ColourDepth::TrueColour, glyphs});
        const std::string bytes = shown.show(cells, 0);
        for (const char byte : bytes) {
            // A plain char may be signed, which would make the bytes of a multi-byte character
            // negative and fail the comparison below.
            const auto value = static_cast<unsigned char>(byte);
            ASSERT_TRUE(value >= 0x20 || value == 0x1B || value == '\r') << int(value);
            // DEL is tested by itself because it lies above 0x20 and would pass the line before.
            ASSERT_NE(value, 0x7F);
            if (glyphs == GlyphSet::Ascii) {
                ASSERT_LT(value, 0x80);
            }
        }
        EXPECT_EQ(shown.mismatch(), "");
    }
}

TEST(Renderer, AsciiTerminalsShowTheStandIns) {
    RenderedTerminal shown({{30, 100}, ColourDepth::Colours16, GlyphSet::Ascii});
    std::mt19937 random(21);
    for (int i = 0; i < 5; ++i) {
        shown.show(random_cells(random), i * 13 % 64);
        ASSERT_EQ(shown.mismatch(), "");
    }
}

TEST(Renderer, Row25IsNotDrawnOnA24RowTerminal) {
    RenderedTerminal shown({{24, 80}, ColourDepth::TrueColour, GlyphSet::Utf8});
    Cells cells = filled({'-', 0x07});
    shown.show(cells, 0);
    cells[index_of(24, 10)].code = '!';
    // Row 24 lies beyond the 24 rows shown, so the frame must be wholly empty, without even the
    // marks of a synchronised update.
    EXPECT_EQ(shown.show(cells, 0), "");
    cells[index_of(23, 10)].code = '!';
    EXPECT_EQ(printed(shown.show(cells, 0)), U"!");
    EXPECT_EQ(shown.mismatch(), "");
}

TEST(Renderer, TheBorderIsSeenOnlyWhereThereIsAMargin) {
    RenderedTerminal exact({});
    exact.show(filled({' ', 0x07}), 0);
    // An exact fit has no margin, so a new border has nowhere to appear.
    EXPECT_EQ(exact.show(filled({' ', 0x07}), 14), "");

    RenderedTerminal larger({{30, 100}, ColourDepth::TrueColour, GlyphSet::Utf8});
    larger.show(filled({' ', 0x07}), 0);
    const std::string bytes = larger.show(filled({' ', 0x07}), 14);
    // The margin is 3000 - 2000 = 1000 cells, and the unchanged screen inside it must not be
    // printed again.
    EXPECT_EQ(printed(bytes).size(), std::size_t{100 * 30 - 80 * 25});
    // Taken as six EGA colour bits, 14 is 001110: the strong red and green bits give 170 each and
    // the weak blue bit gives 85.
    EXPECT_EQ(larger.terminal().cell(0, 0).background, (Rgb{170, 170, 85}));
    EXPECT_EQ(larger.terminal().cell(29, 99).background, (Rgb{170, 170, 85}));
    // With margins of 2 rows and 10 columns this is the first cell of the screen itself, which
    // must stay black.
    EXPECT_EQ(larger.terminal().cell(2, 10).background, (Rgb{0, 0, 0}));
    EXPECT_EQ(larger.mismatch(), "");
}

TEST(Renderer, ATooSmallTerminalShowsANoticeAndKeepsTheScreenForLater) {
    RenderedTerminal shown({{20, 60}, ColourDepth::TrueColour, GlyphSet::Utf8});
    std::mt19937 random(4);
    const Cells first = random_cells(random);
    shown.show(first, 1);
    // Three lines on 20 rows start at (20 - 3) / 2 = 8. This one has 31 characters, leaving 29
    // blanks: 14 on the left and the odd one extra on the right.
    EXPECT_EQ(shown.terminal().row_text(8),
              std::string(14, ' ') + "cpushow needs an 80x24 terminal" + std::string(15, ' '));
    EXPECT_EQ(shown.terminal().row_text(9),
              std::string(21, ' ') + "this one is 60x20" + std::string(22, ' '));
    EXPECT_EQ(
        shown.terminal().row_text(10),
        std::string(10, ' ') + "make it larger, or press Ctrl-C to quit" + std::string(11, ' '));

    Cells second = random_cells(random);
    // A fixed, visible first cell, so that the glyph looked up after the resize is sure to be more
    // than a blank.
    second[0] = {'Q', 0x1F};
    // The new screen cannot be seen yet but must be remembered, since the resize below passes no
    // cells and is expected to show it.
    EXPECT_EQ(shown.show(second, 2), "");  // the notice stays as it is
    shown.resize({25, 80});
    EXPECT_EQ(shown.mismatch(), "");
    EXPECT_EQ(shown.terminal().cell(0, 0).glyph, cp437::unicode[second[0].code]);
}

TEST(Renderer, ResizingRedrawsForTheNewSize) {
    RenderedTerminal shown({{25, 80}, ColourDepth::Colours256, GlyphSet::Utf8});
    std::mt19937 random(6);
    shown.show(random_cells(random), 3);
    // Moves in and out of sizes that fit, and includes terminals too small even for the full
    // notice, such as 3 rows of 10 columns.
    const TerminalSize sizes[] = {{30, 100}, {20, 60}, {24, 80}, {40, 132},
                                  {3, 10},   {1, 200}, {25, 80}, {24, 81}};
    for (const auto size : sizes) {
        shown.resize(size);
        ASSERT_EQ(shown.mismatch(), "") << size.columns << "x" << size.rows;
        // A new screen after each resize checks that the renderer's record of the terminal is
        // right too, and not just the picture the resize produced.
        shown.show(random_cells(random), 5);
        ASSERT_EQ(shown.mismatch(), "") << size.columns << "x" << size.rows;
    }
}

TEST(Renderer, AChangeOfDepthOrGlyphsRedrawsEverything) {
    Renderer renderer;
    std::mt19937 random(12);
    const Cells cells = random_cells(random);
    // No emulator is needed here: the bytes are thrown away, and the frame serves to give the
    // renderer a screen and a profile to differ from.
    static_cast<void>(renderer.frame(cells, 0, {}));  // what the terminal shows first
    // Neither the size nor the cells change, yet all 2000 must be printed again, as the same cell
    // is written differently at another depth. The next call does the same for the glyph set.
    const std::string deeper = renderer.frame({{25, 80}, ColourDepth::Colours16, GlyphSet::Utf8});
    EXPECT_EQ(printed(deeper).size(), 2000u);
    const std::string ascii = renderer.frame({{25, 80}, ColourDepth::Colours16, GlyphSet::Ascii});
    EXPECT_EQ(printed(ascii).size(), 2000u);
}

TEST(Renderer, AnEmptyTerminalGetsNothing) {
    Renderer renderer;
    EXPECT_EQ(
        renderer.frame(TextScreen::Cells{}, 0, {{0, 0}, ColourDepth::TrueColour, GlyphSet::Utf8}),
        "");
    EXPECT_EQ(renderer.frame({{0, 80}, ColourDepth::TrueColour, GlyphSet::Utf8}), "");
    // Shows that the empty frames before it did not leave the renderer stuck: once there is a real
    // size it draws.
    EXPECT_NE(renderer.frame({{25, 80}, ColourDepth::TrueColour, GlyphSet::Utf8}), "");
}

// Screens with runs in them, as the show draws: fills, boxes, blank rows, a
// few scattered cells.
std::vector<Cells> screens_with_runs(unsigned seed, int count) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<Cells> screens;
    // The same cells are edited from one screen to the next, so neighbouring screens differ by
    // twelve runs and one cell and the renderer has both changed and unchanged stretches to deal
    // with.
    Cells cells = filled({' ', 0x17});
    for (int i = 0; i < count; ++i) {
        for (int run = 0; run < 12; ++run) {
            const Cell cell{static_cast<std::uint8_t>(byte(random) % 3 == 0 ? 32 : byte(random)),
                            static_cast<Attribute>(byte(random))};
            // Starts are multiples of 7 up to 1785 and lengths go up to 90, so runs often cross a
            // row end. The last cell reached is 1874, in row 23, so row 24 keeps the fill it began
            // with.
            const auto start = static_cast<std::size_t>(byte(random) * 7);
            const auto length = static_cast<std::size_t>(1 + byte(random) % 90);
            for (std::size_t at = start; at < cells.size() && at < start + length; ++at) {
                cells[at] = cell;
            }
        }
        cells[static_cast<std::size_t>(byte(random) * 7)].code =
            static_cast<std::uint8_t>(byte(random));
        screens.push_back(cells);
    }
    return screens;
}

// A frame cut into its escape sequences and its glyphs, in order.
struct Token {
    // Also true for a carriage return, which moves the cursor and prints nothing.
    bool sequence;
    std::string text;
};

std::vector<Token> tokens(std::string_view bytes) {
    std::vector<Token> found;
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::size_t end = at + 1;
        if (bytes[at] == 0x1B && at + 1 < bytes.size() && bytes[at + 1] == '[') {
            end = at + 2;
            while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) {
                ++end;
            }
            ++end;
        } else if (bytes[at] == 0x1B) {
            // Treats an escape without '[' as three bytes long, which fits choosing a character
            // set. A two-byte escape in a frame would take the next byte with it.
            end = at + 3;  // a character set chosen
        } else {
            const auto lead = static_cast<unsigned char>(bytes[at]);
            end = at + (lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4);
        }
        found.push_back(
            {bytes[at] == 0x1B || bytes[at] == '\r', std::string(bytes.substr(at, end - at))});
        at = end;
    }
    return found;
}

TEST(RendererSequences, NoRepeatOrEraseGoesToATerminalWithoutIt) {
    struct Case {
        const char* name;
        TerminalCapabilities capabilities;
        ColourDepth depth;
    };
    const Case cases[] = {
        {"none", {}, ColourDepth::TrueColour},
        {"screen", screen_like, ColourDepth::Colours256},
        {"repeat only", repeat_only, ColourDepth::Colours16},
        {"erases without bce, in colour", erases_without_bce, ColourDepth::TrueColour},
        {"xterm", xterm_like, ColourDepth::TrueColour},
        {"erases without bce, monochrome", erases_without_bce, ColourDepth::Monochrome},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RenderedTerminal shown({{30, 100}, c.depth, GlyphSet::Utf8, c.capabilities});
        std::size_t repeats = 0;
        std::size_t erases = 0;
        for (const Cells& cells : screens_with_runs(5, 30)) {
            const std::string bytes = shown.show(cells, 1);
            ASSERT_EQ(shown.mismatch(), "");
            repeats += count_final(bytes, "b");
            erases += count_final(bytes, "XK");
            // Checked for each frame, and separately for X and K, since a terminal may have one
            // kind of erase and lack the other.
            if (!c.capabilities.erase_characters) {
                EXPECT_EQ(count_final(bytes, "X"), 0u);
            }
            if (!c.capabilities.erase_line) {
                EXPECT_EQ(count_final(bytes, "K"), 0u);
            }
        }
        // Works in both directions: a terminal that can repeat must see it used at least once, and
        // one that cannot must never get it.
        EXPECT_EQ(repeats > 0, c.capabilities.repeat) << repeats;
        // Erases fill with the default background where they do not take
        // the current one: with colours that is never what is wanted.
        const bool erases_seen =
            (c.capabilities.erase_characters || c.capabilities.erase_line) &&
            (c.capabilities.background_erase || c.depth == ColourDepth::Monochrome);
        // With erases_without_bce the value is false in true colour and true in monochrome, so the
        // same abilities are expected to go unused in one case and used in the other.
        EXPECT_EQ(erases > 0, erases_seen) << erases;
    }
}

// An erase fills with the background, never in reverse video, whatever
// the terminal: blanks that show in reverse (black on light grey, on a
// monochrome terminal) are written as spaces, and the clear that starts a
// frame leaves them to be written.
TEST(RendererSequences, BlanksInReverseVideoAreWrittenNotErased) {
    // 0x70 is black on light grey, which monochrome shows in reverse. The second screen has such
    // blanks on the left half of each row and ordinary ones from column 40 on, so the pen has to
    // change within a row.
    Cells half = filled({' ', 0x70});
    for (std::size_t at = 0; at < half.size(); at += 80) {
        for (std::size_t column = 40; column < 80; ++column) {
            half[at + column] = {' ', 0x07};
        }
    }
    for (const auto& capabilities : {xterm_like, erases_without_bce}) {
        for (const Cells& cells : {filled({' ', 0x70}), half}) {
            RenderedTerminal shown(
                {{25, 80}, ColourDepth::Monochrome, GlyphSet::Utf8, capabilities});
            const std::string bytes = shown.show(cells, 0);
            EXPECT_EQ(shown.mismatch(), "");
            bool reversed = false;
            for (const Token& token : tokens(bytes)) {
                if (token.sequence && token.text.ends_with('m')) {
                    // This depth has no colours, so a 7 in the sequence means reverse video and is
                    // not part of a colour number such as 37 or 47. A colour sequence without a 7
                    // counts as ending it.
                    reversed = token.text.find('7') != std::string::npos;
                } else if (reversed) {
                    EXPECT_FALSE(token.sequence &&
                                 (token.text.ends_with('X') || token.text.ends_with('K')))
                        << "an erase in reverse video";
                }
            }
        }
    }
}

TEST(RendererSequences, ARepeatFollowsItsGlyphDirectly) {
    for (const GlyphSet glyphs : {GlyphSet::Utf8, GlyphSet::Ascii}) {
        RenderedTerminal shown({{25, 80}, ColourDepth::Colours256, glyphs, xterm_like});
        std::size_t repeats = 0;
        for (const Cells& cells : screens_with_runs(17, 30)) {
            const auto found = tokens(shown.show(cells, 0));
            for (std::size_t i = 0; i < found.size(); ++i) {
                if (!found[i].sequence || found[i].text.back() != 'b') {
                    continue;
                }
                ++repeats;
                // Stops the test before the line below looks at the token in front of the first
                // one.
                ASSERT_GT(i, 0u);
                EXPECT_FALSE(found[i - 1].sequence) << "REP after " << found[i - 1].text.substr(1);
                // Not a line-drawing character: terminals differ on which set they repeat it in.
                bool line_drawing = false;
                // Goes through the frame from its start to learn which character set is in force
                // at the repeat: ESC ( 0 selects line drawing and ESC ( B goes back to ASCII. A
                // frame is taken to begin in ASCII.
                for (std::size_t j = 0; j < i; ++j) {
                    if (found[j].text == "\x1b(0") {
                        line_drawing = true;
                    } else if (found[j].text == "\x1b(B") {
                        line_drawing = false;
                    }
                }
                EXPECT_FALSE(line_drawing);
            }
            ASSERT_EQ(shown.mismatch(), "");
        }
        // Without any repeat the checks in the loop would never have run and the test would pass
        // for nothing.
        EXPECT_GT(repeats, 0u);
    }
}

TEST(RendererSequences, WhatCannotBeSeenNeedsNoColourChange) {
    RenderedTerminal shown({{25, 80}, ColourDepth::TrueColour, GlyphSet::Utf8});
    Cells cells = filled({'x', 0x1F});  // white on blue
    shown.show(cells, 0);
    // Blanks in blue with another foreground, then full blocks in blue,
    // blanks on blue themselves, on another background.
    for (int column = 0; column < 10; ++column) {
        // The pen is still white on blue. A blank in 0x1E differs from it in the foreground alone,
        // and a full block in 0x41 covers its red background with blue, so all twenty cells look
        // like blanks under the present pen.
        cells[index_of(5, column)] = {' ', 0x1E};
        cells[index_of(5, column + 10)] = {219, 0x41};
    }
    const std::string bytes = shown.show(cells, 0);
    EXPECT_EQ(count_final(bytes, "m"), 0u) << bytes;
    EXPECT_EQ(shown.mismatch(), "");
}

// A steady full block is a cell of its colour: a blank on it, in every
// depth and glyph set (no block glyph to leave seams, no '#'), or in reverse
// video where the colour cannot be a background (bright by bold, or no
// colours at all). A blinking one stays a glyph, since blanks cannot blink.
TEST(RendererSequences, AFullBlockIsABlankOnItsColour) {
    struct Case {
        ColourDepth depth;
        GlyphSet glyphs;
        Attribute attribute;
        bool reverse;
    };
    const Case cases[] = {
        {ColourDepth::TrueColour, GlyphSet::Utf8, 0x4F, false},
        {ColourDepth::Colours256, GlyphSet::Ascii, 0x4F, false},
        {ColourDepth::Colours16, GlyphSet::Ascii, 0x4F, false},
        {ColourDepth::Colours8, GlyphSet::Utf8, 0x47, false},
        {ColourDepth::Colours8, GlyphSet::Ascii, 0x4F, true},
        {ColourDepth::Monochrome, GlyphSet::Ascii, 0x07, true},
        {ColourDepth::Monochrome, GlyphSet::Utf8, 0x70, false},  // a black block: reverse undone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << static_cast<int>(c.depth) << " "
                                          << static_cast<int>(c.glyphs) << " " << int(c.attribute));
        RenderedTerminal shown({{25, 80}, c.depth, c.glyphs, xterm_like});
        Cells cells = filled({'x', 0x07});
        for (int column = 0; column < 30; ++column) {
            cells[index_of(3, column)] = {219, c.attribute};
        }
        // Adding 0x80 makes this single block blink; it is the one block of the frame that must be
        // printed as a glyph.
        cells[index_of(4, 0)] = {219, static_cast<Attribute>(c.attribute | 0x80)};
        const std::string bytes = shown.show(cells, 0);
        ASSERT_EQ(shown.mismatch(), "");
        const std::u32string glyphs = printed(bytes);
        // The bool on the right counts as 1 or 0, so an ASCII frame must hold exactly one '#',
        // from the blinking cell and none from the thirty steady ones. The next line asks the same
        // of the block glyph in UTF-8.
        EXPECT_EQ(std::count(glyphs.begin(), glyphs.end(), U'#'), c.glyphs == GlyphSet::Ascii);
        EXPECT_EQ(std::count(glyphs.begin(), glyphs.end(), U'█'), c.glyphs == GlyphSet::Utf8);
        const auto cell = shown.terminal().cell(3, 5);
        EXPECT_EQ(cell.glyph, U' ');
        // For 0x4F the foreground is bright white: with 8 colours it cannot be a background and
        // reverse is expected, while 0x47 has plain light grey and needs none.
        EXPECT_EQ(cell.reverse, c.reverse);
    }
}

TEST(RendererSequences, AClearInTheCommonestBackgroundDrawsItsBlanks) {
    RenderedTerminal shown({{25, 80}, ColourDepth::TrueColour, GlyphSet::Utf8, xterm_like});
    Cells cells = filled({' ', 0x17});
    cells[index_of(3, 3)] = {'A', 0x1F};
    const std::string bytes = shown.show(cells, 1);  // the border is blue too
    // A clear in blue already gives 1999 of the 2000 cells their final look, leaving one glyph to
    // print.
    EXPECT_EQ(printed(bytes), U"A");
    EXPECT_EQ(shown.mismatch(), "");
}

TEST(Renderer, TheWholeTerminalIsWrittenWithoutScrolling) {
    RenderedTerminal shown({});
    Cells cells = filled({'w', 0x07});
    cells[index_of(0, 0)].code = 'T';
    cells[index_of(24, 79)].code = 'E';
    shown.show(cells, 0);
    // Had writing the bottom-right cell scrolled the terminal, the T would have left the top row
    // and the E would have moved up one.
    EXPECT_EQ(shown.terminal().cell(0, 0).glyph, U'T');
    EXPECT_EQ(shown.terminal().cell(24, 79).glyph, U'E');
    EXPECT_EQ(shown.mismatch(), "");
}

}  // namespace
}  // namespace cpushow
