/*
 * Plays a terminal's part for picture output. feed cuts the bytes into escape sequences and
 * applies each at once to the cursor, the background, the pixels of screen_ or the images in
 * images_. Sixel pixels are painted into screen_ for good, while kitty images stay apart and are
 * laid over a copy of it in shown. A kitty command may be spread over several calls of feed, as
 * its chunks gather in the pending members, but a single escape sequence must be whole within one
 * call.
 */
#include "support/picture_terminal.hpp"

#include <sixel.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace cpushow::testing {

namespace {

constexpr char esc = '\x1b';

// Each character adds six bits, and a byte is taken from the top as soon as eight are waiting:
// "TWFu" has the values 19, 22, 5 and 46 and gives 0x4D, 0x61, 0x6E. Fewer than eight bits left at
// the end are dropped.
std::vector<unsigned char> from_base64(std::string_view text) {
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z')
            return c - 'A';
        if (c >= 'a' && c <= 'z')
            return c - 'a' + 26;
        if (c >= '0' && c <= '9')
            return c - '0' + 52;
        if (c == '+')
            return 62;
        if (c == '/')
            return 63;
        return -1;
    };
    std::vector<unsigned char> bytes;
    unsigned group = 0;
    int bits = 0;
    for (const char c : text) {
        // The first '=' ends the data, whatever follows. This is why kitty joins the chunks before
        // decoding: padding in an earlier chunk would cut off the later ones.
        if (c == '=') {
            break;
        }
        const int v = value(c);
        if (v < 0) {
            throw std::runtime_error("kitty payload is not base64");
        }
        // Bits already used stay above the waiting ones until they are shifted out; the mask below
        // keeps them out of the byte.
        group = (group << 6) | static_cast<unsigned>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<unsigned char>((group >> bits) & 0xFF));
        }
    }
    return bytes;
}

// `length` goes in as the room in `out` and comes back as the bytes written. Data that is too long
// fails in uncompress, and data that is too short fails the comparison, so `size` must match
// exactly.
std::vector<unsigned char> inflated(const std::vector<unsigned char>& bytes, std::size_t size) {
    std::vector<unsigned char> out(size);
    uLongf length = static_cast<uLongf>(size);
    if (uncompress(out.data(), &length, bytes.data(), static_cast<uLong>(bytes.size())) != Z_OK ||
        length != size) {
        throw std::runtime_error("kitty payload does not inflate to its size");
    }
    return out;
}

// `otherwise` stands in only for a missing key; a value that is not a number gives 0.
int number(const std::map<std::string, std::string>& keys, const std::string& key, int otherwise) {
    const auto found = keys.find(key);
    return found == keys.end() ? otherwise : std::atoi(found->second.c_str());
}

}  // namespace

// The added halves make both divisions round to the nearest: 170 becomes 67 percent and comes back
// as 171, 85 becomes 33 percent and comes back as 84. 0 and 255 are unchanged.
Rgb sixel_rounded(Rgb colour) {
    auto channel = [](std::uint8_t value) {
        const int percent = (value * 100 + 127) / 255;
        return static_cast<std::uint8_t>((percent * 255 + 50) / 100);
    };
    return {channel(colour.red), channel(colour.green), channel(colour.blue)};
}

// screen_ takes its size from width_ and height_, which must stay declared before it, since
// members are initialised in the order of their declaration.
PictureTerminal::PictureTerminal(int columns, int rows, int cell_width, int cell_height)
    : columns_(columns),
      rows_(rows),
      cell_width_(cell_width),
      cell_height_(cell_height),
      width_(columns * cell_width),
      height_(rows * cell_height),
      screen_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_)) {}

void PictureTerminal::feed(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        if (bytes[i] != esc || i + 1 >= bytes.size()) {
            ++i;  // text: nothing in this show's pictures writes any
            continue;
        }
        const char kind = bytes[i + 1];
        if (kind == '[') {
            std::size_t end = i + 2;
            // Parameters run up to the first byte from 0x40 to 0x7E, which names the command:
            // after "[2;5H" they are "2;5" and the final byte is 'H'.
            while (end < bytes.size() && (bytes[end] < 0x40 || bytes[end] > 0x7E)) {
                ++end;
            }
            if (end >= bytes.size()) {
                throw std::runtime_error("control sequence cut short");
            }
            control_sequence(bytes.substr(i + 2, end - i - 2), bytes[end]);
            i = end + 1;
            continue;
        }
        if (kind == 'P' || kind == '_') {
            const std::size_t end = bytes.find("\x1b\\", i + 2);
            if (end == std::string_view::npos) {
                throw std::runtime_error("string command without its end");
            }
            const std::string_view body = bytes.substr(i + 2, end - i - 2);
            if (kind == 'P') {
                // The decoder gets the whole string with its opening and closing escapes, kitty
                // only what follows the 'G'. Any other '_' command is passed over.
                sixel(bytes.substr(i, end + 2 - i));
            } else if (body.starts_with("G")) {
                kitty(body.substr(1));
            }
            i = end + 2;
            continue;
        }
        i += 2;
    }
}

void PictureTerminal::control_sequence(std::string_view parameters, char final) {
    if (final == 'H' && !parameters.starts_with("?")) {
        const std::size_t semicolon = parameters.find(';');
        // Rows and columns count from 1 in the sequence and from 0 here. atoi stops at the
        // semicolon, so "2;5" sets row 1 and column 4; an omitted number reads as 0 and is raised
        // to 1. Positions beyond the screen end at its edge.
        const int row = parameters.empty() ? 1 : std::atoi(std::string(parameters).c_str());
        const int column = semicolon == std::string_view::npos
                               ? 1
                               : std::atoi(std::string(parameters.substr(semicolon + 1)).c_str());
        cursor_row_ = std::clamp(std::max(row, 1) - 1, 0, rows_ - 1);
        cursor_column_ = std::clamp(std::max(column, 1) - 1, 0, columns_ - 1);
    } else if ((final == 'h' || final == 'l') && parameters == "?1049") {
        // Into or out of the alternate screen: the pictures drawn there go.
        std::fill(screen_.begin(), screen_.end(), Rgb{});
    } else if (final == 'J' && parameters == "2") {
        // Clears in the background set last, so the colour has to be sent before the clear.
        std::fill(screen_.begin(), screen_.end(), background_);
    } else if (final == 'K' && parameters == "2") {
        // A row of cells is cell_height_ rows of pixels, each width_ long, so the erase is one
        // unbroken range of screen_.
        const auto row_start =
            screen_.begin() + static_cast<std::ptrdiff_t>(cursor_row_) * cell_height_ * width_;
        std::fill(row_start, row_start + static_cast<std::ptrdiff_t>(cell_height_) * width_,
                  background_);
    } else if (final == 'm') {
        // Only what the pictures use: 24-bit backgrounds and the reset.
        int red = 0;
        int green = 0;
        int blue = 0;
        // Matches only when the 24-bit background comes first in the sequence and has all three
        // numbers; other attributes leave background_ as it was.
        if (std::sscanf(std::string(parameters).c_str(), "48;2;%d;%d;%d", &red, &green, &blue) ==
            3) {
            background_ = {static_cast<std::uint8_t>(red), static_cast<std::uint8_t>(green),
                           static_cast<std::uint8_t>(blue)};
        } else if (parameters.empty() || parameters == "0") {
            background_ = {};
        }
    }
}

void PictureTerminal::sixel(std::string_view whole) {
    unsigned char* pixels = nullptr;
    unsigned char* palette = nullptr;
    int width = 0;
    int height = 0;
    int colours = 0;
    // The decoder takes a pointer to bytes that are not const, which a string_view cannot give.
    std::string copy(whole);
    if (SIXEL_FAILED(sixel_decode_raw(reinterpret_cast<unsigned char*>(copy.data()),
                                      static_cast<int>(copy.size()), &pixels, &width, &height,
                                      &palette, &colours, nullptr))) {
        throw std::runtime_error("libsixel cannot decode a sixel image");
    }
    ++sixel_images_;
    most_sixel_colours_ = std::max(most_sixel_colours_, colours);
    const int left = cursor_column_ * cell_width_;
    const int top = cursor_row_ * cell_height_;
    // Records the full decoded size. The painting below is clipped at the right and bottom edges,
    // so an area may reach past the screen.
    sixel_areas_.push_back({left, top, width, height});
    for (int y = 0; y < height && top + y < height_; ++y) {
        for (int x = 0; x < width && left + x < width_; ++x) {
            // The decoder gives one palette index a pixel, and the palette has three bytes a
            // colour.
            const unsigned char index = pixels[y * width + x];
            screen_[static_cast<std::size_t>(top + y) * static_cast<std::size_t>(width_) +
                    static_cast<std::size_t>(left + x)] = {
                palette[index * 3], palette[index * 3 + 1], palette[index * 3 + 2]};
        }
    }
    // libsixel allocated both buffers with malloc, since it was given no allocator of its own, and
    // leaves them to the caller to free.
    std::free(pixels);
    std::free(palette);
}

// Takes "key=value,key=value;payload", as in "a=T,q=2,m=1;...". Chunks with m=1 only add to the
// pending payload; the first one without it runs the command under the keys of the first chunk.
void PictureTerminal::kitty(std::string_view command) {
    const std::size_t semicolon = command.find(';');
    const std::string_view control = command.substr(0, semicolon);
    const std::string_view payload =
        semicolon == std::string_view::npos ? std::string_view{} : command.substr(semicolon + 1);
    std::map<std::string, std::string> keys;
    for (std::size_t start = 0; start < control.size();) {
        // Without a further comma the pair runs to the end, and `start` then passes the size,
        // which ends the loop.
        const std::size_t comma = std::min(control.find(',', start), control.size());
        const std::string_view pair = control.substr(start, comma - start);
        const std::size_t equals = pair.find('=');
        if (equals == std::string_view::npos) {
            throw std::runtime_error("kitty key without a value");
        }
        keys[std::string(pair.substr(0, equals))] = std::string(pair.substr(equals + 1));
        start = comma + 1;
    }
    if (keys.count("a") != 0 && keys["a"] == "q" && !pending_) {
        return;  // a query: answered, if at all, by whoever drives this terminal
    }
    // q=2 keeps the terminal from replying. It is required on each chunk, as a reply would arrive
    // among the program's key input.
    if (keys.count("q") == 0 || keys["q"] != "2") {
        throw std::runtime_error("a kitty command that the terminal would answer");
    }
    if (!pending_) {
        pending_keys_ = keys;
        pending_payload_.clear();
    } else if (keys.size() > 2) {
        throw std::runtime_error("a later kitty chunk with more than m and q");
    }
    pending_payload_ += payload;
    if (number(keys, "m", 0) == 1) {
        pending_ = true;
        return;
    }
    // Cleared before decoding, so that a payload that throws does not make the next command look
    // like a later chunk.
    pending_ = false;
    kitty_command(pending_keys_, from_base64(pending_payload_));
}

// Runs a complete command. Deletions need no pixels and return early; anything else must bring
// pixels that decode before its action is looked at. Without an "a" key the action is "t", which
// is refused at the end.
void PictureTerminal::kitty_command(const std::map<std::string, std::string>& keys,
                                    const std::vector<unsigned char>& data) {
    const std::string action = keys.count("a") != 0 ? keys.at("a") : "t";
    const auto id = static_cast<std::uint32_t>(
        std::strtoul(keys.count("i") != 0 ? keys.at("i").c_str() : "0", nullptr, 10));
    if (action == "d") {
        const std::string which = keys.count("d") != 0 ? keys.at("d") : "a";
        if (which == "a" || which == "A") {
            images_.clear();
        } else if (which == "i" || which == "I") {
            images_.erase(id);
        } else {
            throw std::runtime_error("a kitty deletion this terminal does not know: " + which);
        }
        return;
    }
    // The format counts as 32 when the key is missing, so 24 has to be given explicitly.
    if (number(keys, "f", 32) != 24 || keys.count("o") == 0 || keys.at("o") != "z") {
        throw std::runtime_error("kitty pixels not as 24-bit compressed RGB");
    }
    const int width = number(keys, "s", 0);
    const int height = number(keys, "v", 0);
    const std::vector<unsigned char> rgb =
        inflated(data, static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    auto pixel = [&](int x, int y) {
        const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 3;
        return Rgb{rgb[at], rgb[at + 1], rgb[at + 2]};
    };
    if (action == "T") {
        KittyImage image;
        image.width = width;
        image.height = height;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                image.pixels.push_back(pixel(x, y));
            }
        }
        image.placed = true;
        // The image is pinned to the cursor's cell at this moment; later cursor moves do not shift
        // it.
        image.left = cursor_column_ * cell_width_;
        image.top = cursor_row_ * cell_height_;
        images_[id] = std::move(image);  // an image of the same id is replaced
        ++kitty_sent_;
        last_kitty_row_ = cursor_row_;
        return;
    }
    throw std::runtime_error("a kitty action this terminal does not know: " + action);
}

std::vector<Rgb> PictureTerminal::shown() const {
    std::vector<Rgb> out = screen_;
    // The map runs by rising id, so where images overlap the one with the higher id is on top.
    // Parts beyond the right and bottom edges are left out.
    for (const auto& [id, image] : images_) {
        if (!image.placed) {
            continue;
        }
        for (int y = 0; y < image.height && image.top + y < height_; ++y) {
            for (int x = 0; x < image.width && image.left + x < width_; ++x) {
                out[static_cast<std::size_t>(image.top + y) * width_ + image.left + x] =
                    image.pixels[static_cast<std::size_t>(y) * image.width + x];
            }
        }
    }
    return out;
}

}  // namespace cpushow::testing
