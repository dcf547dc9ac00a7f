#pragma once

#include <string>
#include <vector>

#include "display/palette.hpp"
#include "display/vga_picture.hpp"
#include "window/window_placement.hpp"

namespace cpushow::testing {

// A window's pixels, row by row.
struct WindowImage {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;
    Rgb at(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
};

// What a window of width x height should show of `picture` at `place`, done
// the long way: the source rectangle repeated by the smallest whole number
// that reaches the target on each axis, that picture filtered linearly to the
// target's size (each target pixel sampled at its middle, in floating
// point), and everything around it in `bar`.
WindowImage reference_window(const IndexedPicture& picture, int width, int height,
                             const WindowPlacement& place, Rgb bar);

// Every pixel of `image` more than `tolerance` away from `wanted` in some
// colour, at most `limit` of them listed; empty when none is.
std::string pixel_difference(const WindowImage& image, const WindowImage& wanted, int tolerance,
                             int limit = 8);

}  // namespace cpushow::testing
