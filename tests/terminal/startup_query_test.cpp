/*
 * Checks how StartupQuery separates a terminal's answers from typed keys when both arrive in one
 * byte stream. A query is built from its questions, and feed() returns the typed bytes while
 * answers() collects the replies. Bytes that may still begin an answer are held, with deadline()
 * set, until more input or expire() settles them. The reply to the closing fence ends the query,
 * and later bytes pass through as typed. One table of arrivals drives two parameterized tests, fed
 * whole and in two pieces; the remaining tests cover the request, the timeout, the pass-through
 * and the cap on answers.
 */
#include "terminal/input/startup_query.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cpushow {
namespace {

using Clock = StartupQuery::Clock;
using std::chrono::milliseconds;

// An hour past the clock's epoch, so a value-initialized time point cannot pass for it in the
// checks of deadline() and last_byte().
const Clock::time_point start = Clock::time_point{} + std::chrono::hours(1);
const std::string keyboard_question = "\x1b[?u";
const std::string palette_question = "\x1b]4;1;?\x07";
const std::string kitty_question = "\x1b_Gi=7,a=q,s=1,v=1,f=24;AAAA\x1b\\";
const std::string rendition_question = "\x1b[0;38;5;100m\x1bP$qm\x1b\\";

TEST(StartupQuery, TheRequestIsTheQuestionsThenTheFence) {
    const StartupQuery query({keyboard_question, palette_question});
    EXPECT_EQ(query.request(), keyboard_question + palette_question + "\x1b[c");
}

struct Arrival {
    const char* name;
    // These decide which replies are recognized: the same cursor report is an answer after a
    // question holding ESC [6n, but a typed shift-F3 without one.
    std::vector<std::string> questions;
    std::string bytes;  // what the terminal sends, typed keys and answers mixed
    std::string typed;
    // Whole sequences in order of arrival, introducer and terminator included; the fence's own
    // reply counts as one.
    std::vector<std::string> answers;
    // True once the fence's reply is in, even if no question got an answer; a keyboard answer
    // alone leaves it false.
    bool answered;
};

// Found by argument-dependent lookup, so it must stay in Arrival's namespace; failures then show
// the case's name, not a dump of the object's bytes.
void PrintTo(const Arrival& c, std::ostream* out) { *out << c.name; }

// Must stay below the question strings: objects in one file are initialized in order of
// definition, and this table copies them.
const std::vector<Arrival> arrivals = {
    {"both answers",
     {keyboard_question},
     "\x1b[?0u\x1b[?62;22c",
     "",
     {"\x1b[?0u", "\x1b[?62;22c"},
     true},
    {"the fence alone: no keyboard reports",
     {keyboard_question},
     "\x1b[?6c",
     "",
     {"\x1b[?6c"},
     true},
    {"keys typed before, between and after",
     {keyboard_question},
     "ab\x1b[?1ucd\x1b[?1;2ce\x1b[?5u",
     "abcde\x1b[?5u",
     {"\x1b[?1u", "\x1b[?1;2c"},
     true},
    {"key sequences are typed",
     {keyboard_question},
     "\x1b[A\x1bOP\x1b[97;5u\x1b[3~\x1bx",
     "\x1b[A\x1bOP\x1b[97;5u\x1b[3~\x1bx",
     {},
     false},
    {"Esc then an answer", {keyboard_question}, "\x1b\x1b[?1u", "\x1b", {"\x1b[?1u"}, false},
    {"a broken answer is typed", {keyboard_question}, "\x1b[?1\x01", "\x1b[?1\x01", {}, false},
    {"an OSC answer, asked for",
     {palette_question},
     "x\x1b]4;1;rgb:aaaa/0000/0000\x07y\x1b]4;2;rgb:0/a/0\x1b\\\x1b[?6c",
     "xy",
     {"\x1b]4;1;rgb:aaaa/0000/0000\x07", "\x1b]4;2;rgb:0/a/0\x1b\\", "\x1b[?6c"},
     true},
    {"OSC not asked for is typed", {keyboard_question}, "\x1b]4\x07", "\x1b]4\x07", {}, false},
    {"a cursor position answer, asked for",
     {"\x1b[1;1Hx\x1b[6n"},
     "a\x1b[1;2Rb\x1b[1;3Hc\x1b[?6c",
     "ab\x1b[1;3Hc",
     {"\x1b[1;2R", "\x1b[?6c"},
     true},
    {"a cursor position not asked for is typed (shift-F3)",
     {keyboard_question},
     "\x1b[1;2R\x1b[?6c",
     "\x1b[1;2R",
     {"\x1b[?6c"},
     true},
    {"a kitty graphics answer, asked for, among keys",
     {kitty_question},
     "a\x1b_Gi=7;OK\x1b\\b\x1b[?62;4c",
     "ab",
     {"\x1b_Gi=7;OK\x1b\\", "\x1b[?62;4c"},
     true},
    {"a window answer, asked for, among keys that begin alike",
     {"\x1b[16t"},
     "\x1b[6~\x1b[6;20;10t\x1b[97;5u\x1b[?62c",
     "\x1b[6~\x1b[97;5u",
     {"\x1b[6;20;10t", "\x1b[?62c"},
     true},
    {"a window answer not asked for is typed",
     {keyboard_question},
     "\x1b[6;20;10t",
     "\x1b[6;20;10t",
     {},
     false},
    {"APC not asked for is typed (Alt+_ then G)",
     {keyboard_question},
     "\x1b_G",
     "\x1b_G",
     {},
     false},
    {"status answers, asked for, among keys (Alt+Shift+P typed after)",
     {rendition_question},
     "a\x1bP1$r0;38:5:100m\x1b\\b\x1bP0$r\x1b\\\x1b[?62;22c\x1bP",
     "ab\x1bP",
     {"\x1bP1$r0;38:5:100m\x1b\\", "\x1bP0$r\x1b\\", "\x1b[?62;22c"},
     true},
    {"DCS not asked for is typed (Alt+Shift+P, then keys)",
     {keyboard_question},
     "\x1bPq",
     "\x1bPq",
     {},
     false},
    {"an answer too long is dropped whole",
     {keyboard_question},
     "\x1b[?" + std::string(StartupQuery::max_answer_bytes, '1') + "uz\x1b[?6c",
     "z",
     {"\x1b[?6c"},
     true},
};

class StartupQueryArrivals : public ::testing::TestWithParam<Arrival> {};

TEST_P(StartupQueryArrivals, AnswersArePickedOutAndTypedBytesKeptInOrder) {
    const Arrival& c = GetParam();
    StartupQuery query(c.questions);
    EXPECT_EQ(query.feed(c.bytes, start), c.typed);
    EXPECT_EQ(query.answers(), c.answers);
    EXPECT_EQ(query.answered(), c.answered);
    // No case may end with bytes still held, even one ending in a lone introducer such as ESC P.
    EXPECT_EQ(query.deadline(), std::nullopt);
}

TEST_P(StartupQueryArrivals, SplittingTheInputAnywhereChangesNothing) {
    const Arrival& c = GetParam();
    // Both ends are included, so either piece may be empty. A cut at 3 in the first case leaves
    // ESC [? held until 0u completes it.
    for (std::size_t cut = 0; cut <= c.bytes.size(); ++cut) {
        StartupQuery query(c.questions);
        std::string typed(query.feed(std::string_view(c.bytes).substr(0, cut), start));
        typed += query.feed(std::string_view(c.bytes).substr(cut), start);
        ASSERT_EQ(typed, c.typed) << "cut at " << cut;
        ASSERT_EQ(query.answers(), c.answers) << "cut at " << cut;
    }
}

INSTANTIATE_TEST_SUITE_P(Inputs, StartupQueryArrivals, ::testing::ValuesIn(arrivals),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores and must
                             // be unique, so two cases must not differ in punctuation alone.
                             std::string name = info.param.name;
                             for (char& c : name) {
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

TEST(StartupQuery, WhatMightBeginAnAnswerIsHeldUntilTheTimeout) {
    StartupQuery query({keyboard_question});
    EXPECT_EQ(query.feed("a\x1b[", start), "a");
    EXPECT_EQ(query.deadline(), start + StartupQuery::hold_timeout);
    EXPECT_EQ(query.expire(start + StartupQuery::hold_timeout - milliseconds(1)), "");
    // The deadline itself already counts as expired, and the held bytes come out as typed.
    EXPECT_EQ(query.expire(start + StartupQuery::hold_timeout), "\x1b[");
    EXPECT_EQ(query.deadline(), std::nullopt);
    // Expiry does not move this; only the feed at start set it.
    EXPECT_EQ(query.last_byte(), start);
}

TEST(StartupQuery, OnceAnsweredEverythingPassesStraightThrough) {
    StartupQuery query({keyboard_question});
    EXPECT_EQ(query.feed("\x1b[?6c", start), "");
    // Before the fence's reply this lone Esc would be held as a possible beginning.
    EXPECT_EQ(query.feed("\x1b", start), "\x1b");
    EXPECT_EQ(query.deadline(), std::nullopt);
    EXPECT_EQ(query.feed("\x1b[?1u", start), "\x1b[?1u");
    EXPECT_EQ(query.answers().size(), 1U);
}

TEST(StartupQuery, AFloodOfAnswersKeepsOnlyTheFirstFew) {
    StartupQuery query({keyboard_question});
    std::string flood;
    for (std::size_t i = 0; i < 3 * StartupQuery::max_answers; ++i) {
        flood += "\x1b[?1u";
    }
    // Answers beyond the cap are dropped, not handed on as typed keys.
    EXPECT_EQ(query.feed(flood, start), "");
    EXPECT_EQ(query.answers().size(), StartupQuery::max_answers);
    EXPECT_FALSE(query.answered());
}

}  // namespace
}  // namespace cpushow
