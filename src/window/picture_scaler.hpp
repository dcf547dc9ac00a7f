#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "display/vga_picture.hpp"
#include "window/window_placement.hpp"

namespace cpushow {

// Where one pixel of a scaled axis takes its colour: a blend of picture
// pixels `first` and `second`, `second` weighing `weight` in 256ths (0: the
// first alone).
struct AxisSample {
    int first = 0;
    int second = 0;
    int weight = 0;
    bool operator==(const AxisSample&) const = default;
};

// The samples of `target_length` pixels showing picture pixels
// [source_first, source_first + source_length): the picture repeated by the
// smallest whole number that reaches the target's length, then brought down
// to it by linear filtering (sampled at each target pixel's middle). Where the
// target is a whole multiple every sample is one pixel; otherwise a blend
// comes only where two picture pixels meet, so edges stay sharp.
std::vector<AxisSample> sharp_axis(int source_first, int source_length, int target_length);

// How the window stores a pixel: 32 bits, each colour 8 bits at its shift.
struct PixelFormat {
    int red_shift = 16;
    int green_shift = 8;
    int blue_shift = 0;
    bool operator==(const PixelFormat&) const = default;
};

// Target rows (or columns) [first, end).
struct RowRange {
    int first = 0;
    int end = 0;
    bool operator==(const RowRange&) const = default;
};

// The picture as a window shows it at one placement: its samples for both
// axes, made once for each placement.
class PictureScaler {
public:
    explicit PictureScaler(const WindowPlacement& place);

    const WindowPlacement& placement() const { return place_; }
    // The target rows that show any of picture lines [first, end).
    RowRange rows_showing(LineRun lines) const;
    // The target columns that show any of picture columns [first, end).
    RowRange columns_showing(LineRun columns) const;
    // All of the target's columns.
    RowRange all_columns() const { return {0, static_cast<int>(columns_.size())}; }
    // Draws columns `columns` of target rows `rows` of the scaled picture;
    // `pixels` is the target's first pixel (column 0) of row `rows.first`,
    // `pitch` the pixels from one row to the next.
    void draw(const IndexedPicture& picture, RowRange rows, RowRange columns, PixelFormat format,
              std::uint32_t* pixels, std::ptrdiff_t pitch) const;

private:
    WindowPlacement place_;
    // The whole number each picture pixel takes across, where it is one; 0 otherwise.
    int whole_columns_ = 0;
    std::vector<AxisSample> columns_;
    std::vector<AxisSample> rows_;
};

}  // namespace cpushow
