#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "display/vga_picture.hpp"

namespace cpushow::tools {

// One frame of an animation and how long it shows.
struct Frame {
    IndexedPicture picture;
    std::chrono::milliseconds shows_for{0};
};

// Writes a picture as an indexed-colour PNG. Throws std::runtime_error when
// the file cannot be written.
void write_png(const std::string& path, const IndexedPicture& picture);

// Writes frames of one size and palette as an animated PNG that plays over
// and over; viewers without animation show the first frame.
void write_animated_png(const std::string& path, const std::vector<Frame>& frames);

}  // namespace cpushow::tools
