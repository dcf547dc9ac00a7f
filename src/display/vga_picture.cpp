/*
 * Draws a text screen as a picture of palette indices with a border band around it.
 * make_vga_picture sets the size and palette, fills everything with the border index and draws the
 * text over it; remake_vga_rows redraws some text rows inside a picture made that way. Both go
 * through draw_text_lines, which gets each source line from text_line at scale 1, then widens and
 * repeats it. The sizes and offsets are worked out from the options at each call, so a picture
 * must be remade with the options it was made with.
 */
#include "display/vga_picture.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace cpushow {
namespace {

// A cell is nine pixels wide but the font gives eight. For these line and block characters the
// ninth repeats the eighth, so horizontal lines meet the next cell; for all other codes it is
// background.
constexpr bool repeats_eighth_column(std::uint8_t code) { return code >= 0xC0 && code <= 0xDF; }

// For each byte of glyph bits, its eight pixels as bytes of 0xFF (set) or 0
// (clear), leftmost pixel first in memory.
constexpr std::array<std::uint64_t, 256> pixel_masks = [] {
    // Bits 0x81 give 0xFF000000000000FF: the leftmost pixel sits in the lowest byte, which a
    // little-endian machine stores first.
    std::array<std::uint64_t, 256> masks{};
    for (unsigned bits = 0; bits < 256; ++bits) {
        for (unsigned x = 0; x < 8; ++x) {
            if (((bits >> (7 - x)) & 1U) != 0) {
                masks[bits] |= std::uint64_t{0xFF} << (8 * x);
            }
        }
    }
    return masks;
}();

// Puts the index in all eight bytes: 7 becomes 0x0707070707070707. No byte carries into the next,
// as an index is at most 255.
constexpr std::uint64_t repeated(std::uint8_t index) {
    return std::uint64_t{index} * 0x0101010101010101ULL;
}

// One scale-1 line of the text area: 720 colour indices for a pixel row of
// one screen row, eight pixels of a cell at once.
void text_line(const Font8x16& font, const TextScreen::Cells& cells, int row, int glyph_row,
               BlinkPhase blink, std::uint8_t* out) {
    static_assert(std::endian::native == std::endian::little, "pixel masks are little-endian");
    for (int column = 0; column < screen_columns; ++column) {
        const Cell& cell = cells[static_cast<std::size_t>(row * screen_columns + column)];
        const auto foreground = static_cast<std::uint8_t>(foreground_of(cell.attribute));
        const auto background = static_cast<std::uint8_t>(background_of(cell.attribute));
        // A hidden cell is drawn with no bits set, so all nine pixels become background.
        const bool hidden = blinks(cell.attribute) && blink == BlinkPhase::Hidden;
        const unsigned bits =
            hidden ? 0U : font.glyphs[cell.code][static_cast<std::size_t>(glyph_row)];
        const std::uint64_t mask = pixel_masks[bits & 0xFFU];
        // Takes foreground bytes where the mask is FF and background elsewhere, with no branch for
        // each pixel.
        const std::uint64_t eight = (repeated(foreground) & mask) | (repeated(background) & ~mask);
        // Cells start nine bytes apart, so `out` is often unaligned for a 64-bit store; memcpy
        // allows that.
        std::memcpy(out, &eight, sizeof eight);
        out += 8;
        *out++ = repeats_eighth_column(cell.code) && (bits & 1U) != 0 ? foreground : background;
    }
}

}  // namespace

// When this is false, both blink phases give the same picture.
bool has_blinking_cell(const TextScreen::Cells& cells) {
    return std::any_of(cells.begin(), cells.end(),
                       [](const Cell& cell) { return blinks(cell.attribute); });
}

// A scale below 1 counts as 1, here and in the drawing functions, so size and offsets agree. The
// 4:3 aspect changes only the height.
PictureSize picture_size(PictureOptions options) {
    const int scale = std::max(options.scale, 1);
    const bool tall = options.aspect == Aspect::FourByThree;
    return {(text_width + 2 * border_width) * scale,
            ((tall ? tall_text_height : text_height) +
             2 * (tall ? tall_border_height : border_height)) *
                scale};
}

IndexedPicture vga_picture(const Font8x16& font, const TextScreen::Cells& cells, int border,
                           BlinkPhase blink, PictureOptions options) {
    IndexedPicture picture;
    make_vga_picture(picture, font, cells, border, blink, options);
    return picture;
}

namespace {

// The text area's lines [first, end) of `picture` (counted from the top of
// the text, past the band) made from the cells.
void draw_text_lines(IndexedPicture& picture, const Font8x16& font, const TextScreen::Cells& cells,
                     BlinkPhase blink, PictureOptions options, int first, int end) {
    const int scale = std::max(options.scale, 1);
    const bool tall = options.aspect == Aspect::FourByThree;
    const int band = tall ? tall_border_height : border_height;
    const auto width = static_cast<std::size_t>(picture.width);
    std::array<std::uint8_t, text_width> source{};
    // Matches no real line, so the first pass always fills `source`.
    int source_line = -1;
    for (int line = first; line < end; ++line) {
        // Nearest source line: 4:3 shows 400 lines as 540 by repeating some.
        const int wanted = tall ? line * text_height / tall_text_height : line;
        if (wanted != source_line) {
            source_line = wanted;
            text_line(font, cells, wanted / cell_height, wanted % cell_height, blink,
                      source.data());
        }
        const auto first_row = static_cast<std::size_t>((band + line) * scale);
        std::uint8_t* out = picture.indices.data() + first_row * width +
                            static_cast<std::size_t>(border_width) * scale;
        if (scale == 1) {
            // The window's scale-1 picture, made at every change: one copy,
            // not a fill for each pixel.
            std::copy(source.begin(), source.end(), out);
        } else {
            for (const std::uint8_t index : source) {
                out = std::fill_n(out, scale, index);
            }
        }
        // Copies the full width, border included, which is right only because the border columns
        // already hold the border index.
        const std::uint8_t* row_start = picture.indices.data() + first_row * width;
        for (int repeat = 1; repeat < scale; ++repeat) {
            std::copy_n(
                row_start, width,
                picture.indices.data() + (first_row + static_cast<std::size_t>(repeat)) * width);
        }
    }
}

// The first text line at or below the top of text row `row` (from 0).
int first_text_line(int row, Aspect aspect) {
    const int line = row * cell_height;
    if (aspect != Aspect::FourByThree) {
        return line;
    }
    return (line * tall_text_height + text_height - 1) / text_height;
}

}  // namespace

void make_vga_picture(IndexedPicture& picture, const Font8x16& font, const TextScreen::Cells& cells,
                      int border, BlinkPhase blink, PictureOptions options) {
    const PictureSize size = picture_size(options);
    picture.width = size.width;
    picture.height = size.height;
    std::copy(vga_palette.begin(), vga_palette.end(), picture.palette.begin());
    picture.palette[border_index] = border_rgb(border);
    // Must come before the text is drawn, since it overwrites every pixel. The border's colour is
    // only in the palette, not in the indices.
    picture.indices.assign(static_cast<std::size_t>(size.width) * size.height, border_index);
    draw_text_lines(picture, font, cells, blink, options, 0,
                    first_text_line(screen_rows, options.aspect));
}

// Needs a picture already filled by make_vga_picture; the palette and the border are left alone.
// Rows run from first_row up to but not including end_row, and are clamped to the screen.
LineRun remake_vga_rows(IndexedPicture& picture, const Font8x16& font,
                        const TextScreen::Cells& cells, BlinkPhase blink, PictureOptions options,
                        int first_row, int end_row) {
    const int first = first_text_line(std::clamp(first_row, 0, screen_rows), options.aspect);
    const int end = first_text_line(std::clamp(end_row, 0, screen_rows), options.aspect);
    draw_text_lines(picture, font, cells, blink, options, first, end);
    const int scale = std::max(options.scale, 1);
    const int band = options.aspect == Aspect::FourByThree ? tall_border_height : border_height;
    // Counted in picture rows from the very top, band and scale included. If end_row is not past
    // first_row, nothing is drawn and the run is empty, never negative.
    return {(band + first) * scale, (band + std::max(first, end)) * scale};
}

}  // namespace cpushow
