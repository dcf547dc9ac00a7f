#pragma once

#include <string>
#include <string_view>

#include "terminal/common/terminal_facts.hpp"

namespace cpushow {

// Whether the terminal really repeats a glyph (REP, CSI n b), put to the
// test at start: descriptions promise it where multiplexers repeat only ASCII
// or nothing at all, and a repeat that goes wrong garbles the screen.
//
// The probe writes, at the top-left cell: a letter, a glyph of the kind the
// renderer repeats, REP 2 of that glyph, and then asks for the cursor's
// position (CPR, answered CSI row ; column R). It then writes blanks over what
// it drew, so that nothing of it is left even before the first frame clears
// the screen. With UTF-8 the glyph is a wide one: a terminal that repeats it
// is at column 8, one that repeats nothing at 4, and one that repeats the
// letter instead at 6. With ASCII it is a second letter: column 5, or 3.
//
// It needs autowrap off (terminal_modes::enter), so that it never scrolls.
std::string repeat_probe(GlyphSet glyphs);

// Whether `answer` is the cursor position report that proves repeats work.
bool proves_repeat(std::string_view answer, GlyphSet glyphs);

}  // namespace cpushow
