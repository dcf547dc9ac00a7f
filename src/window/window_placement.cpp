#include "window/window_placement.hpp"

#include <algorithm>
#include <cstring>

namespace cpushow {

WindowPlacement place_picture(int window_width, int window_height, PictureSize picture) {
    const int scale =
        std::max(1, std::min(window_width / picture.width, window_height / picture.height));
    return {scale, (window_width - picture.width * scale) / 2,
            (window_height - picture.height * scale) / 2};
}

std::vector<LineRun> changed_lines(const IndexedPicture* before, const IndexedPicture& now) {
    if (before == nullptr || before->width != now.width || before->height != now.height ||
        before->palette != now.palette) {
        return {{0, now.height}};
    }
    std::vector<LineRun> runs;
    const auto width = static_cast<std::size_t>(now.width);
    for (int y = 0; y < now.height; ++y) {
        const std::size_t at = static_cast<std::size_t>(y) * width;
        if (std::memcmp(before->indices.data() + at, now.indices.data() + at, width) == 0) {
            continue;
        }
        if (!runs.empty() && runs.back().end == y) {
            runs.back().end = y + 1;
        } else {
            runs.push_back({y, y + 1});
        }
    }
    return runs;
}

}  // namespace cpushow
