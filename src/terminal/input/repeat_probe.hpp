#pragma once

#include <string>
#include <string_view>

#include "terminal/common/terminal_facts.hpp"

namespace cpushow {

// Whether the terminal really repeats a glyph (REP, CSI n b), put to the
// test at start: descriptions promise it where multiplexers repeat only ASCII
// or nothing at all, and a repeat that goes wrong garbles the screen.
//
// The probe writes, at the top-left cell, a glyph of the kind the renderer
// repeats (a box-drawing line with UTF-8, a letter with ASCII) and REP 2 of
// it, then asks for the cursor's position (CPR, answered CSI row ; column R):
// a terminal that repeats it is at column 4, one that repeats nothing (tmux
// after a glyph beyond ASCII, GNU screen, mosh) at 2. It then writes blanks
// over what it drew, so that nothing of it is left even before the first
// frame clears the screen.
//
// It needs autowrap off (terminal_modes::enter), so that it never scrolls.
std::string repeat_probe(GlyphSet glyphs);

// Whether `answer` is the cursor position report that proves repeats work.
bool proves_repeat(std::string_view answer);

}  // namespace cpushow
