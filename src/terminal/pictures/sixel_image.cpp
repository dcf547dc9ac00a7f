/*
 * Encodes a rectangle of the canvas as a sixel image through libsixel. The canvas indices are
 * copied out, registers_for reduces their colours to the registers allowed, and the pixels are
 * rewritten as register numbers before the library encodes them. The finished bytes are then
 * adjusted at both ends, to set the background mode and to drop trailing line feeds. Failures in
 * the library are thrown as runtime_error.
 */
#include "terminal/pictures/sixel_image.hpp"

#include <sixel.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <vector>

namespace cpushow {

namespace {

// Lets unique_ptr drop the library's reference on every way out, exceptions included.
struct DitherRelease {
    void operator()(sixel_dither_t* dither) const { sixel_dither_unref(dither); }
};
struct OutputRelease {
    void operator()(sixel_output_t* output) const { sixel_output_unref(output); }
};

// The library's write callback: `priv` is the string given to sixel_output_new, and the data is
// appended by length because it is not a C string.
int append_to(char* data, int size, void* priv) {
    static_cast<std::string*>(priv)->append(data, static_cast<std::size_t>(size));
    return size;
}

// Which register each canvas index is drawn with, and the registers' colours.
struct Registers {
    std::array<std::uint8_t, 256> of_index{};
    std::vector<Rgb> colours;
};

// Counts the pixels of each colour in this rectangle, keeps the most used ones if there are more
// than `most`, and maps every palette index to the nearest colour kept.
Registers registers_for(const IndexedPicture& canvas, const std::vector<std::uint8_t>& pixels,
                        int most) {
    std::array<std::size_t, 256> uses{};
    for (const std::uint8_t index : pixels) {
        ++uses[index];
    }
    // One register a colour: the border often is one of the text colours.
    std::vector<std::pair<Rgb, std::size_t>> colours;
    for (std::size_t index = 0; index < canvas.palette.size(); ++index) {
        // Colours that don't occur in the rectangle take no register, so a small changed area can
        // keep its exact colours where the whole canvas might not.
        if (uses[index] == 0) {
            continue;
        }
        const Rgb rgb = canvas.palette[index];
        auto same = std::find_if(colours.begin(), colours.end(),
                                 [rgb](const auto& colour) { return colour.first == rgb; });
        if (same == colours.end()) {
            colours.emplace_back(rgb, uses[index]);
        } else {
            same->second += uses[index];
        }
    }
    // With two registers and colours used 500, 300 and 20 times, the third is dropped and its
    // pixels take the nearer of the others. The limit counts as at least 1, so one colour is left
    // to map to.
    if (colours.size() > static_cast<std::size_t>(std::max(most, 1))) {
        // Stable, so equally used colours stay in palette order and the same pixels give the same
        // choice each time.
        std::stable_sort(colours.begin(), colours.end(),
                         [](const auto& a, const auto& b) { return a.second > b.second; });
        colours.resize(static_cast<std::size_t>(std::max(most, 1)));
    }
    Registers registers;
    for (const auto& colour : colours) {
        registers.colours.push_back(colour.first);
    }
    for (std::size_t index = 0; index < canvas.palette.size(); ++index) {
        const Rgb rgb = canvas.palette[index];
        std::size_t best = 0;
        for (std::size_t r = 1; r < registers.colours.size(); ++r) {
            if (colour_distance(registers.colours[r], rgb) <
                colour_distance(registers.colours[best], rgb)) {
                best = r;
            }
        }
        registers.of_index[index] = static_cast<std::uint8_t>(best);
    }
    return registers;
}

}  // namespace

std::string sixel_image(const IndexedPicture& canvas, PixelRect rect, int colour_registers) {
    // Past this point there is at least one pixel, so the register list is not built from nothing.
    if (rect.width <= 0 || rect.height <= 0) {
        return {};
    }
    std::vector<std::uint8_t> pixels;
    pixels.reserve(static_cast<std::size_t>(rect.width) * static_cast<std::size_t>(rect.height));
    for (int y = rect.top; y < rect.top + rect.height; ++y) {
        const auto start =
            canvas.indices.begin() + static_cast<std::ptrdiff_t>(y) * canvas.width + rect.left;
        pixels.insert(pixels.end(), start, start + rect.width);
    }
    const Registers registers = registers_for(canvas, pixels, colour_registers);
    for (std::uint8_t& pixel : pixels) {
        // From here on the values are register numbers, matching the palette built below in the
        // same order, and no longer canvas indices.
        pixel = registers.of_index[pixel];
    }
    std::vector<unsigned char> palette;
    for (const Rgb& colour : registers.colours) {
        palette.insert(palette.end(), {colour.red, colour.green, colour.blue});
    }

    sixel_dither_t* made_dither = nullptr;
    if (SIXEL_FAILED(
            sixel_dither_new(&made_dither, static_cast<int>(registers.colours.size()), nullptr))) {
        throw std::runtime_error("cannot make a sixel palette");
    }
    // Owned only after the check for failure, and before any later step that can throw.
    const std::unique_ptr<sixel_dither_t, DitherRelease> dither(made_dither);
    sixel_dither_set_palette(dither.get(), palette.data());
    // Diffusion would scatter register colours over neighbouring pixels; without it each pixel
    // keeps the register chosen above.
    sixel_dither_set_diffusion_type(dither.get(), SIXEL_DIFFUSE_NONE);
    sixel_dither_set_pixelformat(dither.get(), SIXEL_PIXELFORMAT_PAL8);

    // Declared before the output object that writes into it, so it is destroyed after it.
    std::string bytes;
    sixel_output_t* made_output = nullptr;
    if (SIXEL_FAILED(sixel_output_new(&made_output, append_to, &bytes, nullptr))) {
        throw std::runtime_error("cannot make a sixel output");
    }
    const std::unique_ptr<sixel_output_t, OutputRelease> output(made_output);
    if (SIXEL_FAILED(
            sixel_encode(pixels.data(), rect.width, rect.height, 8, dither.get(), output.get()))) {
        throw std::runtime_error("cannot encode a sixel image");
    }
    // Clear pixels left as they are: DCS P1 ; P2 q with P2 = 1.
    constexpr std::string_view plain_start = "\x1bPq";
    if (bytes.starts_with(plain_start)) {
        bytes.replace(0, plain_start.size(), "\x1bP0;1q");
    }
    // The last two bytes are the terminator ESC \, so the third from the end is the last byte of
    // image data: in 10 bytes, that is index 7. Each erase moves the terminator up by one, and the
    // loop looks again; the size test keeps the subtraction from wrapping.
    while (bytes.size() > 2 && bytes[bytes.size() - 3] == '-') {
        bytes.erase(bytes.size() - 3, 1);  // no graphics new line before ST
    }
    return bytes;
}

}  // namespace cpushow
