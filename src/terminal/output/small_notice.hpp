#pragma once

#include <string>
#include <vector>

#include "terminal/common/terminal_facts.hpp"

namespace cpushow {

// The notice a terminal too small for the screen shows, one text a line,
// made to fit it: the longest of its wordings whose lines, wrapped at word
// ends to the terminal's width, fit its rows. Where none fits whole (a
// terminal of a row or a few columns), the shortest wording, wrapped and cut
// to the terminal. Never more lines than rows, nor a line wider than the
// terminal.
[[nodiscard]] std::vector<std::string> small_terminal_notice(TerminalSize size);

}  // namespace cpushow
