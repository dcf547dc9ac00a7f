#pragma once

#include "run/program_state.hpp"

namespace cpushow {

// The four scenes, in the order the show runs them; each ends at a key prompt.
void show_title_scene(ProgramState& state);
void show_pattern_scene(ProgramState& state);
void show_report_screen(ProgramState& state);
void show_contact_screen(ProgramState& state);

}  // namespace cpushow
