#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cpushow::bench {

// One cell as a curses program draws it: a character and its colours as
// curses colour numbers (palette indices, or 0xRRGGBB on a direct-colour
// terminal).
struct CursesCell {
    char32_t glyph = U' ';
    int foreground = 7;
    int background = 0;
    bool blink = false;
};

// A screen of rows x columns cells, row by row.
using CursesScreen = std::vector<CursesCell>;

// What the curses library's screen optimiser writes, frame by frame, to
// make a terminal of type `term` (rows x columns, UTF-8) show each screen in
// turn: each frame one refresh, the first one after the library's own
// start-up output (returned as `start`), which no frame counts. Throws where
// the library cannot take the terminal type.
struct CursesReplay {
    std::string start;
    std::vector<std::string> frames;
};
CursesReplay curses_replay(const char* term, int rows, int columns,
                           const std::vector<CursesScreen>& screens);

}  // namespace cpushow::bench
