/*
 * Checks the text functions of console/text.hpp on byte strings, with plain calls or tables of
 * cases. Three rules recur: a zero byte is a character like the others, a count or code out of
 * range gives an empty text, and no result exceeds max_text_length. The tests share only two
 * constant texts, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/text.hpp"

namespace cpushow {
namespace {

using namespace std::string_literals;

const Text longest(max_text_length, 'x');
// Text itself can hold more than the limit, so the functions must do the cutting. The 100 extra
// bytes make an uncut result differ from `longest`.
const Text too_long(max_text_length + 100, 'x');

TEST(TextLength, CountsEveryByteIncludingZeros) {
    EXPECT_EQ(text_length(""), 0u);
    EXPECT_EQ(text_length("CPU"), 3u);
    // The s suffix keeps all three bytes; as a plain literal the text would end at its first zero
    // and count 0.
    EXPECT_EQ(text_length("\0\xdb\0"s), 3u);
    EXPECT_EQ(text_length(longest), max_text_length);
}

TEST(FirstCharacters, TakesAtMostTheWholeText) {
    struct Case {
        int count;
        const char* expected;
    };
    // The text has 11 characters, so 11 and 12 both give all of it, and a negative count gives the
    // same as 0.
    const Case cases[] = {
        {0, ""},
        {1, "D"},
        {3, "DOS"},
        {11, "DOS Version"},
        {12, "DOS Version"},
        {INT_MAX, "DOS Version"},
        {-1, ""},
        {INT_MIN, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(first_characters("DOS Version", c.count), c.expected);
    }
}

TEST(FirstCharacters, KeepsZeroBytes) { EXPECT_EQ(first_characters("a\0b\0"s, 3), "a\0b"s); }

TEST(Spaces, GivesThatManyCodeThirtyTwo) {
    EXPECT_EQ(spaces(0), "");
    EXPECT_EQ(spaces(7), "       ");
    EXPECT_EQ(spaces(-1), "");
    EXPECT_EQ(spaces(INT_MIN), "");
}

TEST(CopiesOfCode, RepeatsAnyCodeFromZeroTo255) {
    EXPECT_EQ(copies_of_code(3, 219), "\xdb\xdb\xdb");
    EXPECT_EQ(copies_of_code(2, 0), "\0\0"s);
    EXPECT_EQ(copies_of_code(2, 255), "\xff\xff");
    EXPECT_EQ(copies_of_code(0, 219), "");
    EXPECT_EQ(copies_of_code(-3, 219), "");
}

TEST(CopiesOfCode, ACodeOutsideTheByteRangeGivesNothing) {
    // Narrowed to a byte, 256 + 65 would become 65 and give "AAA", so the range has to be checked
    // on the whole int.
    for (const int code : {-1, 256, 256 + 65, INT_MIN, INT_MAX}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(copies_of_code(3, code), "");
    }
}

TEST(CopiesOfFirst, RepeatsOnlyTheFirstCharacter) {
    EXPECT_EQ(copies_of_first(4, "\xc4\xb3"), "\xc4\xc4\xc4\xc4");
    EXPECT_EQ(copies_of_first(1, "ab"), "a");
    EXPECT_EQ(copies_of_first(2, "\0x"s), "\0\0"s);
    EXPECT_EQ(copies_of_first(0, "ab"), "");
    EXPECT_EQ(copies_of_first(-2, "ab"), "");
}

TEST(CopiesOfFirst, AnEmptyTextGivesNothing) {
    EXPECT_EQ(copies_of_first(5, ""), "");
    // With no first character to repeat, even the largest count gives nothing.
    EXPECT_EQ(copies_of_first(INT_MAX, ""), "");
}

TEST(OneCharacter, IsAOneByteTextEvenForCodeZero) {
    EXPECT_EQ(one_character(15), "\x0f");
    EXPECT_EQ(one_character(0), "\0"s);
    EXPECT_EQ(one_character(255), "\xff");
    EXPECT_EQ(one_character(-1), "");
    EXPECT_EQ(one_character(256), "");
    EXPECT_EQ(one_character(INT_MIN), "");
}

TEST(StripLeadingBlanks, RemovesOnlyCodeThirtyTwoAtTheStart) {
    // The members are std::string so that the cases with zero bytes keep their full length.
    struct Case {
        std::string text;
        std::string expected;
    };
    // The no-break blank of code 255 is not code 32.
    const Case cases[] = {
        {" 6.22", "6.22"}, {"   a b  ", "a b  "}, {"-5", "-5"},       {"    ", ""},     {"", ""},
        {"\t a", "\t a"},  {"\xff a", "\xff a"},  {"\0 a"s, "\0 a"s}, {"  \0"s, "\0"s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(strip_leading_blanks(c.text), c.expected);
    }
}

TEST(IntegerToText, StartsWithABlankOrAMinusSign) {
    struct Case {
        std::int16_t value;
        const char* text;
    };
    // Zero and positive values get a blank where the minus sign would stand. -32768 is the edge:
    // its magnitude does not fit in 16 bits.
    const Case cases[] = {
        {486, " 486"}, {0, " 0"},         {-5, "-5"},         {1, " 1"},
        {-1, "-1"},    {10, " 10"},       {100, " 100"},      {-10000, "-10000"},
        {586, " 586"}, {32767, " 32767"}, {-32768, "-32768"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(integer_to_text(c.value), c.text);
    }
}

TEST(Concatenate, PutsTheFirstBeforeTheSecond) {
    EXPECT_EQ(concatenate("80", "486"), "80486");
    EXPECT_EQ(concatenate("", "x"), "x");
    EXPECT_EQ(concatenate("x", ""), "x");
    EXPECT_EQ(concatenate("", ""), "");
    EXPECT_EQ(concatenate("a\0"s, "\0b"s), "a\0\0b"s);
}

// Results stop at the longest text; arguments beyond it are cut, never kept whole.
TEST(TextLimit, NoResultGrowsBeyondTheLongestText) {
    EXPECT_EQ(spaces(max_text_length + 1).size(), max_text_length);
    EXPECT_EQ(spaces(INT_MAX).size(), max_text_length);
    EXPECT_EQ(copies_of_code(INT_MAX, 219), Text(max_text_length, '\xdb'));
    EXPECT_EQ(copies_of_first(INT_MAX, "\xb1"), Text(max_text_length, '\xb1'));
    EXPECT_EQ(first_characters(too_long, INT_MAX), longest);
    // The blank goes before the cut: max_text_length + 101 bytes lose one, then 100. Cutting first
    // would leave the result one byte short of `longest`.
    EXPECT_EQ(strip_leading_blanks(" " + too_long), longest);
    EXPECT_EQ(spaces(static_cast<int>(max_text_length)).size(), max_text_length);
}

// The lengths need a limit between 20000 and 40000, so that the first text fits whole and the
// second only in part.
TEST(TextLimit, ConcatenationCutsTheSecondTextFirst) {
    const Text first(20000, 'a');
    const Text second(20000, 'b');
    const Text joined = concatenate(first, second);
    // Fatal on failure, because substr(20000) below throws when the joined text is shorter than
    // that.
    ASSERT_EQ(joined.size(), max_text_length);
    EXPECT_EQ(joined.substr(0, 20000), first);
    EXPECT_EQ(joined.substr(20000), Text(max_text_length - 20000, 'b'));

    // A first text that fills the limit leaves no room for the second; an empty one leaves it all.
    EXPECT_EQ(concatenate(longest, "y"), longest);
    EXPECT_EQ(concatenate(too_long, "y"), longest);
    EXPECT_EQ(concatenate("", too_long), longest);
}

}  // namespace
}  // namespace cpushow
