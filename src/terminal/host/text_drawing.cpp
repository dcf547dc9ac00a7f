/*
 * Hands each screen to the renderer and returns its bytes; only frame() and redraw() yield output,
 * as changes() is empty and next_change() names no time.
 */
#include "terminal/host/text_drawing.hpp"

namespace cpushow {

std::string TextDrawing::frame(const TextScreen& screen, const TerminalProfile& profile) {
    drawn_ = true;
    return renderer_.frame(screen, profile);
}

std::string TextDrawing::redraw(const TerminalProfile& profile) {
    renderer_.invalidate();
    return drawn_ ? renderer_.frame(profile) : std::string();
}

std::optional<WaitClock::time_point> TextDrawing::next_change(WaitClock::time_point /*now*/) const {
    return std::nullopt;  // text blinks in the terminal, by itself
}

std::string TextDrawing::changes(const TerminalProfile& /*profile*/) { return {}; }

// Answered from the size alone, whether or not a screen has been drawn.
bool TextDrawing::shows_at(TerminalSize size) const { return placement_for(size).fits; }

}  // namespace cpushow
