#pragma once

#include "console/text_screen.hpp"

namespace cpushow::testing {

// A screen with blinking cells among still ones: every row the same words,
// each third word blinking yellow on blue, the others white on blue, with a
// cyan border.
TextScreen::Cells blinking_cells();
inline constexpr int blinking_border = 3;

}  // namespace cpushow::testing
