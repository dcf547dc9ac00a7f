#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/common/terminal_facts.hpp"

namespace cpushow {

// The colours a terminal proves it shows, asked inside the start-up fence
// where neither the environment nor the description says 24 bits (xterm sets
// no COLORTERM, and ssh passes none on). Each question sets a rendition and
// asks for it back with DECRQSS (DCS $ q m ST): a 24-bit foreground and
// background (1,2,3 on 4,5,6), a 256-colour foreground (100), and the bright
// sixteen (97 on 104); then the pen is reset, as a terminal may read what it
// does not show as something else (mlterm takes 48;2;4;5;6 as underline and
// blink). Only an answer that holds the very values set proves anything: a
// terminal that keeps less answers with what it kept (mlterm the nearest of
// its 256 for the 24 bits), and GNU screen passes the question on to the
// terminal outside it, which answers for its own rendition, not screen's.
//
// A DCS is sent only where the terminal parses it: the Linux console has
// none and prints the rest (the host leaves these questions out there).
std::vector<std::string> colour_questions();

// The colours `answer` (a whole DCS 1 $ r ... m ST, in the semicolon form or
// the colon one, with or without the colour space's empty field) proves;
// nothing for any other answer.
std::optional<ColourDepth> proved_colours(std::string_view answer);

// The depth that shows more colours; Monochrome shows the fewest.
ColourDepth richer_colours(ColourDepth a, ColourDepth b);

}  // namespace cpushow
