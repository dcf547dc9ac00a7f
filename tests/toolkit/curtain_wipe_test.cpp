/*
 * Tests the wipe that blanks the screen one half row at a time, the left half from the top down
 * and the right half from the bottom up. It runs on a simulated host, whose wait hook looks at the
 * display between steps and whose clock counts the ticks. The blank cells take their attribute
 * from the top left cell, which is why most tests plant one there first. Colours, cursor, border
 * and register block are compared once the wipe is over.
 */
#include "toolkit/curtain_wipe.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "screen_support.hpp"
#include "simulated/simulated_host.hpp"
#include "toolkit/title_banner.hpp"

namespace cpushow {
namespace {

// The other cells keep their letters, so a cell that was wiped too early or moved shows up as a
// difference.
TextScreen::Cells lettered_with_top_left(Attribute attribute, std::uint8_t code = 'Q') {
    TextScreen::Cells cells = testing::lettered_cells();
    cells[0] = Cell{code, attribute};
    return cells;
}

// Which half rows are blank after n scrolls: the left halves of rows 1 to
// ceil(n / 2) and the right halves of rows 26 - n / 2 to 25.
bool left_blank_after(int scrolls, int row) { return row <= (scrolls + 1) / 2; }
// Whole-number division lets the left side lead: after 3 scrolls left rows 1 and 2 are blank, but
// on the right only row 25. After 50 scrolls both sides cover rows 1 to 25.
bool right_blank_after(int scrolls, int row) { return row >= 26 - scrolls / 2; }

void expect_wiped_after(const TextScreen& screen, const TextScreen& before, int scrolls,
                        Attribute fill) {
    for (int row = 1; row <= screen_rows; ++row) {
        for (int column = 1; column <= screen_columns; ++column) {
            const bool blank =
                column <= 40 ? left_blank_after(scrolls, row) : right_blank_after(scrolls, row);
            const Cell expected = blank ? Cell{32, fill} : before.at(row, column);
            // The first wrong cell ends this check, but only this function returns; the caller and
            // the wipe go on.
            ASSERT_EQ(screen.at(row, column), expected)
                << "after " << scrolls << " scrolls at " << row << "," << column;
        }
    }
}

struct EndCase {
    Attribute attribute;
    // The current colours expected after the wipe, as foreground and background.
    ColourPair colours;
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << "attribute " << int{c.attribute}; }

class CurtainWipeEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(CurtainWipeEnd, BlanksEveryCellInTheTopLeftAttributeAndMakesItsColoursCurrent) {
    const EndCase& c = GetParam();
    SimulatedHost host;
    Console console{host, TextScreen::taken_over(lettered_with_top_left(c.attribute), {}, 4)};
    console_set_cursor(console, 12, 70);
    console_print(console, "0123456789");  // leaves a wrap pending on row 12
    // A pair that none of the cases expects, so the final colours can only come from the wipe.
    console_set_colours(console, 14, 5);
    // Taken after the printing, as the wipe must leave the cursor exactly where it finds it.
    const Cursor cursor = console.screen().cursor();
    // Every word starts with a recognisable value, so it is visible which ones the wipe writes and
    // which ones it passes through.
    RegisterBlock block{0x1111, 0x2222, 0x3333, 0x4444, 0x5555, 0x6666, 0x7777, 0xFFFF};
    curtain_wipe(console, block);

    for (const Cell& cell : console.screen().cells()) {
        ASSERT_EQ(cell, (Cell{32, c.attribute}));
    }
    EXPECT_EQ(console.screen().colours(), c.colours);
    EXPECT_EQ(console.screen().cursor(), cursor);
    EXPECT_EQ(console.screen().border(), 4);
    // The third and fourth words are the corners of the last half row, with the row in the high
    // byte and the column in the low byte, both from 0: 0x0028 is row 0, column 40 and 0x004F is
    // row 0, column 79. The attribute sits in the high byte of the second word, so 0x1F gives
    // 0x1F00. The three words after the corners are unchanged.
    EXPECT_EQ(block, (RegisterBlock{0x0701, static_cast<std::uint16_t>(c.attribute << 8), 0x0028,
                                    0x004F, 0x5555, 0x6666, 0x7777, 0x0FD5}))
        << "the block holds the registers of the last scroll: the right half of row 1";
}

// In 0x9E the low four bits give 14 and bits 4 to 6 give background 1; the top bit adds 16 to the
// foreground, hence 30.
INSTANTIATE_TEST_SUITE_P(Attributes, CurtainWipeEnd,
                         ::testing::Values(EndCase{0x07, {7, 0}}, EndCase{0x1F, {15, 1}},
                                           EndCase{0x9E, {30, 1}}));

TEST(CurtainWipeEndCharacter, TheTopLeftCharacterDoesNotMatter) {
    // Only the attribute is taken from the top left cell; the wiped cells hold character 32
    // whatever stood there.
    for (const std::uint8_t code : {std::uint8_t{0}, std::uint8_t{219}, std::uint8_t{'x'}}) {
        SimulatedHost host;
        Console console{host, TextScreen::taken_over(lettered_with_top_left(0x1F, code), {}, 0)};
        RegisterBlock block{};
        curtain_wipe(console, block);
        for (const Cell& cell : console.screen().cells()) {
            ASSERT_EQ(cell, (Cell{32, 0x1F})) << int{code};
        }
    }
}

// Before each wait the display shows one more half row blanked, alternating
// left from the top and right from the bottom; the colours are set only after
// the last wait.
TEST(CurtainWipeProgress, EachWaitFollowsOneHalfRowAndTheDisplayShowsIt) {
    SimulatedHost host;
    Console console{host, TextScreen::taken_over(lettered_with_top_left(0x1F), {}, 0)};
    console_set_colours(console, 14, 5);
    // A copy, not a reference, because the console's own screen changes under the wipe.
    const TextScreen before = console.screen();
    std::vector<ColourPair> colours_at_wait;
    std::optional<TextScreen> halfway;
    // The hook refers to local variables of this test, so the wipe has to run before they go out
    // of scope.
    host.on_wait = [&](SimulatedHost& h) {
        // Counted before the push below, so the first wait sees 1: one half row is already blank
        // by then.
        const int scrolls = static_cast<int>(colours_at_wait.size()) + 1;
        colours_at_wait.push_back(console.screen().colours());
        ASSERT_NE(h.last_presented(), nullptr);
        expect_wiped_after(*h.last_presented(), before, scrolls, 0x1F);
        // 26 scrolls are 13 on each side: left rows 1 to 13 and right rows 25 up to 13, which meet
        // in row 13.
        if (scrolls == 26) {
            halfway = *h.last_presented();
        }
    };
    RegisterBlock block{};
    curtain_wipe(console, block);

    // 25 rows of two halves, with one wait after each half.
    ASSERT_EQ(colours_at_wait.size(), 50u);
    EXPECT_EQ(colours_at_wait.back(), (ColourPair{14, 5}))
        << "the last wait comes before the colours";
    EXPECT_EQ(console.screen().colours(), (ColourPair{15, 1}));

    // After step 13: row 13 blank across, rows 1-12 keep their right halves,
    // rows 14-25 their left halves.
    ASSERT_TRUE(halfway.has_value());
    for (int row = 1; row <= screen_rows; ++row) {
        for (int column = 1; column <= screen_columns; ++column) {
            // Written out without the helper functions, so an error in their formulas cannot hide
            // here.
            const bool blank = row == 13 || (row < 13 ? column <= 40 : column > 40);
            const Cell expected = blank ? Cell{32, 0x1F} : before.at(row, column);
            EXPECT_EQ(halfway->at(row, column), expected) << row << "," << column;
        }
    }
}

struct WipeStart {
    const char* name;
    // The host's tick counter at the start; values close to ticks_per_day make it pass midnight
    // during the wipe.
    std::uint32_t tick;
    // How many cycles of the current tick have already gone by when the wipe starts.
    std::int64_t offset;
};

void PrintTo(const WipeStart& c, std::ostream* os) { *os << c.name; }

class CurtainWipeTiming : public ::testing::TestWithParam<WipeStart> {};

TEST_P(CurtainWipeTiming, TakesFiftyWaitsOfOneTickEach) {
    const WipeStart& c = GetParam();
    SimulatedHost host(c.tick, c.offset);
    Console console{host};
    RegisterBlock block{};
    curtain_wipe(console, block);
    EXPECT_EQ(host.waits(), 50) << c.name;
    EXPECT_EQ(host.elapsed_ticks(), 50) << c.name;
    // Each wait ends on a tick boundary, so a start in mid-tick shortens only the first one. With
    // an offset of 30000 the wipe ends 30000 cycles before 50 full ticks have passed.
    EXPECT_EQ(host.now(), 50 * cycles_per_tick - c.offset) << c.name;
}

TEST(CurtainWipeKeys, KeysTypedDuringTheWipeNeitherShortenNorAddWaits) {
    SimulatedHost host(1000, 20000);
    // Keys arrive from early in the first tick until the end of the 50 ticks, so they fall
    // throughout the wipe.
    for (std::int64_t cycle = 5000; cycle < 50 * cycles_per_tick; cycle += 30000) {
        host.type_at_cycle(cycle, KeyPress{'a', 0x1E});
    }
    Console console{host};
    RegisterBlock block{};
    curtain_wipe(console, block);
    EXPECT_EQ(host.elapsed_ticks(), 50);
    // Each wait asks for the next tick boundary and nothing else, so a waiting key can neither end
    // one early nor cause another.
    EXPECT_EQ(host.wait_reasons(), std::vector<WaitFor>(50, WaitFor::tick_boundary(1)));
}

INSTANTIATE_TEST_SUITE_P(
    Starts, CurtainWipeTiming,
    ::testing::Values(WipeStart{"tick_boundary", 20000, 0}, WipeStart{"midnight", 0, 0},
                      WipeStart{"mid_tick", 20000, 30000},
                      WipeStart{"three_ticks_before_midnight", ticks_per_day - 3, 0},
                      WipeStart{"last_tick_before_midnight", ticks_per_day - 1, 0},
                      WipeStart{"late_in_the_last_tick", ticks_per_day - 1, 60000},
                      WipeStart{"thirty_ticks_before_midnight", ticks_per_day - 30, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CurtainWipeAfterBanner, LeavesABlankScreenInLightGreyOnBlack) {
    SimulatedHost host;
    Console console{host, testing::lettered_screen()};
    // The banner decides the top left attribute this time, and the expected 0x07 is what it leaves
    // there.
    draw_title_banner(console);
    RegisterBlock block{};
    curtain_wipe(console, block);
    for (const Cell& cell : console.screen().cells()) {
        ASSERT_EQ(cell, (Cell{32, 0x07}));
    }
    EXPECT_EQ(console.screen().colours(), (ColourPair{7, 0}));
}

}  // namespace
}  // namespace cpushow
