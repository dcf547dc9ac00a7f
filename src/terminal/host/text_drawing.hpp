/*
 * Implements the drawing interface over one renderer, which holds on to the screen between calls,
 * so redraw() needs only a profile.
 */
#pragma once

#include "terminal/host/screen_drawing.hpp"
#include "terminal/output/renderer.hpp"

namespace cpushow {

// The show drawn as text by the renderer.
class TextDrawing final : public ScreenDrawing {
public:
    std::string frame(const TextScreen& screen, const TerminalProfile& profile) override;
    std::string redraw(const TerminalProfile& profile) override;
    std::optional<WaitClock::time_point> next_change(WaitClock::time_point now) const override;
    std::string changes(const TerminalProfile& profile) override;
    bool shows_at(TerminalSize size) const override;

private:
    Renderer renderer_;
    // Set by the first frame() and never cleared; until then redraw() returns an empty string.
    bool drawn_ = false;
};

}  // namespace cpushow
