#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/output/renderer.hpp"

namespace cpushow::bench {

// An 80x25 UTF-8 terminal as its description says (its capabilities and
// its depth, unless `depth` says otherwise; the Linux console's rules for a
// `linux*` one).
TerminalProfile described_terminal(const char* name, std::optional<ColourDepth> depth = {});

// The terminal of the real run: 80x25, xterm-256color with 24-bit colour, UTF-8.
inline const TerminalProfile full_screen_terminal =
    described_terminal("xterm-256color", ColourDepth::TrueColour);

// The bytes of a whole show, run on the simulated host with each prompt
// answered a third of a second after it shows, every presented screen fed
// to a Renderer in turn.
struct ShowBytes {
    std::size_t presentations = 0;
    std::size_t frames = 0;  // presentations that wrote anything
    // What the renderer wrote: its differences, as the real run writes them.
    std::size_t diff_bytes = 0;
    // A full redraw (invalidate(), then a frame) at every frame instead.
    std::size_t naive_bytes = 0;
    // The UTF-8 bytes of each changed cell's glyph, summed over the frames;
    // in the first frame every cell counts, since the terminal shows none yet.
    std::size_t changed_cells = 0;
    std::size_t glyph_bytes = 0;
};

// The title scene's curtain wipe as the simulated host presents it: its
// steps that change what the terminal shows, and when each is due.
struct WipeStep {
    int step = 0;  // 1 to 50
    // Ticks after the tick in which the title banner was presented: its
    // one-second pause and then one tick a step.
    std::int64_t due_tick = 0;
};

struct SimulatedShow {
    ShowBytes bytes;
    std::vector<WipeStep> visible_wipe_steps;
};

// The terminal floor's script (floor_script.hpp) for a real run that wrote
// `output`, whose frames begin at `frame_starts`: what it wrote before its
// first frame, then the simulated show's waits in order, with each frame's
// bytes (the real run's own, up to its next frame or its end) written where
// the simulated show presented that frame. Throws std::runtime_error when
// the real run's frames are not the simulated show's.
std::string terminal_floor_script(std::string_view output,
                                  const std::vector<std::size_t>& frame_starts);

// Runs the show once on the simulated host and measures it.
SimulatedShow measure_simulated_show(const TerminalProfile& terminal = full_screen_terminal);

}  // namespace cpushow::bench
