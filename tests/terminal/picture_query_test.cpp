/*
 * Checks the questions a terminal is asked about its picture support and what its answers are
 * taken to prove. picture_questions gives the strings to send, and picture_answers_from turns
 * whatever came back into sixel, kitty, a number of colour registers and a cell size. StartupQuery
 * stands between the two, taking the answers out of the input while keys typed meanwhile pass
 * through.
 */
#include "terminal/input/picture_query.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal/common/picture_facts.hpp"
#include "terminal/input/startup_query.hpp"

namespace cpushow {
namespace {

// An OK counts for the kitty protocol when it carries this id; the same answer with i=1 proves
// nothing.
const std::string kitty_ok = "\x1b_Gi=" + std::to_string(kitty_query_id) + ";OK\x1b\\";

TEST(PictureQuery, TheQuestionsAreTheKittyQueryTheColourRegistersAndTheCellSize) {
    const std::vector<std::string> questions = picture_questions();
    ASSERT_EQ(questions.size(), 3U);
    EXPECT_EQ(questions[0],
              "\x1b_Gi=" + std::to_string(kitty_query_id) + ",a=q,s=1,v=1,f=24;AAAA\x1b\\");
    EXPECT_EQ(questions[1], "\x1b[?1;1S");
    EXPECT_EQ(questions[2], "\x1b[16t");
}

TEST(PictureQuery, WhatTheAnswersProve) {
    struct Case {
        const char* name;
        std::vector<std::string> answers;
        PictureAnswers found;
    };
    // The cell size answer gives height before width: 6;20;10 is a cell of {10, 20}. A height of 0
    // leaves the size at its default.
    const Case cases[] = {
        {"xterm -ti vt340", {"\x1b[?63;1;2;4;6;9;15;16;22;28c"}, {true, false, std::nullopt}},
        {"registers answered", {"\x1b[?1;0;256S", "\x1b[?62;4c"}, {true, false, 256}},
        {"registers refused (status 3)", {"\x1b[?1;3;0S", "\x1b[?62;4c"}, {true, false, {}}},
        {"kitty", {kitty_ok, "\x1b[?62;c"}, {false, true, std::nullopt}},
        {"kitty and sixel", {kitty_ok, "\x1b[?1;0;1024S", "\x1b[?65;4;1c"}, {true, true, 1024}},
        // The class is 4 only in the first place: not a feature.
        {"a class of 4 is not sixel", {"\x1b[?4;6c"}, {false, false, std::nullopt}},
        {"plain xterm", {"\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c"}, {}},
        {"tmux", {"\x1b[?1;2c"}, {}},
        {"a kitty error answer",
         {"\x1b_Gi=" + std::to_string(kitty_query_id) + ";ENOTSUPPORTED:no\x1b\\", "\x1b[?62c"},
         {}},
        {"another image's OK", {"\x1b_Gi=1;OK\x1b\\", "\x1b[?62c"}, {}},
        {"nothing answered", {}, {}},
        {"a cell of 10x20", {"\x1b[6;20;10t", "\x1b[?62;4c"}, {true, false, {}, {10, 20}}},
        {"a cell of no size", {"\x1b[6;0;10t", "\x1b[?62;4c"}, {true, false, {}, {}}},
        {"the window's size is not the cell's", {"\x1b[4;500;800t", "\x1b[?62c"}, {}},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(picture_answers_from(test.answers), test.found) << test.name;
    }
}

// Through the fence as the terminal host asks: the kitty answer is consumed
// as an answer, never typed.
TEST(PictureQuery, TheAnswersComeOutOfTheInputNotAsKeys) {
    StartupQuery query(picture_questions());
    const auto now = StartupQuery::Clock::now();
    // The keys x and y stand on either side of the answers in one piece of input, and come out
    // joined in their order.
    EXPECT_EQ(query.feed("x" + kitty_ok + "\x1b[?1;0;16S\x1b[6;16;9ty\x1b[?62;4c", now), "xy");
    ASSERT_TRUE(query.answered());
    EXPECT_EQ(picture_answers_from(query.answers()), (PictureAnswers{true, true, 16, {9, 16}}));
}

}  // namespace
}  // namespace cpushow
