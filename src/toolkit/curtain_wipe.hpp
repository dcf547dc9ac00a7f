#pragma once

#include "console/console.hpp"
#include "console/registers.hpp"

namespace cpushow {

// Blanks the screen in the colours of cell (1, 1): the left half row by row
// from the top, the right half row by row from the bottom, in turns, each
// half row by a one-line scroll of a one-row window through call_service on
// `block`, each followed by step_wait. Those colours are current afterwards;
// the cursor and the border do not change.
void curtain_wipe(Console& console, RegisterBlock& block);

}  // namespace cpushow
