/*
 * Checks that processor_label writes 80 straight in front of a processor code's decimal digits,
 * for codes of two, three and four digits.
 */
#include "run/processor_label.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace cpushow {
namespace {

struct LabelCase {
    ProcessorCode code;
    const char* label;
};

// GoogleTest finds this through the argument's namespace and prints a failing case by its code.
void PrintTo(const LabelCase& c, std::ostream* out) { *out << c.code; }

class ProcessorLabel : public ::testing::TestWithParam<LabelCase> {};

TEST_P(ProcessorLabel, IsEightyFollowedByTheDigitsWithNoBlank) {
    EXPECT_EQ(processor_label(GetParam().code), GetParam().label);
}

// The code doubles as the test's name, and GoogleTest needs those names unique, so no code may
// appear twice.
INSTANTIATE_TEST_SUITE_P(Codes, ProcessorLabel,
                         ::testing::Values(LabelCase{88, "8088"}, LabelCase{86, "8086"},
                                           LabelCase{286, "80286"}, LabelCase{386, "80386"},
                                           LabelCase{486, "80486"}, LabelCase{586, "80586"},
                                           LabelCase{686, "80686"}, LabelCase{1086, "801086"},
                                           LabelCase{1586, "801586"}),
                         [](const auto& info) { return std::to_string(info.param.code); });

}  // namespace
}  // namespace cpushow
