#include "system/os_version.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace cpushow {
namespace {

struct Release {
    const char* name;
    const char* release;  // as uname(2) gives it
    OsVersion dos;        // what the version service reports
};

void PrintTo(const Release& c, std::ostream* out) { *out << c.name; }

// A one-digit minor counts tenths, so that 6.1 does not read as 6.01; from
// 10 up the minor is the hundredths DOS gives (the report writes 6.18 as
// "6.18", and 5.10 as "5.1" by the show's own number rule), up to 99: more
// would carry into the major.
const Release releases[] = {
    {"OneDigitMinor", "6.1.0-28-amd64", {6, 10}},
    {"AnotherOneDigitMinor", "6.8.12", {6, 80}},
    {"OldOneDigitMinor", "3.2.0", {3, 20}},
    {"TwoDigitMinor", "6.18.44-generic", {6, 18}},
    {"TwoDigitMinorEndingInZero", "5.10.0", {5, 10}},
    {"MinorZero", "4.0", {4, 0}},
    {"LargestTwoDigitMinor", "6.99.1", {6, 99}},
    {"ThreeDigitMinor", "5.100.0", {5, 99}},
    {"MinorTooLarge", "2.300", {2, 99}},
    {"NoMinor", "7", {7, 0}},
};

class KernelRelease : public ::testing::TestWithParam<Release> {};

TEST_P(KernelRelease, ReadsAsTheDosVersionTheShowReports) {
    const Release& c = GetParam();
    const OsVersion dos = as_dos_version(parse_kernel_release(c.release));
    EXPECT_EQ(dos.major, c.dos.major);
    EXPECT_EQ(dos.minor, c.dos.minor);
}

INSTANTIATE_TEST_SUITE_P(OsVersion, KernelRelease, ::testing::ValuesIn(releases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cpushow
