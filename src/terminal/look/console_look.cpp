/*
 * Swaps a console's font, Unicode map and colours for the VGA's and puts them back, through calls
 * that return 0 or an errno. take() saves before it loads and raises an atomic flag once each part
 * is done; give_back() lowers each flag with an exchange, so a second call finds nothing left to
 * undo. Both return colour bytes for the caller to write, and note() turns the recorded errors
 * into one line of text.
 */
#include "terminal/look/console_look.hpp"

#include <cerrno>
#include <cstring>
#include <limits>
#include <utility>

namespace cpushow {

namespace {

// The largest font KD_FONT_OP_GET gives: 512 glyphs 64 pixels wide, at its
// pitch of 32 rows a glyph.
constexpr std::size_t largest_font_bytes = 512 * console_font::row_pitch * (64 / 8);
// The most pairs a Unicode map's count can say.
constexpr std::size_t most_pairs = std::numeric_limits<unsigned short>::max();

// Every note fits a terminal's 80 columns after "cpushow: ", the longest
// errno text of a console's refusal included.
constexpr std::string_view own_font = "the console kept its font: ";

}  // namespace

ConsoleLook::ConsoleLook(std::unique_ptr<ConsoleCalls> calls, const Font8x16* font,
                         std::string no_font)
    : calls_(std::move(calls)), no_font_(std::move(no_font)) {
    if (font != nullptr) {
        vga_rows_ = console_font::vga_rows(*font);
        // Sized once here, because give_back() may run in a signal handler, where allocating is
        // not allowed.
        saved_rows_.resize(largest_font_bytes);
        saved_pairs_.resize(most_pairs);
    }
}

std::string_view ConsoleLook::take() {
    // A failed attempt leaves failure_ set, so later takes change only the colours. A font still
    // loaded is not saved again, which would overwrite the user's with the VGA's.
    if (vga_rows_ && failure_ == 0 && !font_loaded_.load()) {
        // Nothing is loaded that cannot be put back as it was.
        int error = calls_->read_font(saved_shape_, saved_rows_);
        if (error != 0) {
            failed_ = "its font unreadable";
        } else if ((error = calls_->read_unicode_map(saved_pairs_, saved_pair_count_)) != 0) {
            failed_ = "its map unreadable";
        } else if ((error = calls_->load_font(console_font::vga_shape, *vga_rows_)) != 0) {
            failed_ = "VGA font refused";
        } else if ((error = calls_->load_unicode_map(console_font::cp437_pairs)) != 0) {
            failed_ = "VGA map refused";
            // The VGA font is already on the console while font_loaded_ stays false, so
            // give_back() would not undo it.
            if (const int back = put_font_back(); back != 0) {
                give_back_failure_.store(back);
            }
        } else {
            font_loaded_.store(true);
        }
        failure_ = error;
    }
    console_colours::ColourMap map{};
    colour_map_read_ = calls_->read_colour_map(map) == 0;
    saved_colours_ = console_colours::PaletteSequence(map);
    colours_taken_.store(true);
    return console_colours::vga_palette.view();
}

std::string_view ConsoleLook::give_back() noexcept {
    if (font_loaded_.exchange(false)) {
        if (const int error = put_font_back(); error != 0) {
            give_back_failure_.store(error);
        }
    }
    if (!colours_taken_.exchange(false)) {
        return {};
    }
    const std::string_view colours =
        colour_map_read_ ? saved_colours_.view() : console_colours::reset_palette;
    if (reopened_after_hang_up()) {
        if (const int error = calls_->write_reopened(colours); error != 0) {
            give_back_failure_.store(error);
        }
        return {};
    }
    return colours;
}

bool ConsoleLook::reopened_after_hang_up() noexcept {
    // put_font_back() may have reopened the console already; then no second probe is made.
    if (reopened_.load()) {
        return true;
    }
    // The colour map read back, as the least a hung-up console fails.
    console_colours::ColourMap map{};
    if (calls_->read_colour_map(map) == EIO && calls_->reopen()) {
        reopened_.store(true);
    }
    return reopened_.load();
}

int ConsoleLook::put_font_back() noexcept {
    int error = calls_->load_font(saved_shape_, saved_rows_);
    // EIO is taken as a hang-up: the load is tried once more, and only if this call did the
    // reopening.
    if (error == EIO && !reopened_.load() && calls_->reopen()) {
        reopened_.store(true);
        error = calls_->load_font(saved_shape_, saved_rows_);
    }
    if (error == 0) {
        // The cap keeps the span inside the buffer, whatever count was read.
        const std::size_t count = std::min(saved_pair_count_, saved_pairs_.size());
        error = calls_->load_unicode_map({saved_pairs_.data(), count});
    }
    return error;
}

std::optional<std::string> ConsoleLook::note() const {
    // Told ahead of a failed load: when a refused map is followed by a failed undo, both errors
    // are set and only this one is reported.
    if (const int error = give_back_failure_.load(); error != 0) {
        return std::string("the console's font not put back (") + std::strerror(error) +
               "): setfont loads one";
    }
    if (!vga_rows_ && !no_font_.empty()) {
        return std::string(own_font) + no_font_;
    }
    if (failure_ != 0) {
        return std::string(own_font) + std::string(failed_) + " (" + std::strerror(failure_) + ")";
    }
    return std::nullopt;
}

}  // namespace cpushow
