/*
 * Checks how a terminal's colour depth is proved by setting colours and asking for them back.
 * proved_colours is given single answers and must name a depth only for those that hold the
 * expected values. The questions are checked for their form, then a StartupQuery built from them
 * is fed ready-made answers, which go on to proved_colours in order. Last, richer_colours is tried
 * on pairs of depths.
 */
#include "terminal/input/colour_query.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "terminal/input/startup_query.hpp"

namespace cpushow {
namespace {

struct RenditionAnswer {
    const char* name;
    std::string answer;
    // Empty when the answer proves nothing, as a refusal does; that is distinct from Monochrome,
    // which is a depth of its own.
    std::optional<ColourDepth> proved;
};

void PrintTo(const RenditionAnswer& c, std::ostream* out) { *out << c.name; }

// The answers terminals give to the three renditions, and what each proves.
const RenditionAnswer rendition_answers[] = {
    {"xterm's 24 bits, colons and the colour space", "\x1bP1$r0;38:2::1:2:3;48:2::4:5:6m\x1b\\",
     ColourDepth::TrueColour},
    {"kitty's 24 bits, colons without it", "\x1bP1$r38:2:1:2:3;48:2:4:5:6m\x1b\\",
     ColourDepth::TrueColour},
    {"24 bits in semicolons", "\x1bP1$r0;38;2;1;2;3;48;2;4;5;6m\x1b\\", ColourDepth::TrueColour},
    {"the foreground's 24 bits alone", "\x1bP1$r0;38:2::1:2:3m\x1b\\", std::nullopt},
    {"other 24 bits (a multiplexer's own rendition)", "\x1bP1$r0;38:2::1:2:4;48:2::4:5:6m\x1b\\",
     std::nullopt},
    {"mlterm's nearest of 256 for the 24 bits, read as underline and blink",
     "\x1bP1$r4;5;38;5;16m\x1b\\", std::nullopt},
    {"256 colours as sent", "\x1bP1$r38;5;100m\x1b\\", ColourDepth::Colours256},
    {"256 colours in colons", "\x1bP1$r0;38:5:100m\x1b\\", ColourDepth::Colours256},
    {"another of the 256", "\x1bP1$r0;38;5;101m\x1b\\", std::nullopt},
    {"100 as a background is not the foreground", "\x1bP1$r0;48;5;100m\x1b\\", std::nullopt},
    {"the bright sixteen", "\x1bP1$r0;97;104m\x1b\\", ColourDepth::Colours16},
    {"the bright foreground alone", "\x1bP1$r0;97m\x1b\\", std::nullopt},
    {"bold for bright (eight colours)", "\x1bP1$r0;1;37;44m\x1b\\", std::nullopt},
    {"the request refused", "\x1bP0$r\x1b\\", std::nullopt},
    {"another status (the cursor style)", "\x1bP1$r2 q\x1b\\", std::nullopt},
    {"not a number", "\x1bP1$r0;9x7;104m\x1b\\", std::nullopt},
    {"cut short", "\x1bP1$r0;97;104", std::nullopt},
    {"another answer altogether", "\x1b[?62;22c", std::nullopt},
};

class RenditionAnswers : public ::testing::TestWithParam<RenditionAnswer> {};

TEST_P(RenditionAnswers, OnlyTheValuesSetBackProveColours) {
    // A well-formed answer is not enough: 38;5;100 gives Colours256, while 38;5;101 differs in one
    // value and gives nullopt.
    EXPECT_EQ(proved_colours(GetParam().answer), GetParam().proved);
}

// The names hold spaces and punctuation, which GoogleTest does not accept in test names, so no
// name generator is passed: the cases are numbered, and PrintTo shows the name when one fails.
INSTANTIATE_TEST_SUITE_P(Answers, RenditionAnswers, ::testing::ValuesIn(rendition_answers));

// Each question sets a rendition from the plain pen and asks it back with
// DECRQSS; the plain pen comes last. The start-up filter takes the answers.
TEST(ColourQuestions, EachAsksBackARenditionOfItsOwnAndThePenEndsPlain) {
    const std::vector<std::string> questions = colour_questions();
    // Fatal, because back() below must not be called on an empty list.
    ASSERT_EQ(questions.size(), 3U);
    for (const std::string& question : questions) {
        // The leading 0 resets the pen, so that nothing set by the question before can turn up in
        // this one's answer.
        EXPECT_TRUE(question.starts_with("\x1b[0;")) << question;
        EXPECT_NE(question.find("m\x1bP$qm\x1b\\"), std::string::npos) << question;
    }
    // Without this last reset the colours of the final question would stay set for whatever is
    // written next.
    EXPECT_TRUE(questions.back().ends_with("\x1b\\\x1b[0m"));

    StartupQuery query(questions);
    // Three rendition answers in the order of the questions, then a device attributes report,
    // which makes the fourth answer counted below.
    const std::string answers =
        "\x1bP1$r0;38:2::1:2:3;48:2::4:5:6m\x1b\\\x1bP1$r0;38:5:100m\x1b\\"
        "\x1bP1$r0;97;104m\x1b\\\x1b[?64;22c";
    // The empty result shows that no byte of the answers is handed back as input.
    EXPECT_EQ(query.feed(answers, StartupQuery::Clock::now()), "");
    ASSERT_TRUE(query.answered());
    ASSERT_EQ(query.answers().size(), 4U);
    EXPECT_EQ(proved_colours(query.answers()[0]), ColourDepth::TrueColour);
    EXPECT_EQ(proved_colours(query.answers()[1]), ColourDepth::Colours256);
    EXPECT_EQ(proved_colours(query.answers()[2]), ColourDepth::Colours16);
}

TEST(ColourQuestions, TheRicherDepthWinsWhicheverComesFirst) {
    using D = ColourDepth;
    const D depths[] = {D::TrueColour, D::Colours256, D::Colours16, D::Colours8, D::Monochrome};
    // The depths are listed richest first and j starts at i, so depths[i] is the expected result
    // in both argument orders, and a depth paired with itself gives itself. For i = 1 and j = 3,
    // Colours256 must win over Colours8.
    for (std::size_t i = 0; i < std::size(depths); ++i) {
        for (std::size_t j = i; j < std::size(depths); ++j) {
            EXPECT_EQ(richer_colours(depths[i], depths[j]), depths[i]);
            EXPECT_EQ(richer_colours(depths[j], depths[i]), depths[i]);
        }
    }
}

}  // namespace
}  // namespace cpushow
