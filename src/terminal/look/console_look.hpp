#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "display/psf_font.hpp"
#include "terminal/look/console_calls.hpp"
#include "terminal/look/console_colours.hpp"
#include "terminal/look/console_font.hpp"

namespace cpushow {

// A Linux virtual console's font and colours, a resource of the terminal
// taken and given back with its modes: take() saves the console's font and
// Unicode map and loads the VGA's, and gives the sequence that sets the VGA's
// colours; give_back() puts back the font and map found and gives the
// sequence that puts back the colours. Taken again (after a stop), it saves
// again: what the user set meanwhile is what comes back.
//
// The colours "as they were" are the console's colour map (GIO_CMAP), the
// colours every console starts with and ESC ] R resets to: a console's own
// colours set by ESC ] P cannot be read. Where the map cannot be read, ESC ] R
// puts it back.
//
// A font that cannot be loaded (the console's font unreadable, the console
// refusing, no font to load) leaves the console's own font, and note() says
// why; the colours are the VGA's all the same.
class ConsoleLook {
public:
    // Loads `font` (kept), or, where there is none, no font, for the reason
    // `no_font` (said by note()).
    ConsoleLook(std::unique_ptr<ConsoleCalls> calls, const Font8x16* font,
                std::string no_font = {});
    ConsoleLook(const ConsoleLook&) = delete;
    ConsoleLook& operator=(const ConsoleLook&) = delete;

    // Saves what the console has and loads the show's font: the bytes that
    // set the show's colours, to write before the first frame.
    [[nodiscard]] std::string_view take();
    // Puts back the font and map take() found: the bytes that put back the
    // colours, to write before the terminal's last erase (fbcon colours only
    // what is drawn after). A console that hung up is opened again by name,
    // and the colours go there instead (nothing is returned). Once a take;
    // async-signal-safe, for a crash's handler: calls on buffers made
    // beforehand.
    [[nodiscard]] std::string_view give_back() noexcept;

    // Why the show ran in the console's own font, or why its font could not
    // be put back, in one line; nothing where all went as meant.
    std::optional<std::string> note() const;

private:
    // Loads the font and map saved; 0 or the errno. A console that hung up
    // is opened again for it.
    int put_font_back() noexcept;
    // Whether the console hung up and was opened again.
    bool reopened_after_hang_up() noexcept;

    std::unique_ptr<ConsoleCalls> calls_;
    std::optional<console_font::VgaRows> vga_rows_;
    std::string no_font_;
    // What take() found, in buffers big enough for the largest the kernel has.
    console_font::Shape saved_shape_{};
    std::vector<std::uint8_t> saved_rows_;
    std::vector<console_font::UnicodePair> saved_pairs_;
    std::size_t saved_pair_count_ = 0;
    console_colours::PaletteSequence saved_colours_{};
    bool colour_map_read_ = false;
    // Set while the show's font and colours are on the console.
    std::atomic<bool> font_loaded_{false};
    std::atomic<bool> colours_taken_{false};
    // The first failure: what failed (a sentence start) and its errno.
    std::string_view failed_{};
    int failure_ = 0;
    std::atomic<int> give_back_failure_{0};
    std::atomic<bool> reopened_{false};
};

}  // namespace cpushow
