#pragma once

#include <optional>
#include <string>

#include "console/text_screen.hpp"
#include "system/wait_deadline.hpp"
#include "terminal/common/terminal_facts.hpp"

namespace cpushow {

// One of the two ways the host draws the show: as text (the renderer) or as
// the VGA's pixels in pictures (the painter). The host picks one, once, and
// draws through it alone.
class ScreenDrawing {
public:
    virtual ~ScreenDrawing() = default;

    // The bytes that bring the terminal to `screen`: only what changed.
    [[nodiscard]] virtual std::string frame(const TextScreen& screen,
                                            const TerminalProfile& profile) = 0;
    // The last screen whole again, after a resize or a resume (nothing
    // before the first frame).
    [[nodiscard]] virtual std::string redraw(const TerminalProfile& profile) = 0;
    // When what is drawn next changes on its own (the blink's phase), if it does.
    [[nodiscard]] virtual std::optional<WaitClock::time_point> next_change(
        WaitClock::time_point now) const = 0;
    // The bytes for what has changed on its own by now; empty for nothing.
    [[nodiscard]] virtual std::string changes(const TerminalProfile& profile) = 0;
    // Whether the screen shows at `size`, rather than the too-small notice.
    [[nodiscard]] virtual bool shows_at(TerminalSize size) const = 0;
};

}  // namespace cpushow
