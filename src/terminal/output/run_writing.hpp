#pragma once

#include <cstddef>

namespace cpushow {

// The ways to make the terminal show a run of equal cells on one row.
enum class RunWriting {
    Print,            // the glyph, once a cell
    Repeat,           // the glyph once, then REP for the rest
    EraseCharacters,  // ECH over the run (blanks only); the cursor stays at its start
    EraseLine,        // EL from the run's start (blanks reaching the line's end); the cursor stays
};

// What decides how a run is written.
struct RunFacts {
    int count = 1;               // cells the run must cover
    std::size_t glyph_size = 1;  // bytes of the glyph
    bool can_repeat = false;
    bool can_erase_characters = false;
    bool can_erase_line = false;
    // Bytes of the cursor move to the next cell to draw on the row (0 when
    // there is none): from just past the run after printing it, and from its
    // start after erasing it.
    std::size_t move_after_print = 0;
    std::size_t move_after_erase = 0;
};

// The bytes of REP for `count` more copies, ECH for `count` cells, and EL.
std::size_t repeat_size(int count);
std::size_t erase_characters_size(int count);
inline constexpr std::size_t erase_line_size = 3;

// The way that writes the fewest bytes, the cursor move that follows
// included; on a tie the earlier way in the list above.
RunWriting cheapest_writing(const RunFacts& run);

}  // namespace cpushow
