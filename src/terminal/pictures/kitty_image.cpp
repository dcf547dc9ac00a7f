/*
 * Builds the escape sequences that transmit and place one rectangle of the canvas as a kitty
 * image. The pixels pass through rgb_of, compressed and base64 in turn, and command cuts the
 * resulting text into chunks, each in an escape sequence of its own. The chunks of one image must
 * reach the terminal in order and together, since only the first says which image they belong to.
 */
#include "terminal/pictures/kitty_image.hpp"

#include <zlib.h>

#include <cstddef>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace cpushow {

namespace {

// A multiple of 4, so every chunk but the last ends on a whole base64 group.
constexpr std::size_t chunk_bytes = 4096;

// Row by row from the top, three bytes a pixel with no padding, which is the layout f=24 implies.
// The rectangle must lie inside the canvas.
std::vector<unsigned char> rgb_of(const IndexedPicture& canvas, PixelRect rect) {
    std::vector<unsigned char> rgb;
    rgb.reserve(static_cast<std::size_t>(rect.width) * static_cast<std::size_t>(rect.height) * 3);
    for (int y = rect.top; y < rect.top + rect.height; ++y) {
        for (int x = rect.left; x < rect.left + rect.width; ++x) {
            const Rgb colour = canvas.rgb_at(x, y);
            rgb.insert(rgb.end(), {colour.red, colour.green, colour.blue});
        }
    }
    return rgb;
}

std::vector<unsigned char> compressed(const std::vector<unsigned char>& bytes) {
    // The worst-case size, so the buffer can't be too small; compress2 then stores the real length
    // in `size`, and the resize below drops the rest.
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::vector<unsigned char> out(size);
    if (compress2(out.data(), &size, bytes.data(), static_cast<uLong>(bytes.size()),
                  Z_BEST_COMPRESSION) != Z_OK) {
        throw std::runtime_error("cannot compress a picture");
    }
    out.resize(size);
    return out;
}

// Packs three bytes into 24 bits and writes them as four 6-bit digits, with '=' for digits that
// have no byte behind them: the single byte 0xFF becomes "/w==".
std::string base64(const std::vector<unsigned char>& bytes) {
    constexpr std::string_view digits =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t left = bytes.size() - i;
        const unsigned group = (unsigned{bytes[i]} << 16) |
                               (left > 1 ? unsigned{bytes[i + 1]} << 8 : 0U) |
                               (left > 2 ? unsigned{bytes[i + 2]} : 0U);
        text += digits[(group >> 18) & 63U];
        text += digits[(group >> 12) & 63U];
        text += left > 1 ? digits[(group >> 6) & 63U] : '=';
        text += left > 2 ? digits[group & 63U] : '=';
    }
    return text;
}

// The command with `keys` for the pixels of `rect`, in chunks.
std::string command(const std::string& keys, const IndexedPicture& canvas, PixelRect rect) {
    const std::string payload = base64(compressed(rgb_of(canvas, rect)));
    std::string out;
    // A payload of 5000 characters goes out as 4096 with m=1 and 904 with m=0, while one of
    // exactly 4096 is a single last chunk. The test for start == 0 gives even an empty payload one
    // command.
    for (std::size_t start = 0; start < payload.size() || start == 0; start += chunk_bytes) {
        const bool last = start + chunk_bytes >= payload.size();
        out += "\x1b_G";
        out += start == 0 ? keys + "," : std::string("q=2,");
        out += last ? "m=0;" : "m=1;";
        out.append(payload, start, chunk_bytes);
        out += "\x1b\\";
    }
    return out;
}

}  // namespace

std::string kitty_image(const IndexedPicture& canvas, PixelRect rect, std::uint32_t id) {
    if (rect.width <= 0 || rect.height <= 0) {
        return {};
    }
    return command("a=T,q=2,C=1,p=1,i=" + std::to_string(id) + ",f=24,o=z,s=" +
                       std::to_string(rect.width) + ",v=" + std::to_string(rect.height),
                   canvas, rect);
}

}  // namespace cpushow
