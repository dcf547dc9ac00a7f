/*
 * Draws the pixels a console should show for a screen of text cells, and compares such pictures
 * with ones read from PPM files. vgacon_picture and fbcon_picture start from the same VGA drawing:
 * the first cuts off the border band and rounds the colours, the second drops each cell's ninth
 * column and centres the rest on a filled background. differing_pixels compares exactly, while
 * cell_colours reduces a picture to one value a cell for differing_cells. No state is kept between
 * calls, and the comparisons rely on pixels holding width times height entries.
 */
#include "console_picture.hpp"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "display/vga_picture.hpp"

namespace cpushow::testing {
namespace {

// The next number of a PPM header, past blanks and comments.
int header_number(std::istream& in) {
    while (true) {
        const int next = in.peek();
        if (next == '#') {
            std::string comment;
            std::getline(in, comment);
        } else if (next != EOF && std::isspace(next) != 0) {
            in.get();
        } else {
            break;
        }
    }
    // Stays -1 when the stream has already ended and becomes 0 when no digits follow; read_ppm
    // refuses both.
    int number = -1;
    in >> number;
    return number;
}

// The VGA picture at scale 1 (border band included) and where its text starts.
IndexedPicture text_mode_picture(const Font8x16& font, const TextScreen::Cells& cells) {
    // The border value 0 does not reach the results, as both callers copy only the text area
    // inside the band.
    return vga_picture(font, cells, 0, BlinkPhase::Shown);
}

// A colour as QEMU reads it back from the VGA's DAC, which holds six bits a
// channel: 170 is stored as 42 and read back as 168, 85 as 21 and 87.
Rgb through_dac(Rgb colour) {
    auto channel = [](std::uint8_t value) {
        const int six = value >> 2;
        const int low = six & 1;
        // The lowest of the six bits fills both low bits of the byte, so 255 becomes 63 and then
        // 252 + 3 = 255 again.
        return static_cast<std::uint8_t>((six << 2) | (low << 1) | low);
    };
    return {channel(colour.red), channel(colour.green), channel(colour.blue)};
}

}  // namespace

ConsolePicture read_ppm(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("no picture at " + path.string());
    }
    std::string magic(2, '\0');
    in.read(magic.data(), 2);
    ConsolePicture picture;
    picture.width = header_number(in);
    picture.height = header_number(in);
    const int maxval = header_number(in);
    if (magic != "P6" || picture.width <= 0 || picture.height <= 0 || maxval != 255) {
        throw std::runtime_error(path.string() + " is not a binary PPM of 8-bit channels");
    }
    // Exactly one byte: skipping every blank would also swallow first pixels whose values happen
    // to be blanks, such as 32 or 10.
    in.get();  // the one blank after the header
    const std::size_t count =
        static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height);
    std::vector<unsigned char> bytes(count * 3);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A short read is an error, but bytes after the last pixel are ignored.
    if (static_cast<std::size_t>(in.gcount()) != bytes.size()) {
        throw std::runtime_error(path.string() + " ends before its pixels do");
    }
    picture.pixels.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        picture.pixels[i] = {bytes[i * 3], bytes[i * 3 + 1], bytes[i * 3 + 2]};
    }
    return picture;
}

void write_ppm(const ConsolePicture& picture, const std::filesystem::path& path) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << picture.width << ' ' << picture.height << "\n255\n";
    for (const Rgb& pixel : picture.pixels) {
        out.put(static_cast<char>(pixel.red));
        out.put(static_cast<char>(pixel.green));
        out.put(static_cast<char>(pixel.blue));
    }
    if (!out) {
        throw std::runtime_error("could not write " + path.string());
    }
}

std::size_t differing_pixels(const ConsolePicture& shown, const ConsolePicture& wanted) {
    // The shape counts, not only the number of pixels: 2x3 against 3x2 differs in all 6.
    if (shown.width != wanted.width || shown.height != wanted.height) {
        return std::max(shown.pixels.size(), wanted.pixels.size());
    }
    std::size_t count = 0;
    for (std::size_t i = 0; i < shown.pixels.size(); ++i) {
        count += shown.pixels[i] == wanted.pixels[i] ? 0 : 1;
    }
    return count;
}

std::vector<std::uint64_t> cell_colours(const ConsolePicture& picture) {
    const int width = picture.width == text_width ? cell_width : 8;
    std::vector<std::uint64_t> cells;
    // Only whole cells are taken, a remainder at the right or bottom being left out: 720x400 gives
    // 80 x 25 = 2000 values, 1024x768 gives 128 x 48 = 6144.
    for (int top = 0; top + cell_height <= picture.height; top += cell_height) {
        for (int left = 0; left + width <= picture.width; left += width) {
            std::vector<std::uint32_t> colours;
            for (int y = top; y < top + cell_height; ++y) {
                for (int x = left; x < left + width; ++x) {
                    const Rgb pixel = picture.at(x, y);
                    const std::uint32_t value = static_cast<std::uint32_t>(pixel.red) << 16 |
                                                static_cast<std::uint32_t>(pixel.green) << 8 |
                                                pixel.blue;
                    if (std::find(colours.begin(), colours.end(), value) == colours.end()) {
                        colours.push_back(value);
                    }
                }
            }
            // Sorted because the scan meets the colours in an order set by the glyph's shape,
            // which must not change the value.
            std::sort(colours.begin(), colours.end());
            // The count goes in first, then each colour is mixed in by a multiplication that wraps
            // at 64 bits. Equal sets give equal values. A blank cell has its background alone, so
            // its foreground colour plays no part.
            std::uint64_t set = colours.size();
            for (const std::uint32_t colour : colours) {
                set = set * 0x100000001B3ULL ^ colour;
            }
            cells.push_back(set);
        }
    }
    return cells;
}

std::size_t differing_cells(const std::vector<std::uint64_t>& a,
                            const std::vector<std::uint64_t>& b) {
    if (a.size() != b.size()) {
        return std::max(a.size(), b.size());
    }
    std::size_t count = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        count += a[i] == b[i] ? 0 : 1;
    }
    return count;
}

ConsolePicture vgacon_picture(const Font8x16& font, const TextScreen::Cells& cells) {
    const IndexedPicture vga = text_mode_picture(font, cells);
    ConsolePicture picture{text_width, text_height, {}};
    picture.pixels.reserve(static_cast<std::size_t>(text_width) * text_height);
    for (int y = 0; y < text_height; ++y) {
        for (int x = 0; x < text_width; ++x) {
            // The source includes the border band, so the text's pixel (0, 0) lies at
            // (border_width, border_height).
            picture.pixels.push_back(through_dac(vga.rgb_at(border_width + x, border_height + y)));
        }
    }
    return picture;
}

Rgb nearest_console_colour(int border) {
    const Rgb wanted = border_rgb(border);
    // Of equally near colours the earlier in the palette wins.
    return *std::min_element(vga_palette.begin(), vga_palette.end(), [&](Rgb a, Rgb b) {
        return colour_distance(a, wanted) < colour_distance(b, wanted);
    });
}

ConsolePicture fbcon_picture(const Font8x16& font, const TextScreen::Cells& cells, int border) {
    constexpr int glyph_width = 8;
    // Dividing before multiplying keeps the screen on whole cells: (128 - 80) / 2 * 8 = 192 pixels
    // from the left, and (48 - 25) / 2 = 11 rows, 176 pixels, from the top, with the odd spare row
    // left below.
    constexpr int left = (fbcon_width / glyph_width - screen_columns) / 2 * glyph_width;
    constexpr int top = (fbcon_height / cell_height - screen_rows) / 2 * cell_height;
    const IndexedPicture vga = text_mode_picture(font, cells);
    // The whole picture starts in the border's colour and the loop overwrites the text area.
    // Colours stay at their full eight bits here, unlike vgacon's.
    ConsolePicture picture{fbcon_width, fbcon_height,
                           std::vector<Rgb>(static_cast<std::size_t>(fbcon_width) * fbcon_height,
                                            nearest_console_colour(border))};
    for (int y = 0; y < text_height; ++y) {
        for (int x = 0; x < screen_columns * glyph_width; ++x) {
            // The first eight columns of the VGA's nine are the glyph's.
            const int column = x / glyph_width;
            // Cells are nine pixels apart in the source but eight in the result: x = 7 reads text
            // column 7, and x = 8 reads column 9, passing over column 8.
            const int vga_x = border_width + column * cell_width + x % glyph_width;
            picture.pixels[static_cast<std::size_t>(top + y) * fbcon_width +
                           static_cast<std::size_t>(left + x)] =
                vga.rgb_at(vga_x, border_height + y);
        }
    }
    return picture;
}

}  // namespace cpushow::testing
