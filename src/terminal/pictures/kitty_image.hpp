#pragma once

#include <cstdint>
#include <string>

#include "display/vga_picture.hpp"
#include "terminal/pictures/picture_layout.hpp"

namespace cpushow {

// A rectangle of the canvas as kitty image `id`, placed at the cursor, which
// stays (C=1): its pixels as 24-bit RGB (f=24), zlib-compressed (o=z), in
// base64 chunks of at most 4096 bytes (m=1 on all but the last), quiet (q=2)
// so that the terminal answers nothing. An image of that id already there is
// replaced, its placement (p=1) with it.
std::string kitty_image(const IndexedPicture& canvas, PixelRect rect, std::uint32_t id);

}  // namespace cpushow
