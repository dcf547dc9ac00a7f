#pragma once

#include <optional>
#include <string>

namespace cpushow {

// A cell of the real terminal, 0-based (escape sequences count from 1).
struct TerminalPosition {
    int row = 0;
    int column = 0;
    bool operator==(const TerminalPosition&) const = default;
};

// The shortest bytes that move the terminal's cursor from `from` to `to`:
// nothing when it is already there, an absolute move (CUP) when `from` is
// unknown, otherwise whichever is shorter of CUP and the relative moves
// (CUU/CUD up or down, then CUF/CUB, CR, or CR and CUF); a tie goes to CUP.
// The relative moves never leave the screen, so their stops at its edges do
// not matter.
std::string cursor_motion(std::optional<TerminalPosition> from, TerminalPosition to);

// CSI n <final>, leaving out a count of 1 (the default of every sequence that
// takes a count here).
std::string control_sequence(int count, char final);

}  // namespace cpushow
