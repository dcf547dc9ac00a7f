#pragma once

#include <string_view>

// The escape sequences that take the terminal over and give it back.
namespace cpushow::terminal_modes {

inline constexpr std::string_view enter =
    "\x1b[?1049h"   // alternate screen on
    "\x1b[?25l"     // DECTCEM: hide the cursor
    "\x1b[?7l"      // DECAWM: autowrap off, so the last cell can never scroll
    "\x1b[?2004h";  // bracketed paste: a paste comes marked, and is one key

// The show's last frame is erased in the terminal's default colours, and
// the cursor goes to the first column of the last row (a CUP past the end
// stops there), visible: where there is no alternate screen to go back to
// (GNU screen's default, the Linux console) that is what the shell's next
// prompt finds, a plain screen and a line of its own; where there is one,
// the erase is the alternate screen's and the main screen comes back as it was.
inline constexpr std::string_view leave =
    "\x1b[?2004l"   // bracketed paste off
    "\x1b[0m"       // SGR: plain colours, which the erase takes
    "\x1b[2J"       // ED: erase the whole screen
    "\x1b[9999H"    // CUP: the first column of the last row
    "\x1b[?7h"      // DECAWM: autowrap on
    "\x1b[?25h"     // DECTCEM: show the cursor
    "\x1b[?1049l";  // back to the main screen

inline constexpr std::string_view bell = "\a";

// The keyboard protocol that reports every key, a modifier alone included,
// as an escape code. The terminal keeps a stack of its flags for each screen,
// so they are pushed after entering the alternate screen and popped before
// leaving it.
inline constexpr std::string_view key_flags_query = "\x1b[?u";  // answered CSI ? flags u
// Flags 1 (unambiguous Esc and control keys), 8 (every key an escape code,
// a modifier pressed alone included), 16 (with its text). Not 2 (repeat and
// release events): the show answers presses alone, and a release would come
// after the last key, when nothing reads it but the shell.
inline constexpr std::string_view key_reports_on = "\x1b[>25u";
inline constexpr std::string_view key_reports_off = "\x1b[<u";

// The Linux console's UTF-8 mode, a setting of the console's own: on for the
// show, and off again after where it was found off.
inline constexpr std::string_view console_utf8_on = "\x1b%G";   // select UTF-8
inline constexpr std::string_view console_utf8_off = "\x1b%@";  // select the default (ISO 8859-1)

// What the renderer puts around and into its frames.
inline constexpr std::string_view sgr_reset = "\x1b[0m";               // SGR: plain colours
inline constexpr std::string_view synchronised_begin = "\x1b[?2026h";  // frame begins: hold output
inline constexpr std::string_view synchronised_end = "\x1b[?2026l";    // show the frame at once

}  // namespace cpushow::terminal_modes
