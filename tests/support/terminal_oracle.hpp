#pragma once

#include <string>

#include "support/vterm_screen.hpp"
#include "terminal/output/renderer.hpp"

namespace cpushow::testing {

// Where a terminal (libvterm, its palette set to the profile's) differs from
// what should be seen of `cells` with this border on a terminal of this
// profile, or empty when it shows exactly that: the screen placed as the host
// places it, or the small-terminal notice.
//
// Only what can be seen is compared: a blank's background, a full block's
// foreground and blink, every part of any other glyph. A glyph drawn in its
// own background shows as a blank, and a steady full block as a blank on its
// colour (reverse video where that cannot be a background). In true colour
// colours compare in exact RGB; at 256 colours by the index each should take
// (libvterm's own cube differs from xterm's); at 16 and 8 by the index of the
// colour's name, bright by bold at 8; in monochrome by normal, bright and
// reverse video with no colour at all.
std::string visible_mismatch(const VtermScreen& terminal, const TextScreen::Cells& cells,
                             int border, const TerminalProfile& profile);

// The glyph a DEC line-drawing letter shows in libvterm's alternate character set.
char32_t line_drawing_glyph(char letter);

// The glyph a terminal with ASCII glyphs and these line-drawing characters
// shows for a code page 437 code: its line-drawing character where the
// program sends one, its ASCII stand-in otherwise.
char32_t ascii_terminal_glyph(std::uint8_t code, const AlternateCharacters& alternates);

}  // namespace cpushow::testing
