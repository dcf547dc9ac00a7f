#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <vector>

#include "console/text_screen.hpp"
#include "display/palette.hpp"
#include "display/psf_font.hpp"

namespace cpushow {

// The VGA's 80x25 colour text mode as pixels: cells of 9x16, so 720x400, and
// around them a band in the border colour. The band is the VGA's own overscan
// in this mode, nine pixels (one character column) left and right and eight
// lines above and below, so the picture is 738x416 at scale 1.
inline constexpr int cell_width = 9;
inline constexpr int cell_height = 16;
inline constexpr int text_width = screen_columns * cell_width;  // 720
inline constexpr int text_height = screen_rows * cell_height;   // 400
inline constexpr int border_width = 9;
inline constexpr int border_height = 8;
// On a monitor the 400 lines filled a 4:3 screen, so each pixel was 1.35 times
// as tall as wide: 400 lines shown as 540.
inline constexpr int tall_text_height = 540;
inline constexpr int tall_border_height = 11;

// Whether blinking cells show their foreground now. The VGA shows it for 16
// frames and only the background for 16, at 70 frames a second, every
// blinking cell in step.
enum class BlinkPhase : std::uint8_t { Shown, Hidden };

inline constexpr int blink_frames_per_second = 70;
inline constexpr int blink_frames_per_phase = 16;
inline constexpr std::chrono::nanoseconds blink_phase_length{
    std::chrono::nanoseconds(std::chrono::seconds(1)).count() * blink_frames_per_phase /
    blink_frames_per_second};

// The phase at a time since the blink started (in Shown).
constexpr BlinkPhase blink_phase_at(std::chrono::nanoseconds since_start) {
    return (since_start / blink_phase_length) % 2 == 0 ? BlinkPhase::Shown : BlinkPhase::Hidden;
}
// The next time the phase changes, after `since_start`.
constexpr std::chrono::nanoseconds next_blink_change(std::chrono::nanoseconds since_start) {
    return (since_start / blink_phase_length + 1) * blink_phase_length;
}

// True when some cell has the blink bit: only then does the phase show.
bool has_blinking_cell(const TextScreen::Cells& cells);

enum class Aspect : std::uint8_t {
    SquarePixels,  // 720x400 as it is
    FourByThree,   // pixels 1.35 times as tall, as on a monitor
};

struct PictureOptions {
    int scale = 1;  // whole numbers, 1 and up
    Aspect aspect = Aspect::SquarePixels;
    bool operator==(const PictureOptions&) const = default;
};

// Picture size for the options, border included.
struct PictureSize {
    int width = 0;
    int height = 0;
    bool operator==(const PictureSize&) const = default;
};
PictureSize picture_size(PictureOptions options);

// Index 16 of a picture's palette is the border colour; 0-15 the text colours.
inline constexpr std::uint8_t border_index = 16;

// A picture as colour indices, row by row, with its palette.
struct IndexedPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> indices;
    std::array<Rgb, 17> palette{};

    std::uint8_t index_at(int x, int y) const {
        return indices[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                       static_cast<std::size_t>(x)];
    }
    Rgb rgb_at(int x, int y) const { return palette[index_at(x, y)]; }
    bool operator==(const IndexedPicture&) const = default;
};

// Picture lines [first, end).
struct LineRun {
    int first = 0;
    int end = 0;
    bool operator==(const LineRun&) const = default;
};

// The screen as the VGA shows it. A glyph's ninth column is background, except
// for codes C0h-DFh, where it repeats the eighth so lines and blocks join. No
// cursor is drawn.
IndexedPicture vga_picture(const Font8x16& font, const TextScreen::Cells& cells, int border,
                           BlinkPhase blink, PictureOptions options = {});
// The same picture made in `picture`, reusing its storage: a window makes one
// at every change of the screen.
void make_vga_picture(IndexedPicture& picture, const Font8x16& font, const TextScreen::Cells& cells,
                      int border, BlinkPhase blink, PictureOptions options = {});
// Text rows [first_row, end_row) (from 0) made again in a picture that
// make_vga_picture made with the same options: the lines that show them.
LineRun remake_vga_rows(IndexedPicture& picture, const Font8x16& font,
                        const TextScreen::Cells& cells, BlinkPhase blink, PictureOptions options,
                        int first_row, int end_row);

// A rectangle of pixels: of a picture, a canvas or a window.
struct PixelRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool operator==(const PixelRect&) const = default;
};

}  // namespace cpushow
