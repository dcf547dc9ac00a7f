/*
 * Prices each way of writing a run in bytes, in an array whose slots follow the order of
 * RunWriting, and casts the index of the cheapest slot back to that enum, so enum and slots must
 * be reordered together.
 */
#include "terminal/output/run_writing.hpp"

#include <array>
#include <string>

namespace cpushow {

namespace {

// CSI, the count's digits (none for 1, the default), the final byte.
std::size_t counted_sequence_size(int count) {
    // A count of 12 takes 5 bytes: ESC, '[', '1', '2' and the final byte.
    return 3 + (count == 1 ? 0 : std::to_string(count).size());
}

}  // namespace

std::size_t repeat_size(int count) { return counted_sequence_size(count); }

std::size_t erase_characters_size(int count) { return counted_sequence_size(count); }

RunWriting cheapest_writing(const RunFacts& run) {
    const auto count = static_cast<std::size_t>(run.count);
    std::array<std::size_t, 4> sizes{};
    // The largest size_t, so a way that is ruled out can't beat Print, which has no condition.
    constexpr std::size_t impossible = static_cast<std::size_t>(-1);
    sizes[0] = count * run.glyph_size + run.move_after_print;
    sizes[1] = run.can_repeat && run.count > 1
                   ? run.glyph_size + repeat_size(run.count - 1) + run.move_after_print
                   : impossible;
    sizes[2] = run.can_erase_characters ? erase_characters_size(run.count) + run.move_after_erase
                                        : impossible;
    sizes[3] = run.can_erase_line ? erase_line_size + run.move_after_erase : impossible;
    std::size_t best = 0;
    for (std::size_t way = 1; way < sizes.size(); ++way) {
        // Strictly less, so ties keep the earlier way: ten one-byte glyphs with no moves cost 10
        // printed, 5 repeated and 5 erased by ECH, and Repeat wins unless EL is allowed at 3.
        if (sizes[way] < sizes[best]) {
            best = way;
        }
    }
    return static_cast<RunWriting>(best);
}

}  // namespace cpushow
