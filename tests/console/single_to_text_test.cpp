/*
 * Pins down the text form of a float by feeding tables of values to single_to_text and comparing
 * the whole string, sign column included. The tables cover the layout, the rounding, the choice
 * between plain and E form, and the special values. The last two tests run the longer path of a
 * version number: nearest_single forms the quotient, single_to_text writes it and
 * strip_leading_blanks removes the sign column. The tests share no state, so their order does not
 * matter.
 */
#include <gtest/gtest.h>

#include <iomanip>
#include <limits>
#include <string>

#include "console/text.hpp"

namespace cpushow {
namespace {

struct SingleCase {
    float value;
    const char* text;
};

void expect_texts(const SingleCase* first, const SingleCase* last) {
    for (; first != last; ++first) {
        // Nine significant digits tell neighbouring floats apart in the failure message; the
        // default six would show 1234567.5 and 1234568.5 both as 1.23457e+06.
        SCOPED_TRACE(testing::Message()
                     << "value " << std::setprecision(std::numeric_limits<float>::max_digits10)
                     << first->value);
        EXPECT_EQ(single_to_text(first->value), first->text);
    }
}

// N is deduced from the array, so a table can grow without a count to keep in step.
template <std::size_t N>
void expect_texts(const SingleCase (&cases)[N]) {
    expect_texts(cases, cases + N);
}

TEST(SingleToText, SmallNumbersTakeThePlainFormWithASignColumn) {
    const SingleCase cases[] = {
        {0.0f, " 0"},
        {5.0f, " 5"},
        {6.22f, " 6.22"},
        {7.1f, " 7.1"},
        {1.5f, " 1.5"},
        {1200.0f, " 1200"},
        {-2.5f, "-2.5"},
        {-1234.5f, "-1234.5"},
        {123.4567f, " 123.4567"},
        {65535.5f, " 65535.5"},
        {86399.99f, " 86399.99"},
    };
    expect_texts(cases);
}

TEST(SingleToText, ValuesBelowOneHaveNoZeroBeforeThePoint) {
    const SingleCase cases[] = {
        {0.5f, " .5"},
        {-0.5f, "-.5"},
        {0.05f, " .05"},
        {0.1f, " .1"},
        {0.3f, " .3"},
        {0.7f, " .7"},
        {0.29f, " .29"},
        {0.01f, " .01"},
        {1.0f / 3.0f, " .3333333"},
        {0.123456789f, " .1234568"},
        {0.1234567f, " .1234567"},
    };
    expect_texts(cases);
}

// The sign bit alone must not produce a minus: -0.0f has it set, yet reads like 0.0f.
TEST(SingleToText, NegativeZeroCountsAsZero) { EXPECT_EQ(single_to_text(-0.0f), " 0"); }

// The float's exact value is rounded, not a shorter decimal that reads it back.
TEST(SingleToText, RoundsTheExactValueToSevenDigitsWithHalvesUp) {
    const SingleCase cases[] = {
        {1234567.5f, " 1234568"},   // exact half, up
        {1234568.5f, " 1234569"},   // exact half, up where ties-to-even would stay
        {-1234568.5f, "-1234569"},  // halves go away from zero
        {8388607.5f, " 8388608"},
        {0.99999994f, " .9999999"},  // 0.99999994039...: the eighth digit 4 rounds down
        {999999.9375f, " 999999.9"},
        {12345678.0f, " 1.234568E+07"},
    };
    expect_texts(cases);
}

// Rounding up a run of nines carries into a new leading digit.
TEST(SingleToText, ACarryOutOfTheNinesMovesTheExponent) {
    // The form has to be chosen from the rounded digits. 1e-6f starts as 9.9999999...E-07 and
    // becomes 1E-06, which fits the plain form with six decimals; judged before rounding, its run
    // of nines would need far more than seven.
    const SingleCase cases[] = {
        {1e-8f, " 1E-08"},          // 9.99999993922...E-09
        {1e-6f, " .000001"},        // 9.99999997475...E-07
        {0.01f, " .01"},            // 0.00999999977648...
        {1e11f, " 1E+11"},          // 99999997952
        {1e38f, " 1E+38"},          // 9.99999968...E+37
        {1e-38f, " 9.999999E-39"},  // 9.9999993504...E-39 stays below the half
    };
    expect_texts(cases);
}

// Below one the limit is seven decimals, not seven significant digits: .0000015 just fits, 1.5E-07
// would need eight decimals, and so would 0.01234567 although it has only seven digits.
TEST(SingleToText, PlainFormNeedsAtMostSevenDigitsBeforeThePointAndExponentSeven) {
    const SingleCase cases[] = {
        {1234567.0f, " 1234567"},
        {9999999.0f, " 9999999"},
        {1e7f, " 1E+07"},
        {12345670.0f, " 1.234567E+07"},
        {16777216.0f, " 1.677722E+07"},
        {99999992.0f, " 9.999999E+07"},
        {99999995.0f, " 9.999999E+07"},  // the nearest float is 99999992
        {1e8f, " 1E+08"},
        {100000000.0f, " 1E+08"},
        {0.0000001f, " .0000001"},
        {0.0000015f, " .0000015"},
        {1.5e-7f, " 1.5E-07"},
        {0.00000005f, " 5E-08"},
        {0.000000099999994f, " 9.999999E-08"},
        {0.01234567f, " 1.234567E-02"},
        {0.012345678f, " 1.234568E-02"},
        {-1e-8f, "-1E-08"},
    };
    expect_texts(cases);
}

TEST(SingleToText, ExtremesUseTwoExponentDigits) {
    const SingleCase cases[] = {
        {std::numeric_limits<float>::max(), " 3.402823E+38"},
        {-std::numeric_limits<float>::max(), "-3.402823E+38"},
        {std::numeric_limits<float>::min(), " 1.175494E-38"},
        {std::numeric_limits<float>::denorm_min(), " 1.401298E-45"},
    };
    expect_texts(cases);
}

// A NaN takes the blank sign column even when its sign bit is set; an infinity keeps its sign.
TEST(SingleToText, InfinitiesAndNanAreNamed) {
    const SingleCase cases[] = {
        {std::numeric_limits<float>::infinity(), " Inf"},
        {-std::numeric_limits<float>::infinity(), "-Inf"},
        {std::numeric_limits<float>::quiet_NaN(), " NaN"},
        {-std::numeric_limits<float>::quiet_NaN(), " NaN"},
    };
    expect_texts(cases);
}

// The version text is the version as major + minor / 100, written and stripped.
Text version_text(int major, int minor) {
    // The largest pair, 255 and 255, gives 25755 / 100 = 257.55, so five digits are the most a
    // version needs and the seven-digit rounding restores the decimal.
    return strip_leading_blanks(single_to_text(nearest_single(100 * major + minor, 100)));
}

TEST(SingleToText, DosVersionsComeOutAsListed) {
    struct Case {
        int major;
        int minor;
        const char* text;
    };
    const Case cases[] = {
        {2, 11, "2.11"}, {3, 30, "3.3"},   {3, 31, "3.31"}, {4, 0, "4"},
        {5, 0, "5"},     {6, 20, "6.2"},   {6, 22, "6.22"}, {7, 10, "7.1"},
        {10, 0, "10"},   {20, 30, "20.3"}, {3, 10, "3.1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.major << "." << c.minor);
        EXPECT_EQ(version_text(c.major, c.minor), c.text);
    }
}

// Every pair the version service can report: the exact decimal, trailing zeros dropped.
TEST(SingleToText, EveryReportableVersionReadsAsItsExactDecimal) {
    for (int major = 0; major <= 255; ++major) {
        for (int minor = 0; minor <= 255; ++minor) {
            // A minor above 99 carries into the whole part: 1 and 255 give 355, expected as
            // "3.55".
            const int hundredths = 100 * major + minor;
            // Below 100 the whole part stays empty, because no zero is written before the point: 5
            // hundredths read ".05".
            std::string expected = hundredths >= 100 ? std::to_string(hundredths / 100) : "";
            if (const int fraction = hundredths % 100; fraction != 0) {
                expected += '.';
                // The tenths digit is written even when it is zero, since it holds the place of
                // the hundredths; only a zero in the last place is dropped.
                expected += static_cast<char>('0' + fraction / 10);
                if (fraction % 10 != 0)
                    expected += static_cast<char>('0' + fraction % 10);
            }
            // With neither a whole part nor a fraction the string would still be empty here.
            if (hundredths == 0)
                expected = "0";
            ASSERT_EQ(version_text(major, minor), expected) << major << "." << minor;
        }
    }
}

}  // namespace
}  // namespace cpushow
