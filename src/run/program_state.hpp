#pragma once

#include <string_view>

#include "console/console.hpp"
#include "console/registers.hpp"
#include "cpu/processor_port.hpp"
#include "toolkit/framed_box.hpp"
#include "toolkit/screen_colours.hpp"

namespace cpushow {

// Where the author is reached: printed in the contact box. The box is built
// around its length (37 characters: columns 20-62 with the frame).
inline constexpr std::string_view contact_line = "Problems with cpushow? See its README";
static_assert(contact_line.size() == 37);

// Everything the show keeps for the whole run, in one place.
struct ProgramState {
    ProgramState(Console& console_in, ProcessorPort& processor_in)
        : console(console_in), processor(processor_in) {}

    Console& console;
    ProcessorPort& processor;
    FrameGlyphs frame_glyphs;     // filled by the first box
    ScreenColours saved_colours;  // cell (1, 1) as the show found it
    int base_row = 2;             // the report and contact rows count from it
    RegisterBlock registers;      // the one block every machine service call uses
};

}  // namespace cpushow
