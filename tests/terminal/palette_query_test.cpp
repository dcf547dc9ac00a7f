/*
 * Covers learning a terminal's sixteen ANSI colours by asking it. palette_questions makes one OSC
 * 4 query per entry, palette_answer reads one reply, and palette_from_answers lays all usable
 * replies over an assumed palette. Replies that are malformed or about something else give no
 * entry, so a mixed batch of reports can be passed in as it came.
 */
#include "terminal/input/palette_query.hpp"

#include <gtest/gtest.h>

namespace cpushow {
namespace {

TEST(PaletteQuestions, AskForEachOfTheSixteenEntries) {
    const auto questions = palette_questions();
    ASSERT_EQ(questions.size(), 16u);
    EXPECT_EQ(questions[0], "\x1b]4;0;?\x1b\\");
    EXPECT_EQ(questions[15], "\x1b]4;15;?\x1b\\");
}

TEST(PaletteAnswer, ReadsTheEntryAndScalesEachChannel) {
    struct Case {
        const char* answer;
        // The index and its colour in 8 bits a channel, or nullopt if the reply can't be used.
        std::optional<PaletteEntry> entry;
    };
    // A channel is its value times 255 over the largest value its digits can hold, rounded to the
    // nearest: the digit 8 gives 8 * 255 / 15 = 136, while 7fff and 8000 fall on either side of
    // 127.5 and give 127 and 128.
    const Case cases[] = {
        // Four digits a channel, as most terminals answer, ended by BEL or ST.
        {"\x1b]4;7;rgb:aaaa/aaaa/aaaa\a", PaletteEntry{7, {170, 170, 170}}},
        {"\x1b]4;8;rgb:5555/5555/5555\x1b\\", PaletteEntry{8, {85, 85, 85}}},
        {"\x1b]4;15;rgb:ffff/FFFF/0000\a", PaletteEntry{15, {255, 255, 0}}},
        // Fewer digits are scaled from their own range, not padded.
        {"\x1b]4;1;rgb:cd/00/7f\a", PaletteEntry{1, {205, 0, 127}}},
        {"\x1b]4;2;rgb:f/8/0\a", PaletteEntry{2, {255, 136, 0}}},
        {"\x1b]4;3;rgb:7fff/8000/0001\a", PaletteEntry{3, {127, 128, 0}}},
        // Not an entry of the sixteen, or not an answer at all.
        {"\x1b]4;16;rgb:ffff/ffff/ffff\a", std::nullopt},
        {"\x1b]4;-1;rgb:ffff/ffff/ffff\a", std::nullopt},
        {"\x1b]4;x;rgb:ffff/ffff/ffff\a", std::nullopt},
        {"\x1b]4;1;?\a", std::nullopt},
        {"\x1b]4;1;rgb:ffff/ffff\a", std::nullopt},
        {"\x1b]4;1;rgb:fffff/0/0\a", std::nullopt},
        {"\x1b]4;1;rgb:/0/0\a", std::nullopt},
        {"\x1b]4;1;rgb:g/0/0\a", std::nullopt},
        {"\x1b]4;1;rgb:f/0/0", std::nullopt},
        {"\x1b]10;rgb:ffff/ffff/ffff\a", std::nullopt},
        {"\x1b[?62;22c", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(palette_answer(c.answer), c.entry) << testing::PrintToString(c.answer);
    }
}

TEST(PaletteFromAnswers, PutsInWhatIsAnsweredAndAssumesTheRest) {
    // Two replies count. The other three are reports of another kind or name entry 99, outside the
    // sixteen, and must leave the assumed colours alone.
    const std::vector<std::string> answers = {
        "\x1b[?1u",
        "\x1b]4;7;rgb:aaaa/aaaa/aaaa\x1b\\",
        "\x1b]4;99;rgb:0000/0000/0000\x1b\\",
        "\x1b]4;8;rgb:5555/5555/5555\x1b\\",
        "\x1b[?62;22c",
    };
    AnsiPalette expected = xterm_default_palette;
    expected[7] = {170, 170, 170};
    expected[8] = {85, 85, 85};
    EXPECT_EQ(palette_from_answers(answers, xterm_default_palette), expected);
    EXPECT_EQ(palette_from_answers({}, xterm_default_palette), xterm_default_palette);
}

}  // namespace
}  // namespace cpushow
