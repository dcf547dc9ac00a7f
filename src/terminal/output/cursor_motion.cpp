/*
 * Builds the escape sequences that move the cursor and picks the cheapest by byte count. A move
 * from a known place is split into a vertical part and two rival horizontal parts, and each
 * pairing is measured against the absolute move. Nothing is kept between calls.
 */
#include "terminal/output/cursor_motion.hpp"

#include <array>

namespace cpushow {

namespace {

std::string absolute_move(TerminalPosition to) {
    std::string sequence = "\x1b[";
    // CUP takes a missing number as 1, so the top left is just ESC[H and row 4, column 0 is
    // ESC[5H.
    if (to.row != 0 || to.column != 0) {
        sequence += std::to_string(to.row + 1);
        if (to.column != 0) {
            sequence += ';';
            sequence += std::to_string(to.column + 1);
        }
    }
    sequence += 'H';  // CUP
    return sequence;
}

}  // namespace

std::string control_sequence(int count, char final) {
    std::string sequence = "\x1b[";
    if (count != 1) {
        sequence += std::to_string(count);
    }
    sequence += final;
    return sequence;
}

std::string cursor_motion(std::optional<TerminalPosition> from, TerminalPosition to) {
    if (!from) {
        return absolute_move(to);
    }
    if (*from == to) {
        return {};
    }

    std::string vertical;
    const int down = to.row - from->row;
    if (down > 0) {
        vertical = control_sequence(down, 'B');  // CUD
    } else if (down < 0) {
        vertical = control_sequence(-down, 'A');  // CUU
    }

    // The first is empty when the column stays.
    std::array<std::string, 2> horizontals;
    const int right = to.column - from->column;
    if (right > 0) {
        horizontals[0] = control_sequence(right, 'C');  // CUF
    } else if (right < 0) {
        horizontals[0] = control_sequence(-right, 'D');  // CUB
    }
    horizontals[1] = to.column == 0 ? "\r" : "\r" + control_sequence(to.column, 'C');

    std::string best = absolute_move(to);
    // From row 10, column 70 to row 10, column 1, CUP takes 7 bytes, CUB 5 and CR with CUF 4, so
    // the last wins.
    for (const auto& horizontal : horizontals) {
        if (vertical.size() + horizontal.size() < best.size()) {
            best = vertical + horizontal;
        }
    }
    return best;
}

}  // namespace cpushow
