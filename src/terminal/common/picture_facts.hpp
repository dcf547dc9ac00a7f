#pragma once

#include <cstdint>
#include <string_view>

// What the rooms know of a terminal that draws pictures: how it is sent them
// and how big its cells are in pixels.
namespace cpushow {

// The two ways a terminal takes pictures: DEC sixel images, proved by a 4
// among the device attributes, and the kitty graphics protocol, proved by an
// answer to its query.
enum class PictureProtocol : std::uint8_t { Sixel, Kitty };

// A character cell's size in pixels; zero where the terminal does not say.
struct CellPixels {
    int width = 0;
    int height = 0;
    bool known() const { return width > 0 && height > 0; }
    bool operator==(const CellPixels&) const = default;
};

// The id of the show's first kitty image (the top row's; each row of cells
// is an image of its own, the next id down the screen), and of the image the
// query asks about: numbers no other program is likely to pick.
inline constexpr std::uint32_t kitty_picture_id = 0x4350'5553;
inline constexpr std::uint32_t kitty_query_id = 0x4350'5551;

// Deletes the show's kitty images and frees their data: every image on the
// alternate screen, which is the show's alone; before it is left, on every
// way out. Quiet (q=2): nothing is answered.
inline constexpr std::string_view kitty_delete_pictures = "\x1b_Ga=d,d=A,q=2\x1b\\";

}  // namespace cpushow
