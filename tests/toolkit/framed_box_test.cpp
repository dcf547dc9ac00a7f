/*
 * Draws framed boxes on a simulated text screen and compares the result cell by cell. Each table
 * case holds a box, a text and colours together with the rows, shadow spans and cursor that should
 * result. The parameterised test paints that expectation over a copy of the cells taken before the
 * draw, so a stray write shows up as clearly as a missing one. Further tests cover the style
 * numbers, the glyph table that a first draw fills and later draws reuse, and a shadow falling on
 * an earlier box. The last test reuses table cases for four boxes on one pattern.
 */
#include "toolkit/framed_box.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "screen_support.hpp"
#include "simulated/simulated_host.hpp"
#include "toolkit/pattern_fill.hpp"

namespace cpushow {
namespace {

using testing::lettered_screen;
using testing::repeated;

// Glyphs of code page 437.
constexpr unsigned char full = 219, upper = 223, lower = 220;
constexpr unsigned char h1 = 196, v1 = 179, tl1 = 218, tr1 = 191, bl1 = 192, br1 = 217;

// The count leaves out the two corners, so the result is count + 2 characters long. The cases pass
// the text length plus 4: "CPU" gives 7 and an edge of 9.
std::string edge(unsigned char left, int count, unsigned char middle, unsigned char right) {
    return std::string(1, static_cast<char>(left)) + repeated(count, middle) +
           std::string(1, static_cast<char>(right));
}

// Two blanks pad the text on each side, which makes a row 6 longer than its text. It has to match
// the edges: "CPU" gives 1 + 2 + 3 + 2 + 1 = 9.
std::string side_row(unsigned char side, const std::string& text) {
    return std::string(1, static_cast<char>(side)) + "  " + text + "  " +
           std::string(1, static_cast<char>(side));
}

// A stretch of shadow on one row, counted from 1 with both ends included: {13, 39, 47} covers nine
// cells.
struct Span {
    int row;
    int first;
    int last;
};

// What a box should leave on a screen: its rows from (top, left) in the box
// attribute, and the shadow spans, which keep their characters in 7 on 0.
struct ExpectedBox {
    int top;
    int left;
    std::vector<std::string> rows;
    // The background is the high digit and the foreground the low one: 14 on 7 is 0x7E. A
    // foreground of 16 or more sets the top bit as well, so 30 on 1 is 0x80 + 0x10 + 0x0E = 0x9E.
    Attribute attribute;
    // The shadow is two columns wide on the right, from one row below the top, and one row deep
    // below the box, from two columns in. A box on rows 10-12 and columns 37-45 shades columns
    // 46-47 of rows 11 and 12 and columns 39-47 of row 13.
    std::vector<Span> shadow;
};

// Works on its own copy of the cells and returns it, so the caller's cells stay as they were and
// the calls can be chained to lay several boxes over one another.
TextScreen::Cells paint(TextScreen::Cells cells, const ExpectedBox& box) {
    const auto at = [&](int row, int column) -> Cell& {
        // Positions count from 1 and the cells from 0, row after row: row 10, column 37 is 9 * 80
        // + 36 = 756. The index is not checked here, so a case has to keep its box and shadow on
        // the screen.
        return cells[static_cast<std::size_t>((row - 1) * screen_columns + column - 1)];
    };
    for (std::size_t i = 0; i < box.rows.size(); ++i) {
        const std::string& text = box.rows[i];
        for (std::size_t j = 0; j < text.size(); ++j) {
            at(box.top + static_cast<int>(i), box.left + static_cast<int>(j)) =
                Cell{static_cast<std::uint8_t>(text[j]), box.attribute};
        }
    }
    // The shadow comes after the rows because it recolours whatever cells are there by then,
    // including those painted by an earlier call.
    for (const Span& span : box.shadow) {
        for (int column = span.first; column <= span.last; ++column) {
            at(span.row, column).attribute = 0x07;
        }
    }
    return cells;
}

void expect_cells(const TextScreen& screen, const TextScreen::Cells& expected,
                  const std::string& name) {
    for (int row = 1; row <= screen_rows; ++row) {
        for (int column = 1; column <= screen_columns; ++column) {
            const Cell& want =
                expected[static_cast<std::size_t>((row - 1) * screen_columns + column - 1)];
            // The assertion leaves this helper at the first differing cell, so a misplaced box
            // gives one message and not hundreds. The calling test still goes on to its remaining
            // checks.
            ASSERT_EQ(screen.at(row, column), want) << name << " at " << row << "," << column;
        }
    }
}

struct BoxCase {
    const char* name;
    // With no column given the box is centred: the text starts at 41 - length / 2 and the frame
    // three columns before it. "CPU" starts at 40 and its box at 37; 37 characters start at 23 and
    // their box at 20.
    FramedBox box;
    std::string text;
    ColourPair colours;
    // The text is repeated on 1 + extra_lines interior rows, and never on fewer than none: 2 gives
    // three rows between the edges, while -1 and -5 both leave just the two edges.
    ExpectedBox expected;
    // The cursor ends right behind the last cell drawn. With a shadow that is its bottom row, so a
    // span ending at (13, 47) gives (13, 48); without one it is the bottom right corner, so (12,
    // 45) gives (12, 46).
    Cursor cursor_after;
};

// These strings are built at start-up in the order of their definitions, so they must stay above
// the table that copies them.
const std::string cpu_blank_rows[] = {std::string(9, ' '), "   CPU   ", std::string(9, ' ')};
const std::string thirty_seven(37, 'c');
// A text is cut to 60 characters. The ten q's stand exactly where the cut falls, so a single one
// on the screen shows that too much was kept.
const std::string seventy = std::string(60, 'p') + std::string(10, 'q');

// One case to a few lines, as the table is read.
// clang-format off
const BoxCase box_cases[] = {
    {"processor_box_centred", {.row = 10, .shadow = true}, "CPU", {14, 7},
     {10, 37, {cpu_blank_rows[0], cpu_blank_rows[1], cpu_blank_rows[2]}, 0x7E,
      {{11, 46, 47}, {12, 46, 47}, {13, 39, 47}}},
     {13, 48, false}},
    {"processor_box_at_column_5", {.row = 10, .column = 5, .shadow = true}, "CPU", {14, 7},
     {10, 5, {cpu_blank_rows[0], cpu_blank_rows[1], cpu_blank_rows[2]}, 0x7E,
      {{11, 14, 15}, {12, 14, 15}, {13, 7, 15}}},
     {13, 16, false}},
    {"single_line_style", {.row = 10, .style = 1, .shadow = true}, "CPU", {14, 7},
     {10, 37, {edge(tl1, 7, h1, tr1), side_row(v1, "CPU"), edge(bl1, 7, h1, br1)}, 0x7E,
      {{11, 46, 47}, {12, 46, 47}, {13, 39, 47}}},
     {13, 48, false}},
    {"heading_box", {.row = 2, .style = 5, .shadow = true, .extra_lines = 2},
     std::string(20, ' '), {15, 4},
     {2, 28,
      {edge(full, 24, upper, full), side_row(full, std::string(20, ' ')),
       side_row(full, std::string(20, ' ')), side_row(full, std::string(20, ' ')),
       edge(full, 24, lower, full)},
      0x4F,
      {{3, 54, 55}, {4, 54, 55}, {5, 54, 55}, {6, 54, 55}, {7, 30, 55}}},
     {7, 56, false}},
    {"dos_version_box", {.row = 20, .column = 5, .shadow = true}, std::string(7, ' '), {14, 7},
     {20, 5, {std::string(13, ' '), std::string(13, ' '), std::string(13, ' ')}, 0x7E,
      {{21, 18, 19}, {22, 18, 19}, {23, 7, 19}}},
     {23, 20, false}},
    {"contact_box", {.row = 17, .style = 1, .shadow = true}, std::string(37, ' '), {13, 4},
     {17, 20,
      {edge(tl1, 41, h1, tr1), side_row(v1, std::string(37, ' ')), edge(bl1, 41, h1, br1)},
      0x4D,
      {{18, 63, 64}, {19, 63, 64}, {20, 22, 64}}},
     {20, 65, false}},
    {"thirty_seven_characters_at_row_17", {.row = 17, .style = 1, .shadow = true},
     thirty_seven, {15, 1},
     {17, 20, {edge(tl1, 41, h1, tr1), side_row(v1, thirty_seven), edge(bl1, 41, h1, br1)},
      0x1F,
      {{18, 63, 64}, {19, 63, 64}, {20, 22, 64}}},
     {20, 65, false}},
    {"text_on_every_interior_row",
     {.row = 5, .column = 10, .style = 4, .shadow = true, .extra_lines = 2},
     "AB", {15, 1},
     {5, 10,
      {edge(201, 6, 205, 187), side_row(186, "AB"), side_row(186, "AB"), side_row(186, "AB"),
       edge(200, 6, 205, 188)},
      0x1F,
      {{6, 18, 19}, {7, 18, 19}, {8, 18, 19}, {9, 18, 19}, {10, 12, 19}}},
     {10, 20, false}},
    {"extra_lines_minus_one_draws_two_edges",
     {.row = 8, .style = 2, .shadow = true, .extra_lines = -1},
     "XYZ", {15, 1},
     {8, 37, {edge(213, 7, 205, 184), edge(212, 7, 205, 190)}, 0x1F,
      {{9, 46, 47}, {10, 39, 47}}},
     {10, 48, false}},
    {"extra_lines_minus_five_draws_two_edges",
     {.row = 8, .style = 2, .shadow = true, .extra_lines = -5},
     "XYZ", {15, 1},
     {8, 37, {edge(213, 7, 205, 184), edge(212, 7, 205, 190)}, 0x1F,
      {{9, 46, 47}, {10, 39, 47}}},
     {10, 48, false}},
    {"empty_text", {.row = 3, .style = 3, .shadow = true}, "", {15, 1},
     {3, 38, {edge(214, 4, 196, 183), side_row(186, ""), edge(211, 4, 196, 189)}, 0x1F,
      {{4, 44, 45}, {5, 44, 45}, {6, 40, 45}}},
     {6, 46, false}},
    {"text_cut_to_sixty", {.row = 15, .style = 6, .shadow = true}, seventy, {15, 1},
     {15, 8,
      {edge(full, 64, full, full), side_row(full, std::string(60, 'p')),
       edge(full, 64, full, full)},
      0x1F,
      {{16, 74, 75}, {17, 74, 75}, {18, 10, 75}}},
     {18, 76, false}},
    {"no_shadow", {.row = 10, .style = 1}, "CPU", {14, 7},
     {10, 37, {edge(tl1, 7, h1, tr1), side_row(v1, "CPU"), edge(bl1, 7, h1, br1)}, 0x7E, {}},
     {12, 46, false}},
    {"blinking_colours", {.row = 10, .style = 1, .shadow = true}, "CPU", {30, 1},
     {10, 37, {edge(tl1, 7, h1, tr1), side_row(v1, "CPU"), edge(bl1, 7, h1, br1)}, 0x9E,
      {{11, 46, 47}, {12, 46, 47}, {13, 39, 47}}},
     {13, 48, false}},
};
// clang-format on

void PrintTo(const BoxCase& c, std::ostream* os) { *os << c.name; }

class FramedBoxCase : public ::testing::TestWithParam<BoxCase> {};

TEST_P(FramedBoxCase, DrawsItsGeometryGlyphsAndShadowAndNothingElse) {
    const BoxCase& c = GetParam();
    SimulatedHost host;
    Console console{host, lettered_screen()};
    console_set_colours(console, c.colours.foreground, c.colours.background);
    // The snapshot has to lie between setting the colours and drawing, as the expectation is
    // painted over its cells.
    const TextScreen before = console.screen();
    // A new table for each case makes the draw fill its own glyphs, so no case depends on one that
    // ran before.
    FrameGlyphs glyphs;
    draw_framed_box(console, glyphs, c.box, c.text);

    expect_cells(console.screen(), paint(before.cells(), c.expected), c.name);
    // The shadow is in 7 on 0, so finding the case's colours here means that drawing it did not
    // leave them changed.
    EXPECT_EQ(console.screen().colours(), c.colours) << c.name;
    EXPECT_EQ(console.screen().cursor(), c.cursor_after) << c.name;
}

// The case names become part of the test names, so they must be unique and hold just letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(EdgeCases, FramedBoxCase, ::testing::ValuesIn(box_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FramedBoxStyles, EveryStyleOutsideOneToSixDrawsTheBlankSet) {
    // Each call has its own host, console and glyph table, so the cells it returns depend on the
    // style alone.
    const auto draw = [](int style) {
        SimulatedHost host;
        Console console{host, lettered_screen()};
        console_set_colours(console, 14, 7);
        FrameGlyphs glyphs;
        draw_framed_box(console, glyphs,
                        {.row = 10, .style = style, .shadow = true, .extra_lines = 1}, "CPU");
        return console.screen().cells();
    };
    const TextScreen::Cells blank_set = draw(0);
    for (const int style : {7, 8, -1, 100, 32767, -32768}) {
        EXPECT_EQ(draw(style), blank_set) << style;
    }
    // Without this half the test would also pass if the style were ignored altogether.
    for (const int style : {1, 2, 3, 4, 5, 6}) {
        EXPECT_NE(draw(style), blank_set) << style;
    }
}

// The box has no style, yet the draw fills all seven sets of eight. A set runs top left, top, top
// right, left, right, bottom left, bottom, bottom right; style 1 is entries 1-8, style 5 entries
// 33-40, and the blanks are 49-56.
TEST(FrameGlyphTable, TheFirstBoxFillsAllFiftySixEntries) {
    const std::uint8_t expected[56] = {218, 196, 191, 179, 179, 192, 196, 217, 213, 205, 184, 179,
                                       179, 212, 205, 190, 214, 196, 183, 186, 186, 211, 196, 189,
                                       201, 205, 187, 186, 186, 200, 205, 188, 219, 223, 219, 219,
                                       219, 219, 220, 219, 219, 219, 219, 219, 219, 219, 219, 219,
                                       32,  32,  32,  32,  32,  32,  32,  32};
    SimulatedHost host;
    Console console{host};
    FrameGlyphs glyphs;
    ASSERT_FALSE(glyphs.filled);
    draw_framed_box(console, glyphs, {.row = 10, .shadow = true}, "CPU");
    EXPECT_TRUE(glyphs.filled);
    for (int index = 1; index <= 56; ++index) {
        // entry() counts from 1 and the array from 0, hence the index - 1.
        EXPECT_EQ(glyphs.entry(index), std::string(1, static_cast<char>(expected[index - 1])))
            << index;
    }
}

TEST(FrameGlyphTable, AFilledTableIsUsedAsItIs) {
    SimulatedHost host;
    Console console{host};
    FrameGlyphs glyphs;
    for (auto& entry : glyphs.entries) {
        entry = "*";
    }
    // The flag is what keeps the asterisks: a draw that finds it set does not write the glyphs
    // again.
    glyphs.filled = true;
    draw_framed_box(console, glyphs, {.row = 3, .column = 1, .style = 1}, "ab");
    EXPECT_EQ(testing::row_chars(console.screen(), 3, 1, 8), "********");
    // Just the frame comes from the table. The padding on both sides of the text stays blank, even
    // with all entries replaced.
    EXPECT_EQ(testing::row_chars(console.screen(), 4, 1, 8), "*  ab  *");
    EXPECT_EQ(glyphs.entry(1), "*");
}

TEST(FrameGlyphTable, AnEmptyTableNotMarkedFilledIsRebuilt) {
    SimulatedHost host;
    Console console{host};
    FrameGlyphs glyphs;
    // entries[0] is what entry(1) returns. A stray value there must not count as a filled table,
    // as the flag alone decides.
    glyphs.entries[0] = "?";
    draw_framed_box(console, glyphs, {.row = 3, .column = 1, .style = 1}, "ab");
    EXPECT_EQ(glyphs.entry(1), std::string(1, static_cast<char>(218)));
    EXPECT_EQ(console.screen().at(3, 1).code, 218);
}

TEST(FramedBoxShadow, FallsOnEarlierBoxesKeepingTheirCharacters) {
    SimulatedHost host;
    Console console{host, lettered_screen()};
    FrameGlyphs glyphs;
    console_set_colours(console, 15, 4);
    draw_framed_box(console, glyphs, {.row = 5, .column = 20, .style = 1},
                    "under");  // rows 5-7, columns 20-30
    // Taken between the two draws, so it holds the characters of the earlier box that the shadow
    // has to keep.
    const TextScreen before = console.screen();
    console_set_colours(console, 14, 7);
    draw_framed_box(console, glyphs,
                    {.row = 3, .column = 10, .style = 4, .shadow = true, .extra_lines = 1},
                    "over!");  // right shadow: columns 21-22

    const TextScreen& screen = console.screen();
    // The second box covers rows 3-6 and columns 10-20. Rows 4-6 of these columns are its right
    // shadow, and row 7 is the end of its bottom shadow, which runs from 12 to 22.
    for (int row = 4; row <= 7; ++row) {
        for (const int column : {21, 22}) {
            EXPECT_EQ(screen.at(row, column), (Cell{before.at(row, column).code, 0x07}))
                << row << "," << column;
        }
    }
    EXPECT_EQ(screen.at(5, 21).code, 196) << "the top edge of the earlier box shows through";
    // Column 20 was the side of the earlier box and 21-22 its padding, so a blank is the character
    // to be kept here.
    EXPECT_EQ(screen.at(6, 22).code, ' ');
    EXPECT_EQ(screen.at(7, 23), before.at(7, 23)) << "beyond the shadow nothing changes";
}

// The report and contact screens draw their boxes over the pattern in this
// order; at the end every cell is the pattern, a box cell or a shadowed
// pattern cell.
TEST(FramedBoxLayouts, TheReportAndContactBoxesStandTogetherOnThePattern) {
    SimulatedHost host;
    Console console{host};
    console_set_colours(console, 15, 1);
    fill_pattern(console, 1);
    const TextScreen pattern = console.screen();
    FrameGlyphs glyphs;

    console_set_colours(console, 15, 4);
    draw_framed_box(console, glyphs, {.row = 2, .style = 5, .shadow = true, .extra_lines = 2},
                    std::string(20, ' '));
    console_set_colours(console, 14, 7);
    draw_framed_box(console, glyphs, {.row = 10, .shadow = true}, "CPU");
    draw_framed_box(console, glyphs, {.row = 20, .column = 5, .shadow = true}, std::string(7, ' '));
    console_set_colours(console, 13, 4);
    draw_framed_box(console, glyphs, {.row = 17, .style = 1, .shadow = true}, std::string(37, ' '));

    TextScreen::Cells expected = pattern.cells();
    // This paints in table order, with the processor box before the heading, unlike the draws
    // above. The result is the same because none of the four boxes and shadows overlap.
    for (const BoxCase& c : box_cases) {
        const std::string name = c.name;
        if (name == "heading_box" || name == "processor_box_centred" || name == "dos_version_box" ||
            name == "contact_box") {
            expected = paint(expected, c.expected);
        }
    }
    expect_cells(console.screen(), expected, "report and contact");
    EXPECT_EQ(console.screen().at(20, 22), (Cell{245, 0x07})) << "contact shadow row starts at 22";
    // The cell lies between two shadows: the contact one starts at column 22, and the one of the
    // version box covers columns 18-19 from row 21 on. It therefore keeps the pattern's glyph for
    // even rows and its colours.
    EXPECT_EQ(console.screen().at(20, 21), (Cell{245, 0x1F}));
    EXPECT_EQ(console.screen().at(20, 17), (Cell{32, 0x7E})) << "the version box ends at 17";
}

}  // namespace
}  // namespace cpushow
