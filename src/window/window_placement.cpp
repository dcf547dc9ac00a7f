/*
 * Picks the part of the picture to show and the window rectangle it goes to, from sizes alone. The
 * cases run from the largest window down, each relying on the ones before it having failed, and
 * every target is centred last.
 */
#include "window/window_placement.hpp"

#include <algorithm>
#include <cstdint>

namespace cpushow {
namespace {

// The largest size of `shape`'s proportions inside width x height, rounded to
// the nearest pixel, at least one.
PictureSize fitted(int width, int height, PictureSize shape) {
    const std::int64_t w = width;
    const std::int64_t h = height;
    // Cross-multiplied to see which side limits without dividing, in 64 bits so the products
    // cannot overflow. For 720x400 in 1000x700, 400000 <= 504000: the full width is used and the
    // height is 400360 / 720 = 556.
    if (w * shape.height <= h * shape.width) {
        const auto tall = (w * shape.height + shape.width / 2) / shape.width;
        return {width, static_cast<int>(std::clamp<std::int64_t>(tall, 1, height))};
    }
    const auto wide = (h * shape.width + shape.height / 2) / shape.height;
    return {static_cast<int>(std::clamp<std::int64_t>(wide, 1, width)), height};
}

PixelRect centred(int width, int height, PictureSize size) {
    return {(width - size.width) / 2, (height - size.height) / 2, size.width, size.height};
}

}  // namespace

WindowPlacement place_picture(int window_width, int window_height, PictureSize picture,
                              PictureSize band, Scaling scaling) {
    // A window side of zero or less counts as one pixel, which keeps the clamp ranges in fitted()
    // valid.
    const int width = std::max(window_width, 1);
    const int height = std::max(window_height, 1);
    const PixelRect whole{0, 0, picture.width, picture.height};
    if (width >= picture.width && height >= picture.height) {
        const int scale = std::min(width / picture.width, height / picture.height);
        const PictureSize scaled{picture.width * scale, picture.height * scale};
        // One filled side is enough, as the shape then allows nothing larger: 720x400 in 1440x900
        // gives 1440x800 either way.
        const bool fills = scaled.width == width || scaled.height == height;
        const PictureSize size =
            scaling == Scaling::WholeNumbers || fills ? scaled : fitted(width, height, picture);
        return {whole, centred(width, height, size)};
    }
    const PictureSize text{picture.width - 2 * band.width, picture.height - 2 * band.height};
    if (width >= text.width && height >= text.height) {
        // The middle of the picture at scale 1: only the border band is cut.
        const PictureSize shown{std::min(width, picture.width), std::min(height, picture.height)};
        return {centred(picture.width, picture.height, shown), centred(width, height, shown)};
    }
    return {{band.width, band.height, text.width, text.height},
            centred(width, height, fitted(width, height, text))};
}

}  // namespace cpushow
