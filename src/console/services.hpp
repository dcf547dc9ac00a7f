#pragma once

#include <cstdint>

#include "console/colour.hpp"
#include "console/console.hpp"
#include "console/registers.hpp"

namespace cpushow {

inline constexpr int video_services = 0x10;  // INT 10h
inline constexpr int dos_services = 0x21;    // INT 21h

// The functions, in AH.
inline constexpr int scroll_window_up_function = 0x06;    // INT 10h
inline constexpr int scroll_window_down_function = 0x07;  // INT 10h
inline constexpr int palette_function = 0x10;             // INT 10h, AL=01h the border
inline constexpr int dos_version_function = 0x30;         // INT 21h

// Only CF, PF, AF, ZF, SF, TF, IF, DF and OF can be set on the way in.
inline constexpr std::uint16_t loadable_flags = 0x0FD5;

// Issues software interrupt `number` with the registers of `input` and stores
// the registers as the service leaves them into `output`. A number outside
// 0-255 becomes -1, and then nothing is called and `output` keeps its value.
// `input` and `output` may be the same block.
//
// There are no software interrupts here, so the services are carried out on
// the console's screen and host:
//   INT 10h AX=1001h  border colour from BH;
//   INT 10h AH=06h/07h  scroll the window CH,CL-DH,DL (0-based) up/down by AL
//                       lines (0 or at least the height blanks it), fill BH;
//   INT 21h AH=30h    AL = major, AH = minor version of the host's system,
//                     each clamped to 0-255; BX and CX become 0 (no OEM
//                     number, no serial number).
// Any other number or function does nothing. Every register the service does
// not return comes back as the service saw it; for the flags that is the
// masked word, since no service here changes the flags.
void call_service(Console& console, int& number, const RegisterBlock& input, RegisterBlock& output);

// ax = 1001h, bx = colour x 256, then INT 10h on the block.
void set_border_colour(Console& console, RegisterBlock& block, int colour);
inline void set_border_colour(Console& console, RegisterBlock& block, Colour colour) {
    set_border_colour(console, block, colour_number(colour));
}

// ax = 3000h, then INT 21h on the block: major + minor / 100 in single
// precision, AL and AH taken as unsigned bytes.
float query_dos_version(Console& console, RegisterBlock& block);

}  // namespace cpushow
