#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "console/text.hpp"

namespace cpushow {
namespace {

constexpr std::int64_t two_to(int n) { return std::int64_t{1} << n; }

struct RatioCase {
    std::int64_t numerator;
    std::int64_t denominator;
    float nearest;
};

void expect_nearest(const RatioCase& c) {
    SCOPED_TRACE(testing::Message() << c.numerator << " / " << c.denominator);
    const float result = nearest_single(c.numerator, c.denominator);
    EXPECT_EQ(result, c.nearest);
    EXPECT_EQ(std::signbit(result), std::signbit(c.nearest));
}

// The compiler rounds a decimal literal exactly, so the literal is the oracle.
TEST(NearestSingle, HundredthsGiveTheSingleNearestTheDecimal) {
    const RatioCase cases[] = {
        {622, 100, 6.22f},         {211, 100, 2.11f},  {331, 100, 3.31f},
        {710, 100, 7.1f},          {2030, 100, 20.3f}, {500, 100, 5.0f},
        {8639999, 100, 86399.99f}, {1, 100, 0.01f},    {25599, 100, 255.99f},
        {-622, 100, -6.22f},       {0, 100, 0.0f},     {1, 3, 1.0f / 3.0f},
    };
    for (const auto& c : cases)
        expect_nearest(c);
}

// An exact tie between two singles goes to the one with the even significand.
TEST(NearestSingle, TiesGoToEven) {
    const RatioCase cases[] = {
        {two_to(24) + 1, 1, 16777216.0f},  // between ...216 and ...218: 216 is even
        {two_to(24) + 3, 1, 16777220.0f},  // between ...218 and ...220: 220 is even
        {-(two_to(24) + 1), 1, -16777216.0f},
        {two_to(25) + 1, 2, 16777216.0f},     // the same tie as a fraction
        {3, two_to(26), 3.0f / 67108864.0f},  // exact, no rounding at all
    };
    for (const auto& c : cases)
        expect_nearest(c);
}

// Just above a tie: going through a double first rounds onto the tie and then to even,
// which is one single too low.
TEST(NearestSingle, AValueJustPastATieIsNotRoundedTwice) {
    const RatioCase cases[] = {
        {(two_to(24) + 1) * two_to(29) + 1, two_to(29), 16777218.0f},
        {(two_to(24) + 1) * two_to(38) + 1, 1, 16777218.0f * 274877906944.0f},
        {-((two_to(24) + 1) * two_to(38) + 1), 1, -16777218.0f * 274877906944.0f},
        {(two_to(24) + 1) * two_to(38) - 1, 1, 16777216.0f * 274877906944.0f},
    };
    for (const auto& c : cases)
        expect_nearest(c);
}

TEST(NearestSingle, TheWholeSixtyFourBitRangeIsExact) {
    constexpr auto most = std::numeric_limits<std::int64_t>::max();
    constexpr auto least = std::numeric_limits<std::int64_t>::min();
    const RatioCase cases[] = {
        {most, 1, 9223372036854775808.0f},
        {least, 1, -9223372036854775808.0f},
        {1, most, 1.0f / 9223372036854775808.0f},
        {1, least, -1.0f / 9223372036854775808.0f},
        {least, least, 1.0f},
        {most, most, 1.0f},
        {least, -1, 9223372036854775808.0f},
    };
    for (const auto& c : cases)
        expect_nearest(c);
}

TEST(NearestSingle, ANegativeDenominatorDividesToo) {
    const RatioCase cases[] = {
        {622, -100, -6.22f},
        {-622, -100, 6.22f},
    };
    for (const auto& c : cases)
        expect_nearest(c);
}

TEST(NearestSingle, AZeroDenominatorGivesInfinityOrNan) {
    EXPECT_EQ(nearest_single(5, 0), std::numeric_limits<float>::infinity());
    EXPECT_EQ(nearest_single(-5, 0), -std::numeric_limits<float>::infinity());
    EXPECT_TRUE(std::isnan(nearest_single(0, 0)));
}

// Division of two singles is correctly rounded with ties to even, so for small integers
// it must agree with the exact rational rounding everywhere.
TEST(NearestSingle, AgreesWithSingleDivisionOfSmallIntegers) {
    for (std::int64_t numerator = -700; numerator <= 700; ++numerator) {
        for (std::int64_t denominator = 1; denominator <= 700; ++denominator) {
            const float quotient = static_cast<float>(numerator) / static_cast<float>(denominator);
            ASSERT_EQ(nearest_single(numerator, denominator), quotient)
                << numerator << " / " << denominator;
        }
    }
    for (std::int64_t numerator = two_to(24) - 300; numerator <= two_to(24); ++numerator) {
        for (std::int64_t denominator : {1, 2, 3, 7, 10, 100, 4096}) {
            const float quotient = static_cast<float>(numerator) / static_cast<float>(denominator);
            ASSERT_EQ(nearest_single(numerator, denominator), quotient)
                << numerator << " / " << denominator;
        }
    }
}

}  // namespace
}  // namespace cpushow
