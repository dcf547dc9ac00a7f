#include "terminal/output/small_notice.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace cpushow {
namespace {

struct NoticeCase {
    const char* name;
    TerminalSize size;
    std::vector<std::string> lines;
};

void PrintTo(const NoticeCase& notice, std::ostream* out) { *out << notice.name; }

class SmallTerminalNotice : public ::testing::TestWithParam<NoticeCase> {};

// The longest wording whose wrapped lines fit the terminal, so that nothing
// of it is cut: the full three lines where they fit, shorter wordings
// wrapped at word ends in smaller terminals, and only where none fits whole
// the shortest, cut to what the terminal holds.
TEST_P(SmallTerminalNotice, IsTheLongestWordingThatFits) {
    EXPECT_EQ(small_terminal_notice(GetParam().size), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, SmallTerminalNotice,
    ::testing::Values(
        NoticeCase{"80x23",
                   {23, 80},
                   {"cpushow needs an 80x24 terminal", "this one is 80x23",
                    "make it larger, or press Ctrl-C to quit"}},
        NoticeCase{"39x3",
                   {3, 39},
                   {"cpushow needs an 80x24 terminal", "this one is 39x3",
                    "make it larger, or press Ctrl-C to quit"}},
        NoticeCase{"40x2",
                   {2, 40},
                   {"cpushow needs 80x24, this is 40x2", "make it larger, or Ctrl-C to quit"}},
        NoticeCase{"20x3", {3, 20}, {"needs 80x24, is", "20x3; Ctrl-C quits"}},
        NoticeCase{"10x5", {5, 10}, {"needs", "80x24, is", "10x5;", "Ctrl-C", "quits"}},
        NoticeCase{"30x1", {1, 30}, {"needs 80x24, is 30x1; Ctrl-C"}},
        NoticeCase{"3x2", {2, 3}, {"nee", "ds"}}, NoticeCase{"1x1", {1, 1}, {"n"}}),
    [](const auto& info) { return std::string("Terminal") + info.param.name; });

// Whatever the size, the notice never has more lines than the terminal has
// rows nor a line wider than it, and says something.
TEST(SmallTerminalNoticeAtEverySize, FitsTheTerminal) {
    for (int rows = 1; rows <= 30; ++rows) {
        for (int columns = 1; columns <= 90; ++columns) {
            const auto lines = small_terminal_notice({rows, columns});
            const std::string size = std::to_string(columns) + "x" + std::to_string(rows);
            ASSERT_FALSE(lines.empty()) << size;
            ASSERT_LE(lines.size(), static_cast<std::size_t>(rows)) << size;
            for (const std::string& line : lines) {
                ASSERT_LE(line.size(), static_cast<std::size_t>(columns)) << size << ": " << line;
                ASSERT_FALSE(line.empty()) << size;
            }
        }
    }
}

}  // namespace
}  // namespace cpushow
