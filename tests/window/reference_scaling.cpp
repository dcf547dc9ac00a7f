/*
 * Computes, pixel by pixel in floating point, the picture that scaled output is compared with, and
 * reports where two window images differ. For each target row and column, between turns a position
 * into two source pixels and a weight; reference_window blends the four pixels these select. Speed
 * is given up for plain arithmetic, and no state is kept between calls.
 */
#include "reference_scaling.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace cpushow::testing {
namespace {

// For one axis: the two pixels of the repeated picture a target pixel falls
// between and how far it is past the first, in source pixels of the picture.
struct Between {
    int first = 0;
    int second = 0;
    // Runs from 0 to below 1 and is used directly as the weight of second; first gets the
    // remainder.
    double past = 0;
};

Between between(int target_pixel, int source_first, int source_length, int target_length) {
    // Rounds up, so the repeated picture is never shorter than the target. For 738 pixels to 1024,
    // repeat is 2 and repeated 1476; target pixel 1 has its middle at 1.66, between repeated
    // pixels 1 and 2, giving source pixels 0 and 1 with past 0.66.
    const int repeat = (target_length + source_length - 1) / source_length;
    const int repeated = source_length * repeat;
    const double middle =
        (target_pixel + 0.5) * static_cast<double>(repeated) / target_length - 0.5;
    const double clamped = std::clamp(middle, 0.0, static_cast<double>(repeated - 1));
    const int left = static_cast<int>(std::floor(clamped));
    // At a whole-number scale the last target pixel falls exactly on the last repeated pixel,
    // whose right neighbour would lie outside the source.
    const int right = std::min(left + 1, repeated - 1);
    return {source_first + left / repeat, source_first + right / repeat, clamped - left};
}

}  // namespace

WindowImage reference_window(const IndexedPicture& picture, int width, int height,
                             const WindowPlacement& place, Rgb bar) {
    WindowImage image{width, height,
                      std::vector<Rgb>(static_cast<std::size_t>(width) * height, bar)};
    const PixelRect& source = place.source;
    const PixelRect& target = place.target;
    for (int y = 0; y < target.height; ++y) {
        const Between row = between(y, source.top, source.height, target.height);
        for (int x = 0; x < target.width; ++x) {
            const Between column = between(x, source.left, source.width, target.width);
            const auto channel = [&](std::uint8_t Rgb::*part) {
                const auto at = [&](int px, int py) {
                    return double(picture.rgb_at(px, py).*part);
                };
                const double top = at(column.first, row.first) * (1 - column.past) +
                                   at(column.second, row.first) * column.past;
                const double bottom = at(column.first, row.second) * (1 - column.past) +
                                      at(column.second, row.second) * column.past;
                // Rounded once, after both axes are blended, so that no rounding error from the
                // columns carries into the rows.
                return static_cast<std::uint8_t>(
                    std::lround(top * (1 - row.past) + bottom * row.past));
            };
            image.pixels[static_cast<std::size_t>(target.top + y) * width + target.left + x] = {
                channel(&Rgb::red), channel(&Rgb::green), channel(&Rgb::blue)};
        }
    }
    return image;
}

std::string pixel_difference(const WindowImage& image, const WindowImage& wanted, int tolerance,
                             int limit) {
    std::ostringstream out;
    // Sizes must match before the loops, which read both images at the same coordinates.
    if (image.width != wanted.width || image.height != wanted.height) {
        out << "the window is " << image.width << "x" << image.height << ", not " << wanted.width
            << "x" << wanted.height << "\n";
        return out.str();
    }
    int found = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const Rgb shown = image.at(x, y);
            const Rgb want = wanted.at(x, y);
            const bool near = std::abs(shown.red - want.red) <= tolerance &&
                              std::abs(shown.green - want.green) <= tolerance &&
                              std::abs(shown.blue - want.blue) <= tolerance;
            // Counting goes on past the limit: with 11 differing pixels and a limit of 8, eight
            // are listed and the last line gives 11.
            if (!near && ++found <= limit) {
                out << "(" << x << "," << y << ") shows " << int(shown.red) << ","
                    << int(shown.green) << "," << int(shown.blue) << " for " << int(want.red) << ","
                    << int(want.green) << "," << int(want.blue) << "\n";
            }
        }
    }
    if (found > limit) {
        out << "... " << found << " pixels differ in all\n";
    }
    return out.str();
}

}  // namespace cpushow::testing
