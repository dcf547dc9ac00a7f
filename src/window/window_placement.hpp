#pragma once

#include <optional>
#include <vector>

#include "display/vga_picture.hpp"

namespace cpushow {

// Where the picture goes in a window of a given size: scaled by the largest
// whole number that fits (at least 1), centred; the rest of the window is
// border colour.
struct WindowPlacement {
    int scale = 1;
    int left = 0;
    int top = 0;
    bool operator==(const WindowPlacement&) const = default;
};
WindowPlacement place_picture(int window_width, int window_height, PictureSize picture);

// Picture lines [first, end) that differ between two pictures.
struct LineRun {
    int first = 0;
    int end = 0;
    bool operator==(const LineRun&) const = default;
};

// The runs of lines in which `now` differs from `before`, in order; every
// line when there is no `before` or it differs in size or palette (the border
// colour is then new all around).
std::vector<LineRun> changed_lines(const IndexedPicture* before, const IndexedPicture& now);

}  // namespace cpushow
