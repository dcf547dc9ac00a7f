/*
 * Drives a text screen of 25 rows and 80 columns by printing, moving the cursor, changing colours
 * and scrolling, then reads back cells, cursor, colours and revision. Most scroll checks start
 * from a screen with a different letter in each row, so the letter found in a row tells how far
 * the text has moved. A recurring theme is the pending wrap: filling column 80 moves nothing until
 * more output comes. Scrolls caused by output move rows 1 to 24 and leave row 25 alone, while
 * window scrolls can reach it. Each test builds its own screens.
 */
#include "console/text_screen.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace cpushow {
namespace {

// A screen whose rows are told apart by their characters: row r holds 'A' + r - 1.
TextScreen lettered_screen() {
    TextScreen screen;
    for (int row = 1; row <= screen_rows; ++row) {
        // Each print fills its row and leaves a wrap pending. Setting the cursor ends that wrap,
        // so the next row is written without a scroll, and the call after the loop does the same
        // for row 25.
        screen.set_cursor(row, 1);
        screen.print(std::string(80, static_cast<char>('A' + row - 1)));
    }
    screen.set_cursor(1, 1);
    return screen;
}

// Column 1 stands for the whole row, which works while a row holds one repeated character. A row
// blanked by a scroll gives a space.
char row_letter(const TextScreen& screen, int row) {
    return static_cast<char>(screen.cell_char(row, 1));
}

// The reported position is row 24, column 1, where the next character would go, although the last
// one was written on row 25.
TEST(TextScreenWrap, EightyCharactersOnRow25LeaveTheWrapPendingAndScrollNothing) {
    TextScreen screen = lettered_screen();
    screen.set_cursor(25, 1);
    screen.print(std::string(80, 'z'));
    for (int row = 1; row <= 24; ++row) {
        EXPECT_EQ(row_letter(screen, row), 'A' + row - 1) << "row " << row;
    }
    EXPECT_EQ(screen.cell_char(25, 80), 'z');
    EXPECT_EQ(screen.cursor_row(), 24);
    EXPECT_EQ(screen.cursor_column(), 1);
    // Moving the cursor drops the pending wrap, so "ok" lands exactly here with no line end before
    // it.
    screen.set_cursor(2, 1);
    screen.print("ok");
    EXPECT_EQ(screen.cell_char(2, 1), 'o');
    EXPECT_EQ(screen.cursor_row(), 2);
    EXPECT_EQ(screen.cursor_column(), 3);
}

// The row a scroll brings in is blanks in the current colours, not in the
// colours of the row it replaces nor the plain 07h.
void expect_blank_row_in(const TextScreen& screen, int row, int from_column, Attribute attribute) {
    // The assertions leave only this helper at the first wrong column; the calling test carries
    // on. from_column skips the cells that were printed after the scroll.
    for (int column = from_column; column <= screen_columns; ++column) {
        ASSERT_EQ(screen.cell_char(row, column), ' ') << "column " << column;
        ASSERT_EQ(screen.cell_attribute(row, column), attribute) << "column " << column;
    }
}

TEST(TextScreenWrap, ACharacterAfterAFullRow24ScrollsRowsOneTo24) {
    TextScreen screen = lettered_screen();
    screen.set_cursor(24, 1);
    screen.print(std::string(80, 'z'));
    EXPECT_EQ(row_letter(screen, 1), 'A');
    // The colours change after row 24 is full but before the scroll, which comes with the "q". The
    // new row therefore has 1 * 16 + 14 = 0x1E, the colours at the time of the scroll and not
    // those of the text that filled the row.
    screen.set_colours(14, 1);
    screen.print("q");
    EXPECT_EQ(row_letter(screen, 1), 'B');
    EXPECT_EQ(row_letter(screen, 23), 'z');
    EXPECT_EQ(screen.cell_char(24, 1), 'q');
    EXPECT_EQ(screen.cell_attribute(24, 1), 0x1E);
    expect_blank_row_in(screen, 24, 2, 0x1E);
    EXPECT_EQ(row_letter(screen, 25), 'Y');
    EXPECT_EQ(screen.cell_attribute(25, 1), 0x07);
}

// A full row 25 leaves the wrap pending; the next character is written after
// one scroll of rows 1-24, at row 24, column 1, and row 25 stays.
TEST(TextScreenWrap, ACharacterAfterAFullRow25LandsAtRow24Column1) {
    TextScreen screen = lettered_screen();
    screen.set_cursor(25, 1);
    screen.print(std::string(80, 'z'));
    screen.set_colours(15, 4);
    screen.print("q");
    EXPECT_EQ(row_letter(screen, 1), 'B');
    // X is the letter of row 24, moved up by the one scroll. The row of z is on row 25, outside
    // the scrolled area, so it does not appear here.
    EXPECT_EQ(row_letter(screen, 23), 'X');
    EXPECT_EQ(screen.cell_char(24, 1), 'q');
    EXPECT_EQ(screen.cell_attribute(24, 1), 0x4F);
    expect_blank_row_in(screen, 24, 2, 0x4F);
    EXPECT_EQ(screen.cell_char(25, 1), 'z');
    EXPECT_EQ(screen.cell_char(25, 80), 'z');
    EXPECT_EQ(screen.cursor(), (Cursor{24, 2, false}));
}

// print_line with a wrap pending gives one line end, not one for the wrap
// and one for the line: an empty text moves to the next row's start, and on
// row 24 scrolls once.
TEST(TextScreenWrap, PrintLineWithAWrapPendingEndsTheLineOnce) {
    // A word does use up the wrap before it is written, and its own line end follows. On row 24
    // that makes two scrolls, so row 1 ends up holding C; on row 5 the word goes to row 6 and the
    // cursor to row 7.
    const struct {
        const char* name;
        int row;
        std::string text;
        Cursor after;
        char first_row_after;  // the letter row 1 holds afterwards
    } cases[] = {
        {"empty text on row 5", 5, "", {6, 1, false}, 'A'},
        {"a word on row 5", 5, "ok", {7, 1, false}, 'A'},
        {"empty text on row 24", 24, "", {24, 1, false}, 'B'},
        {"a word on row 24", 24, "ok", {24, 1, false}, 'C'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TextScreen screen = lettered_screen();
        screen.set_cursor(c.row, 1);
        screen.print(std::string(80, 'z'));
        screen.print_line(c.text);
        EXPECT_EQ(screen.cursor(), c.after);
        EXPECT_EQ(row_letter(screen, 1), c.first_row_after);
        EXPECT_EQ(row_letter(screen, 25), 'Y');
    }
}

// Leaving row 25 takes the cursor up to row 24, and rows 1 to 24 scroll to free that row. Row 25
// is not part of the scroll and keeps its letter.
TEST(TextScreenWrap, ALineEndOnRow25ContinuesOnRow24) {
    TextScreen screen = lettered_screen();
    screen.set_cursor(25, 1);
    screen.print_line("");
    EXPECT_EQ(row_letter(screen, 1), 'B');
    EXPECT_EQ(screen.cell_char(24, 1), ' ');
    EXPECT_EQ(row_letter(screen, 25), 'Y');
    EXPECT_EQ(screen.cursor(), (Cursor{24, 1, false}));
}

// Columns 78 to 80 leave room for three characters. Five do not fit, so the text moves as a whole
// instead of being split, and the old letters stay in the three cells it skipped.
TEST(TextScreenWrap, ATextThatDoesNotFitStartsOnTheNextRow) {
    TextScreen screen = lettered_screen();
    screen.set_cursor(5, 78);
    screen.print("12345");
    EXPECT_EQ(screen.cell_char(5, 78), 'E');
    EXPECT_EQ(screen.cell_char(5, 80), 'E');
    EXPECT_EQ(screen.cell_char(6, 1), '1');
    EXPECT_EQ(screen.cell_char(6, 5), '5');
    EXPECT_EQ(screen.cursor(), (Cursor{6, 6, false}));
}

// Three characters fit exactly, so the text is not moved. cursor() gives the stored state, still
// on column 80 with the wrap pending, while cursor_row() and cursor_column() give the place of the
// next character.
TEST(TextScreenWrap, AThreeCharacterTextAtColumn78FillsTheRowAndLeavesTheWrapPending) {
    TextScreen screen = lettered_screen();
    screen.set_cursor(5, 78);
    screen.print("xyz");
    EXPECT_EQ(screen.cell_char(5, 80), 'z');
    EXPECT_EQ(screen.cursor(), (Cursor{5, 80, true}));
    EXPECT_EQ(screen.cursor_row(), 6);
    EXPECT_EQ(screen.cursor_column(), 1);
    EXPECT_EQ(row_letter(screen, 1), 'A');
}

// Unlike print_line with an empty text, which ends the line, an empty print leaves both the cells
// and the pending wrap as they are.
TEST(TextScreenWrap, AnEmptyTextKeepsThePendingWrap) {
    TextScreen screen;
    screen.set_cursor(3, 1);
    screen.print(std::string(80, 'x'));
    const auto before = screen.cells();
    screen.print("");
    EXPECT_EQ(screen.cursor(), (Cursor{3, 80, true}));
    EXPECT_EQ(screen.cells(), before);
}

TEST(TextScreenWrap, WithAWrapPendingAnyTextStartsAtColumnOneOfTheNextRow) {
    TextScreen screen;
    screen.set_cursor(3, 1);
    screen.print(std::string(80, 'x'));
    screen.print("y");
    EXPECT_EQ(screen.cell_char(4, 1), 'y');
    EXPECT_EQ(screen.cursor(), (Cursor{4, 2, false}));
}

// From column 1 the 200 characters split into 80 + 80 + 40, so the last one is at row 4, column
// 40. A text longer than a row is split at column 80.
TEST(TextScreenWrap, ALongTextRunsOnOverTheFollowingRows) {
    TextScreen screen;
    screen.set_cursor(2, 1);
    screen.print(std::string(200, 'w'));
    EXPECT_EQ(screen.cell_char(3, 80), 'w');
    EXPECT_EQ(screen.cell_char(4, 40), 'w');
    EXPECT_EQ(screen.cell_char(4, 41), ' ');
    EXPECT_EQ(screen.cursor(), (Cursor{4, 41, false}));
}

// Pairs the row that gets filled with the row cursor_row() must then report.
struct WrapReport {
    int row;
    int reported_row;
};

// GoogleTest finds this overload by argument lookup and uses it to print the parameter, which
// would otherwise appear as raw bytes.
void PrintTo(const WrapReport& c, std::ostream* out) { *out << "row " << c.row; }

class CursorReportWhileWrapPending : public ::testing::TestWithParam<WrapReport> {};

TEST_P(CursorReportWhileWrapPending, ReportsTheRowTheNextCharacterGoesTo) {
    TextScreen screen;
    screen.set_cursor(GetParam().row, 1);
    screen.print(std::string(80, '#'));
    EXPECT_EQ(screen.cursor_row(), GetParam().reported_row);
    EXPECT_EQ(screen.cursor_column(), 1);
    EXPECT_TRUE(screen.cursor().wrap_pending) << "reporting must not end the wrap";
}

// The reported row is the next one down to row 24. Filling row 24 or row 25 gives 24 in both
// cases, because output continues there after a scroll.
INSTANTIATE_TEST_SUITE_P(Rows, CursorReportWhileWrapPending,
                         ::testing::Values(WrapReport{1, 2}, WrapReport{12, 13}, WrapReport{23, 24},
                                           WrapReport{24, 24}, WrapReport{25, 24}));

// The low four bits hold the foreground modulo 16 and the next three the background modulo 8; a
// foreground of 16 or more sets the top bit. So 20 on 3 gives 0x80 + 0x30 + 0x04 = 0xB4, and 31 on
// 15 gives 0xFF.
TEST(TextScreenColours, AttributeFromTheColourPair) {
    struct Case {
        int fg, bg;
        Attribute attribute;
    };
    const Case cases[] = {{7, 0, 0x07},   {15, 1, 0x1F}, {20, 3, 0xB4}, {14, 7, 0x7E},
                          {31, 15, 0xFF}, {16, 8, 0x80}, {0, 0, 0x00}};
    for (const auto& c : cases) {
        TextScreen screen;
        screen.set_colours(c.fg, c.bg);
        screen.print("x");
        EXPECT_EQ(screen.cell_attribute(1, 1), c.attribute) << c.fg << " on " << c.bg;
        // The pair is reported as it was set. It could not be worked back from the attribute,
        // since a background of 15 leaves only 7 there.
        EXPECT_EQ(screen.colours(), (ColourPair{c.fg, c.bg}));
    }
}

// Foregrounds run from 0 to 31 and backgrounds from 0 to 15. One bad half rejects the pair as a
// whole: 7 on 16 must not change the foreground to 7.
TEST(TextScreenColours, ColoursOutsideTheirRangesAreIgnored) {
    const ColourPair bad[] = {{32, 0}, {-1, 0}, {7, 16}, {7, -1}, {1000, 1000}};
    for (const auto& colours : bad) {
        TextScreen screen;
        screen.set_colours(15, 1);
        screen.set_colours(colours.foreground, colours.background);
        EXPECT_EQ(screen.colours(), (ColourPair{15, 1}));
        EXPECT_EQ(screen.attribute(), 0x1F);
    }
}

// Row 25 is cleared too, unlike with a form feed, which stops at row 24.
TEST(TextScreenClear, ClearsEveryCellInTheCurrentColoursAndHomesTheCursor) {
    TextScreen screen = lettered_screen();
    screen.set_cursor(10, 10);
    screen.set_colours(15, 1);
    screen.clear();
    for (const Cell& cell : screen.cells()) {
        ASSERT_EQ(cell, (Cell{32, 0x1F}));
    }
    EXPECT_EQ(screen.cursor(), (Cursor{1, 1, false}));
}

TEST(TextScreenCells, CodeZeroReadsAsBlankButKeepsItsAttribute) {
    TextScreen screen;
    screen.set_colours(4, 2);
    // The length is given explicitly because a plain character pointer would end at the zero and
    // print nothing. at() then shows the stored code, while cell_char() turns 0 into 32.
    screen.print(std::string(1, '\0'));
    EXPECT_EQ(screen.at(1, 1).code, 0);
    EXPECT_EQ(screen.cell_char(1, 1), 32);
    EXPECT_EQ(screen.cell_attribute(1, 1), 0x24);
}

TEST(TextScreenCells, GlyphCodesAreStoredAsThemselves) {
    // Everything but the ten control codes is a glyph, code 15 and 27 included.
    const std::uint8_t glyphs[] = {0, 1, 6, 8, 14, 15, 27, 32, 127, 176, 219, 255};
    for (const std::uint8_t code : glyphs) {
        TextScreen screen;
        screen.print(std::string(1, static_cast<char>(code)));
        EXPECT_EQ(screen.at(1, 1).code, code);
        // The code is streamed as an int because a std::uint8_t would be written as a character.
        EXPECT_EQ(screen.cursor(), (Cursor{1, 2, false})) << int{code};
    }
}

TEST(TextScreenCells, ExactlyTheTenControlCodesWriteNoGlyph) {
    int controls = 0;
    for (int code = 0; code <= 255; ++code) {
        TextScreen screen;
        screen.set_cursor(5, 5);
        screen.print(std::string(1, static_cast<char>(code)));
        // Both conditions are needed. Code 28 also moves the cursor from column 5 to column 6 but
        // stores nothing, and a cell could already hold the code being printed.
        const bool glyph_written =
            screen.at(5, 5).code == code && screen.cursor() == Cursor{5, 6, false};
        const auto byte = static_cast<std::uint8_t>(code);
        // As both sides are bool, unequal means that exactly one of them holds: a code either
        // writes its glyph or is a control code.
        EXPECT_NE(glyph_written, is_control_code(byte)) << code;
        controls += is_control_code(byte) ? 1 : 0;
    }
    EXPECT_EQ(controls, 10);
}

// Rows and columns count from 1, so 0 is already outside. A bad position leaves the cursor where
// it was, and reading one gives a blank in 07h.
TEST(TextScreenCells, PositionsOutsideTheScreenAreIgnored) {
    TextScreen screen;
    screen.set_cursor(7, 9);
    const int bad[][2] = {{0, 1}, {26, 1}, {1, 0}, {1, 81}, {-5, -5}, {25, 81}};
    for (const auto& position : bad) {
        screen.set_cursor(position[0], position[1]);
        EXPECT_EQ(screen.cursor(), (Cursor{7, 9, false}));
        EXPECT_EQ(screen.cell_char(position[0], position[1]), 32);
        EXPECT_EQ(screen.cell_attribute(position[0], position[1]), 0x07);
    }
}

TEST(TextScreenCells, SetCursorEndsAPendingWrap) {
    TextScreen screen;
    screen.print(std::string(80, 'x'));
    // The cursor already stands on this cell, but setting it still ends the wrap, so "y" replaces
    // the last x instead of going to row 2.
    screen.set_cursor(1, 80);
    screen.print("y");
    EXPECT_EQ(screen.cell_char(1, 80), 'y');
    EXPECT_EQ(screen.cell_char(2, 1), ' ');
}

// The control codes: where the cursor goes and what they write.
struct ControlCase {
    const char* name;
    int row, column;
    // When this is set, column is not used: the test fills the row from column 1 to get the wrap,
    // and the table puts 0 there.
    bool wrap_pending;
    std::uint8_t code;
    Cursor after;
};

void PrintTo(const ControlCase& c, std::ostream* out) { *out << c.name; }

class ControlCodes : public ::testing::TestWithParam<ControlCase> {};

TEST_P(ControlCodes, MoveTheCursorAsThePcConsoleDoes) {
    const ControlCase& c = GetParam();
    TextScreen screen;
    screen.set_cursor(c.row, c.wrap_pending ? 1 : c.column);
    if (c.wrap_pending) {
        screen.print(std::string(80, '-'));
    }
    // The code comes in a print of its own, so a pending wrap ends the line before the code acts.
    // A tab then starts at row 6, column 1 and reaches column 9; cursor left steps from there back
    // to row 5, column 80.
    screen.print(std::string(1, static_cast<char>(c.code)));
    EXPECT_EQ(screen.cursor(), c.after);
}

// Tab stops are columns 1, 9, 17 and so on. From column 75 the next would be 81, so the blanks end
// at column 80 and leave a wrap pending. Cursor moves do not scroll: at the edge of rows 1 to 24
// they stay put, and on row 25 up, down, right from column 80 and left from column 1 do nothing.
// The names become part of the test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, ControlCodes,
    ::testing::Values(
        ControlCase{"BellStays", 5, 7, false, 7, {5, 7, false}},
        ControlCase{"TabFromColumn1", 5, 1, false, 9, {5, 9, false}},
        ControlCase{"TabFromColumn9", 5, 9, false, 9, {5, 17, false}},
        ControlCase{"TabFromColumn12", 5, 12, false, 9, {5, 17, false}},
        ControlCase{"TabFromColumn75", 5, 75, false, 9, {5, 80, true}},
        ControlCase{"TabWithWrapPending", 5, 0, true, 9, {6, 9, false}},
        ControlCase{"LineFeed", 5, 30, false, 10, {6, 1, false}},
        ControlCase{"CarriageReturn", 5, 30, false, 13, {6, 1, false}},
        ControlCase{"LineFeedOnRow25", 25, 30, false, 10, {24, 1, false}},
        ControlCase{"Home", 12, 30, false, 11, {1, 1, false}},
        ControlCase{"FormFeed", 12, 30, false, 12, {1, 1, false}},
        ControlCase{"RightInRow", 5, 30, false, 28, {5, 31, false}},
        ControlCase{"RightFromColumn80", 5, 80, false, 28, {6, 1, false}},
        ControlCase{"RightFromColumn80Row24Stays", 24, 80, false, 28, {24, 80, false}},
        ControlCase{"RightFromColumn80Row25Stays", 25, 80, false, 28, {25, 80, false}},
        ControlCase{"LeftInRow", 5, 30, false, 29, {5, 29, false}},
        ControlCase{"LeftFromColumn1", 5, 1, false, 29, {4, 80, false}},
        ControlCase{"LeftFromColumn1Row1Stays", 1, 1, false, 29, {1, 1, false}},
        ControlCase{"LeftFromColumn1Row25Stays", 25, 1, false, 29, {25, 1, false}},
        ControlCase{"LeftWithWrapPending", 5, 0, true, 29, {5, 80, false}},
        ControlCase{"Up", 5, 30, false, 30, {4, 30, false}},
        ControlCase{"UpFromRow1Stays", 1, 30, false, 30, {1, 30, false}},
        ControlCase{"UpFromRow25Stays", 25, 30, false, 30, {25, 30, false}},
        ControlCase{"Down", 5, 30, false, 31, {6, 30, false}},
        ControlCase{"DownFromRow24Stays", 24, 30, false, 31, {24, 30, false}},
        ControlCase{"DownFromRow25Stays", 25, 30, false, 31, {25, 30, false}}),
    [](const auto& info) { return std::string(info.param.name); });

// Codes 28 and 29 inside one print, right after the character that filled
// column 80: the wrap is still pending when they come (a separate print
// would end the line first). The character after them shows where they left
// the cursor.
TEST(TextScreenControls, CursorRightAndLeftWithTheWrapPendingInsideOnePrint) {
    // Where cursor right stays, on rows 24 and 25, the wrap remains pending and the "q" causes one
    // scroll, so row 1 holds B. Cursor left ends the wrap, so the "q" overwrites the z in column
    // 80 and nothing scrolls.
    const struct {
        const char* name;
        int row;
        std::uint8_t code;
        int row_of_next, column_of_next;
        char first_row_after;
    } cases[] = {
        {"right goes to the next row", 5, 28, 6, 1, 'A'},
        {"right on row 24 stays, and the next character scrolls", 24, 28, 24, 1, 'B'},
        {"right on row 25 stays, and the next character scrolls", 25, 28, 24, 1, 'B'},
        {"left goes back onto column 80", 5, 29, 5, 80, 'A'},
        {"left on row 25 goes back onto column 80", 25, 29, 25, 80, 'A'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TextScreen screen = lettered_screen();
        screen.set_cursor(c.row, 1);
        screen.set_colours(14, 1);
        screen.print(std::string(80, 'z') + static_cast<char>(c.code) + "q");
        EXPECT_EQ(screen.cell_char(c.row_of_next, c.column_of_next), 'q');
        EXPECT_EQ(screen.cell_attribute(c.row_of_next, c.column_of_next), 0x1E);
        EXPECT_EQ(row_letter(screen, 1), c.first_row_after);
    }
}

// A tab overwrites what it passes: from column 3 it blanks columns 3 to 8 and stops on column 9,
// which keeps its letter.
TEST(TextScreenControls, TabWritesBlanksInTheCurrentColours) {
    TextScreen screen = lettered_screen();
    screen.set_colours(14, 1);
    screen.set_cursor(3, 3);
    screen.print("\t");
    for (int column = 3; column <= 8; ++column) {
        EXPECT_EQ(screen.at(3, column), (Cell{32, 0x1E})) << column;
    }
    EXPECT_EQ(screen.cell_char(3, 9), 'C');
}

TEST(TextScreenControls, FormFeedBlanksRows1To24AndKeepsRow25) {
    TextScreen screen = lettered_screen();
    screen.set_colours(2, 0);
    screen.print("\f");
    for (int row = 1; row <= 24; ++row) {
        for (int column = 1; column <= 80; ++column) {
            ASSERT_EQ(screen.at(row, column), (Cell{32, 0x02}));
        }
    }
    EXPECT_EQ(row_letter(screen, 25), 'Y');
}

// The return value of print is the number of bells in the text, so sounding them is left to the
// caller.
TEST(TextScreenControls, BellsAreCountedAndWriteNothing) {
    TextScreen screen;
    const auto before = screen.cells();
    EXPECT_EQ(screen.print("\a\a"), 2);
    EXPECT_EQ(screen.cells(), before);
}

// A screen taken over with its cursor on row 25 gets one scroll of rows 1 to 24 in 07h, and the
// cursor keeps its column. The last argument becomes the border.
TEST(TextScreenTakeOver, ACursorOnRow25MovesTo24AndScrollsTheArea) {
    TextScreen found = lettered_screen();
    const TextScreen screen = TextScreen::taken_over(found.cells(), Cursor{25, 10, false}, 3);
    EXPECT_EQ(row_letter(screen, 1), 'B');
    EXPECT_EQ(row_letter(screen, 23), 'X');
    EXPECT_EQ(screen.at(24, 1), (Cell{32, 0x07}));
    EXPECT_EQ(row_letter(screen, 25), 'Y');
    EXPECT_EQ(screen.cursor(), (Cursor{24, 10, false}));
    EXPECT_EQ(screen.border(), 3);
    EXPECT_EQ(screen.colours(), (ColourPair{7, 0}));
}

TEST(TextScreenTakeOver, ACursorElsewhereKeepsTheCells) {
    TextScreen found = lettered_screen();
    // Only the cells, the cursor and the border are handed over, so this colour pair must not show
    // up in the new screen, which starts with 7 on 0.
    found.set_colours(15, 1);
    const TextScreen screen = TextScreen::taken_over(found.cells(), Cursor{12, 40, false}, 0);
    EXPECT_EQ(screen.cells(), found.cells());
    EXPECT_EQ(screen.cursor(), (Cursor{12, 40, false}));
    EXPECT_EQ(screen.attribute(), 0x07);
}

// Window scrolls take 0-based corners, like the video service.
TEST(TextScreenWindowScroll, OneLineOnAOneRowWindowBlanksExactlyThatWindow) {
    TextScreen screen = lettered_screen();
    screen.set_cursor(9, 9);
    screen.set_colours(3, 1);
    const auto before = screen.cells();
    // The arguments are top, left, bottom, right, line count and fill attribute. Row 5, columns 0
    // to 39 here are row 6, columns 1 to 40 for at().
    screen.scroll_window_up(5, 0, 5, 39, 1, 0x4E);
    for (int row = 1; row <= 25; ++row) {
        for (int column = 1; column <= 80; ++column) {
            const bool inside = row == 6 && column <= 40;
            const Cell expected =
                inside ? Cell{32, 0x4E}
                       : before[static_cast<std::size_t>((row - 1) * 80 + column - 1)];
            ASSERT_EQ(screen.at(row, column), expected) << row << "," << column;
        }
    }
    EXPECT_EQ(screen.cursor(), (Cursor{9, 9, false}));
    EXPECT_EQ(screen.colours(), (ColourPair{3, 1}));
}

// Scrolling up by two puts row 5 (E) on row 3 and row 7 (G) on row 5, and blanks rows 6 and 7.
// Scrolling down puts row 3 (C) on row 5 and row 5 (E) on row 7, and blanks rows 3 and 4. Cells
// beside, above and below the window keep their letters.
TEST(TextScreenWindowScroll, UpAndDownMoveTheWindowsRows) {
    TextScreen screen = lettered_screen();
    screen.scroll_window_up(2, 10, 6, 19, 2, 0x70);  // rows 3-7, columns 11-20
    EXPECT_EQ(screen.cell_char(3, 11), 'E');
    EXPECT_EQ(screen.cell_char(5, 20), 'G');
    EXPECT_EQ(screen.at(6, 11), (Cell{32, 0x70}));
    EXPECT_EQ(screen.at(7, 20), (Cell{32, 0x70}));
    EXPECT_EQ(screen.cell_char(3, 10), 'C');
    EXPECT_EQ(screen.cell_char(8, 11), 'H');

    TextScreen down = lettered_screen();
    down.scroll_window_down(2, 10, 6, 19, 2, 0x70);
    EXPECT_EQ(down.at(3, 11), (Cell{32, 0x70}));
    EXPECT_EQ(down.at(4, 20), (Cell{32, 0x70}));
    EXPECT_EQ(down.cell_char(5, 11), 'C');
    EXPECT_EQ(down.cell_char(7, 20), 'E');
    EXPECT_EQ(down.cell_char(2, 11), 'B');
}

// The window has five rows, so 5 is the smallest count that leaves no row to move. Zero means the
// whole window, not "no scroll".
TEST(TextScreenWindowScroll, ZeroOrTooManyLinesBlankTheWholeWindow) {
    for (const int lines : {0, 5, 6, 255}) {
        for (const bool up : {true, false}) {
            TextScreen screen = lettered_screen();
            if (up) {
                screen.scroll_window_up(0, 0, 4, 79, lines, 0x1F);
            } else {
                screen.scroll_window_down(0, 0, 4, 79, lines, 0x1F);
            }
            for (int row = 1; row <= 5; ++row) {
                ASSERT_EQ(screen.at(row, 40), (Cell{32, 0x1F})) << lines << " " << up;
            }
            EXPECT_EQ(row_letter(screen, 6), 'F');
        }
    }
}

// The cursor belongs to the screen and not to the text: even when all 25 rows move up, it stays on
// row 3 with its wrap.
TEST(TextScreenWindowScroll, ScrollsKeepAPendingWrap) {
    TextScreen screen;
    screen.set_cursor(3, 1);
    screen.print(std::string(80, 'x'));
    screen.scroll_window_up(0, 0, 24, 79, 1, 0x07);
    EXPECT_EQ(screen.cursor(), (Cursor{3, 80, true}));
}

TEST(TextScreenWindowScroll, CornersOffTheScreenAreClippedAndEmptyWindowsChangeNothing) {
    TextScreen screen = lettered_screen();
    const auto before = screen.cells();
    screen.scroll_window_up(10, 10, 5, 5, 1, 0x00);     // top below bottom
    screen.scroll_window_down(30, 0, 40, 79, 1, 0x00);  // entirely below the screen
    EXPECT_EQ(screen.cells(), before);
    // Clipping cuts the window to rows 21 to 25 and columns 71 to 80. A window that starts below
    // the screen, as above, must come out empty and not be pulled onto row 25.
    screen.scroll_window_up(20, 70, 255, 255, 0, 0x30);
    EXPECT_EQ(screen.at(25, 80), (Cell{32, 0x30}));
    EXPECT_EQ(screen.at(21, 71), (Cell{32, 0x30}));
    EXPECT_EQ(screen.cell_char(21, 70), 'U');
}

// Moving the cursor, setting colours, reading a cell and printing nothing keep the number, since
// no cell or border changes. The checks ask only for a different value afterwards, not for a step
// of one.
TEST(TextScreenRevision, ChangesOnlyWithWhatTheScreenShows) {
    TextScreen screen;
    const auto start = screen.revision();
    screen.set_cursor(4, 4);
    screen.set_colours(1, 2);
    (void)screen.cell_char(1, 1);
    screen.print("");
    EXPECT_EQ(screen.revision(), start);
    screen.print("x");
    EXPECT_NE(screen.revision(), start);
    const auto printed = screen.revision();
    screen.set_border(4);
    EXPECT_NE(screen.revision(), printed);
}

}  // namespace
}  // namespace cpushow
