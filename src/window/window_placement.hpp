#pragma once

#include <cstdint>

#include "display/vga_picture.hpp"

namespace cpushow {

// How a window larger than the picture shows it.
enum class Scaling : std::uint8_t {
    // As large as the window allows, keeping the picture's shape: by a whole
    // number where that fills the window one way, else sharp (each picture
    // pixel a block of whole pixels, a blend only where two meet).
    Fill,
    // By the largest whole number that fits, every pixel square, the rest
    // border colour.
    WholeNumbers,
};

// Which part of the picture a window of a given size shows, and where: the
// picture scaled as `scaling` says and centred, the rest of the window in the
// border colour. A window smaller than the picture loses the border band
// first (the middle shows at scale 1); one smaller than the text shows the
// text scaled down to fit, at least a pixel.
struct WindowPlacement {
    PixelRect source;  // in the picture
    PixelRect target;  // in the window, inside it
    bool operator==(const WindowPlacement&) const = default;
};
WindowPlacement place_picture(int window_width, int window_height, PictureSize picture,
                              PictureSize band, Scaling scaling);

}  // namespace cpushow
