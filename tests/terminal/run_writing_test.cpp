/*
 * Pins down how a run of equal cells reaches the terminal in the fewest bytes. A table of runs
 * fixes which way wins, and the sizes of the counted sequences fix the arithmetic behind that
 * choice. The cursor move needed afterwards is part of each way's price, and printing wins a tie.
 */
#include "terminal/output/run_writing.hpp"

#include <gtest/gtest.h>

namespace cpushow {
namespace {

TEST(RunWriting, TheCheapestWayWinsTheMoveAfterIncluded) {
    struct Case {
        const char* what;
        RunFacts run;
        RunWriting way;
    };
    // The two moves default to 0, so a row that leaves them out compares the bytes of the run
    // alone.
    const auto run = [](int count, std::size_t size, bool repeat, bool ech, bool el,
                        std::size_t after_print = 0, std::size_t after_erase = 0) {
        return RunFacts{count, size, repeat, ech, el, after_print, after_erase};
    };
    // Six ASCII cells cost 6 bytes printed, but 1 + 4 as one cell and CSI 5 b. The mid-row 20
    // blanks cost 1 + 5 repeated against 5 + 6 erased; with moves of 6 and 5 that becomes 12
    // against 10, and erasing wins.
    const Case cases[] = {
        {"one cell is printed", run(1, 1, true, true, true), RunWriting::Print},
        {"four ASCII cells tie with REP: printed", run(4, 1, true, false, false),
         RunWriting::Print},
        {"five ASCII cells tie too", run(5, 1, true, false, false), RunWriting::Print},
        {"six ASCII cells are repeated", run(6, 1, true, false, false), RunWriting::Repeat},
        {"two three-byte glyphs tie: printed", run(2, 3, true, false, false), RunWriting::Print},
        {"three three-byte glyphs are repeated", run(3, 3, true, false, false), RunWriting::Repeat},
        {"no REP: printed however long", run(80, 3, false, false, false), RunWriting::Print},
        {"blanks to the line's end are erased", run(10, 1, true, true, true),
         RunWriting::EraseLine},
        {"three blanks tie with EL: printed", run(3, 1, false, false, true), RunWriting::Print},
        {"four blanks: EL beats printing", run(4, 1, false, false, true), RunWriting::EraseLine},
        {"two blanks are printed", run(2, 1, false, true, true), RunWriting::Print},
        {"blanks mid-row: ECH, its cursor move after counted", run(20, 1, true, true, false, 0, 6),
         RunWriting::Repeat},
        {"blanks mid-row with a move after anyway", run(20, 1, true, true, false, 6, 5),
         RunWriting::EraseCharacters},
        {"ECH for many blanks when REP is lacking", run(30, 1, false, true, false, 3, 5),
         RunWriting::EraseCharacters},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cheapest_writing(c.run), c.way) << c.what;
    }
}

// CSI takes two bytes, the final letter one and each digit one: a count of 120 makes 2 + 3 + 1 =
// 6.
TEST(RunWriting, CountedSequencesLeaveOutACountOfOne) {
    EXPECT_EQ(repeat_size(1), 3u);   // CSI b
    EXPECT_EQ(repeat_size(9), 4u);   // CSI 9 b
    EXPECT_EQ(repeat_size(79), 5u);  // CSI 79 b
    EXPECT_EQ(erase_characters_size(120), 6u);
}

}  // namespace
}  // namespace cpushow
