/*
 * Runs the key prompt against a simulated host whose keys arrive at chosen ticks. The prompt shows
 * its text on row 24, waits for a key, takes the keys that have arrived and puts the row back. The
 * tests therefore look at three things: the screen presented during the wait, the ticks and keys
 * used up, and the cells, colours and cursor left behind. Keys have to be queued before the call,
 * because it returns only after one has come.
 */
#include "toolkit/key_prompt.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "screen_support.hpp"
#include "simulated/simulated_host.hpp"
#include "toolkit/pattern_fill.hpp"

namespace cpushow {
namespace {

using testing::lettered_screen;
using testing::row_chars;

constexpr KeyPress key_a{'a', 0x1E};
constexpr KeyPress key_b{'b', 0x30};
// A character of 0 marks a key that is known by its scan code alone. It still has to count as one
// key press, not as a zero followed by another key.
constexpr KeyPress key_f1{0, 0x3B};
constexpr KeyPress key_up{0, 0x48};

struct KeyPromptOnLetteredScreen : ::testing::Test {
    // The console is built on the host, so the host must be declared first.
    SimulatedHost host;
    Console console{host, lettered_screen()};
    // The prompt is gone again when the call returns, so its look has to be caught during the
    // wait.
    std::optional<TextScreen> shown_while_waiting;

    void SetUp() override {
        host.on_wait = [this](SimulatedHost& h) {
            // Keeps the first screen presented and ignores later waits. Nothing may have been
            // presented yet, hence the null check, and the screen is copied because the prompt
            // goes on to change it.
            if (!shown_while_waiting && h.last_presented() != nullptr) {
                shown_while_waiting = *h.last_presented();
            }
        };
    }
};

TEST_F(KeyPromptOnLetteredScreen, ShowsThePromptInLightCyanOnBlackOnRow24WhileItWaits) {
    host.type_at_tick(3, key_a);
    const TextScreen before = console.screen();
    key_prompt(console);

    ASSERT_TRUE(shown_while_waiting.has_value());
    const TextScreen& shown = *shown_while_waiting;
    // The text has 31 characters, so centred it starts at 41 - 15 = 26 and ends at 56.
    EXPECT_EQ(row_chars(shown, 24, 26, 56), "  PRESS: A Key to Continue...  ");
    for (int row = 1; row <= screen_rows; ++row) {
        for (int column = 1; column <= screen_columns; ++column) {
            if (row == 24 && column >= 26 && column <= 56) {
                EXPECT_EQ(shown.at(row, column).attribute, 0x0B);
            } else {
                ASSERT_EQ(shown.at(row, column), before.at(row, column)) << row << "," << column;
            }
        }
    }
    EXPECT_EQ(host.elapsed_ticks(), 3) << "the key ends the first wait";
}

TEST_F(KeyPromptOnLetteredScreen, SleepsUntilTheKeyWithoutADeadline) {
    host.type_at_tick(50000, key_a);
    key_prompt(console);
    EXPECT_EQ(host.elapsed_ticks(), 50000);
    // One single entry means that the prompt slept through all 50000 ticks and did not wake at
    // intervals to look for a key.
    EXPECT_EQ(host.wait_reasons(), std::vector<WaitFor>{WaitFor::key_press()});
}

TEST_F(KeyPromptOnLetteredScreen, KeysTypedAheadEndTheWaitAtOnceAndAreAllConsumed) {
    host.type_at_tick(0, key_a);
    host.type_at_tick(0, key_f1);
    host.type_at_tick(0, key_b);
    key_prompt(console);
    // The keys are there from tick 0, so the prompt has to look for one before it waits.
    EXPECT_EQ(host.waits(), 0);
    EXPECT_EQ(host.keys_left(), 0u);
    EXPECT_TRUE(console_poll_key(console).empty());
}

TEST_F(KeyPromptOnLetteredScreen, AnExtendedKeyIsOneKeyPressAndLaterKeysAreLeftAlone) {
    host.type_at_tick(2, key_up);
    host.type_at_tick(2, key_a);   // arrives with it: drained
    host.type_at_tick(40, key_b);  // after the prompt has ended
    key_prompt(console);
    EXPECT_EQ(host.elapsed_ticks(), 2);
    // The key b is still queued at the host but is due at tick 40. At tick 2 there is nothing to
    // poll, which is why this is empty while one key is left.
    EXPECT_TRUE(console_poll_key(console).empty());
    EXPECT_EQ(host.keys_left(), 1u);
}

TEST_F(KeyPromptOnLetteredScreen, RestoresRow24InTheColoursOfCell24_26AndLeavesThemCurrent) {
    // A pair that differs from the colours of cell (24, 26), so the checks at the end can tell
    // which of the two stayed current.
    console_set_colours(console, 2, 5);
    host.type_at_tick(1, key_a);
    const TextScreen before = console.screen();
    // The backdrop gives this cell 0x90 + (24 * 3 + 26) % 96 = 0x92 and its neighbour 0x93. The
    // characters come back one by one, but all 31 cells get this one attribute.
    const Attribute line = before.at(24, 26).attribute;
    ASSERT_NE(line, before.at(24, 27).attribute) << "the backdrop has several colours there";
    key_prompt(console);

    const TextScreen& screen = console.screen();
    for (int row = 1; row <= screen_rows; ++row) {
        for (int column = 1; column <= screen_columns; ++column) {
            const Cell& was = before.at(row, column);
            const Cell expected =
                row == 24 && column >= 26 && column <= 56 ? Cell{was.code, line} : was;
            ASSERT_EQ(screen.at(row, column), expected) << row << "," << column;
        }
    }
    EXPECT_EQ(screen.attribute(), line);
    // Bit 7 counts as 16 on the foreground: 0x92 gives 16 + 2 = 18 on 1.
    EXPECT_EQ(screen.colours(), (ColourPair{(line & 128) / 8 + (line & 15), (line & 112) / 16}));
}

TEST(KeyPromptOnPattern, AUniformRowLooksExactlyAsBefore) {
    SimulatedHost host;
    Console console{host};
    console_set_colours(console, 15, 1);
    fill_pattern(console, 1);
    host.type_at_tick(5, key_a);
    const TextScreen before = console.screen();
    key_prompt(console);
    // On the pattern the whole row has one attribute, so restoring it in the colours of a single
    // cell loses nothing.
    EXPECT_EQ(console.screen().cells(), before.cells());
    EXPECT_EQ(console.screen().colours(), (ColourPair{15, 1}));
}

TEST(KeyPromptCursor, ComesBackWhereTheCursorReportedItself) {
    struct Case {
        const char* name;
        int row;
        int column;
        int printed;  // characters printed from there before the prompt
        Cursor after;
    };
    // A pending wrap is not put back as such. A line filled up to column 80 leaves the cursor at
    // column 1 afterwards: of row 11 when it was row 10, and of row 24 when it was row 25.
    const Case cases[] = {
        {"middle", 12, 40, 0, {12, 40, false}},
        {"top_left", 1, 1, 0, {1, 1, false}},
        {"last_row", 25, 80, 0, {25, 80, false}},
        {"on_the_prompt", 24, 30, 0, {24, 30, false}},
        {"behind_column_80_of_row_10", 10, 1, 80, {11, 1, false}},
        {"behind_column_80_of_row_25", 25, 1, 80, {24, 1, false}},
    };
    for (const auto& c : cases) {
        SimulatedHost host;
        Console console{host, lettered_screen()};
        console_set_cursor(console, c.row, c.column);
        console_print(console, std::string(static_cast<std::size_t>(c.printed), '#'));
        host.type_at_tick(1, key_a);
        const TextScreen before = console.screen();
        key_prompt(console);
        EXPECT_EQ(console.screen().cursor(), c.after) << c.name;
        // Neighbouring rows of the backdrop differ, so a scroll of the screen would show in row 1.
        EXPECT_EQ(row_chars(console.screen(), 1), row_chars(before, 1)) << c.name << ": no scroll";
    }
}

TEST(KeyPromptCursor, ACursorLeftBehindRow24ByThePatternFillReturnsToRow24Column1) {
    SimulatedHost host;
    Console console{host};
    fill_pattern(console, 1);
    ASSERT_EQ(console.screen().cursor(), (Cursor{24, 80, true}));
    host.type_at_tick(1, key_a);
    const TextScreen before = console.screen();
    key_prompt(console);
    EXPECT_EQ(console.screen().cursor(), (Cursor{24, 1, false}));
    EXPECT_EQ(console.screen().cells(), before.cells()) << "nothing scrolled";
}

TEST(KeyPromptControlCodes, AControlCodeUnderThePromptComesBackAsABlank) {
    TextScreen::Cells cells = testing::lettered_cells();
    for (const int column : {27, 40, 56}) {
        // Row 24 starts at index 23 * 80 = 1840, so column 27 is 1866. The code goes straight into
        // the cells because printing a line feed would move the cursor and not store it.
        cells[static_cast<std::size_t>(23 * screen_columns + column - 1)].code = 10;
    }
    SimulatedHost host;
    Console console{host, TextScreen::taken_over(cells, {5, 5, false}, 0)};
    host.type_at_tick(1, key_a);
    const TextScreen before = console.screen();
    key_prompt(console);
    const TextScreen& screen = console.screen();
    for (int column = 26; column <= 56; ++column) {
        const int was = before.at(24, column).code;
        EXPECT_EQ(screen.at(24, column).code, was == 10 ? 32 : was) << column;
    }
    // Had the line feed been carried out while restoring, rows would have moved or the cursor
    // would have ended elsewhere; these checks rule out both.
    EXPECT_EQ(row_chars(screen, 23), row_chars(before, 23));
    EXPECT_EQ(screen.cursor(), (Cursor{5, 5, false}));
    EXPECT_EQ(host.bells(), 0);
}

}  // namespace
}  // namespace cpushow
