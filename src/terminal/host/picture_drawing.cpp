/*
 * Draws the show as pictures by handing one painter the blink phase, the terminal's size and the
 * cell's size at each call. Only frame() brings a screen; redraw() and changes() work from what
 * the painter already has, so both give nothing before the first frame.
 */
#include "terminal/host/picture_drawing.hpp"

#include <utility>

namespace cpushow {

// The cell is measured through the member, since the parameter is moved from by then: cell_pixels_
// must stay declared before cell_.
PictureDrawing::PictureDrawing(PictureProtocol protocol, Font8x16 font, int colour_registers,
                               std::function<CellPixels()> cell_pixels)
    : painter_(protocol, std::move(font), colour_registers),
      cell_pixels_(std::move(cell_pixels)),
      cell_(cell_pixels_()),
      blink_start_(WaitClock::now()) {}

std::string PictureDrawing::frame(const TextScreen& screen, const TerminalProfile& profile) {
    drawn_ = true;
    return painter_.frame(screen.cells(), screen.border(), blink_phase(), profile.size, cell_);
}

std::string PictureDrawing::redraw(const TerminalProfile& profile) {
    // Measured only here and at construction: frames in between use the size kept.
    cell_ = cell_pixels_();
    painter_.invalidate();
    return drawn_ ? painter_.frame(blink_phase(), profile.size, cell_) : std::string();
}

std::optional<WaitClock::time_point> PictureDrawing::next_change(WaitClock::time_point now) const {
    if (!painter_.blinking()) {
        return std::nullopt;
    }
    // Counted from blink_start_, as blink_phase() does, so that the wake-up and the phase drawn
    // agree.
    return blink_start_ + next_blink_change(now - blink_start_);
}

std::string PictureDrawing::changes(const TerminalProfile& profile) {
    if (!drawn_ || !painter_.blinking()) {
        return {};
    }
    return painter_.frame(blink_phase(), profile.size, cell_);
}

bool PictureDrawing::shows_at(TerminalSize /*size*/) const {
    return true;  // pictures are scaled to fit any size
}

BlinkPhase PictureDrawing::blink_phase() const {
    return blink_phase_at(WaitClock::now() - blink_start_);
}

}  // namespace cpushow
