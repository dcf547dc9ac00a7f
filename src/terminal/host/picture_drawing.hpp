#pragma once

#include <functional>

#include "terminal/host/screen_drawing.hpp"
#include "terminal/pictures/picture_painter.hpp"

namespace cpushow {

// The show drawn as the VGA's pixels by the painter, its blink kept in phase
// from when the drawing began.
class PictureDrawing final : public ScreenDrawing {
public:
    // `cell_pixels` says a cell's size in pixels, asked again at each redraw.
    PictureDrawing(PictureProtocol protocol, Font8x16 font, int colour_registers,
                   std::function<CellPixels()> cell_pixels);

    std::string frame(const TextScreen& screen, const TerminalProfile& profile) override;
    std::string redraw(const TerminalProfile& profile) override;
    std::optional<WaitClock::time_point> next_change(WaitClock::time_point now) const override;
    std::string changes(const TerminalProfile& profile) override;
    bool shows_at(TerminalSize size) const override;

private:
    BlinkPhase blink_phase() const;

    PicturePainter painter_;
    std::function<CellPixels()> cell_pixels_;
    CellPixels cell_{};
    WaitClock::time_point blink_start_;
    bool drawn_ = false;
};

}  // namespace cpushow
