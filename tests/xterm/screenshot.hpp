#pragma once

// A virtual X server's screen read back, and a terminal's text cells in it
// judged against the VGA's exact colours: for the tests of real terminals
// under Xvfb.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "display/palette.hpp"
#include "e2e/show_screens.hpp"
#include "support/picture_screens.hpp"
#include "terminal/output/terminal_colours.hpp"
// Xlib after the rest: its macros (None) clash with names there.
// clang-format off
#include "x_display.hpp"
#include <X11/Xutil.h>
// clang-format on

namespace cpushow::testing {

struct Screenshot {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;
    Rgb at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// The whole screen of the display, as it is now.
inline Screenshot capture_screen(const VirtualDisplay& display) {
    Display* x = display.connection();
    const Window root = DefaultRootWindow(x);
    XWindowAttributes attributes{};
    XGetWindowAttributes(x, root, &attributes);
    struct ImageRelease {
        void operator()(XImage* image) const { XDestroyImage(image); }
    };
    const std::unique_ptr<XImage, ImageRelease> image(
        XGetImage(x, root, 0, 0, static_cast<unsigned>(attributes.width),
                  static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap));
    Screenshot shot{attributes.width, attributes.height, {}};
    shot.pixels.reserve(static_cast<std::size_t>(shot.width) * shot.height);
    for (int y = 0; y < shot.height; ++y) {
        for (int x_at = 0; x_at < shot.width; ++x_at) {
            const unsigned long pixel = XGetPixel(image.get(), x_at, y);
            shot.pixels.push_back({static_cast<std::uint8_t>((pixel >> 16) & 0xFF),
                                   static_cast<std::uint8_t>((pixel >> 8) & 0xFF),
                                   static_cast<std::uint8_t>(pixel & 0xFF)});
        }
    }
    return shot;
}

using TextColours = std::array<Rgb, colour_count>;

// What a terminal of 256 colours shows at best for each VGA colour: the
// nearest of the xterm-256 palette.
inline TextColours nearest_of_256() {
    TextColours colours{};
    for (std::size_t index = 0; index < colours.size(); ++index) {
        colours[index] = xterm256_rgb(nearest_xterm256(vga_palette[index]));
    }
    return colours;
}

// Where an 80x25 terminal's cells at (dx, dy) are not in the golden screen's
// colours (the VGA's exact ones unless told): each cell's pixels all its
// background's, or its foreground's where the glyph is drawn (the whole cell
// for a steady full block, none for a glyph in its own background). The
// number of cells that differ, the first of them named.
inline std::pair<int, std::string> cells_off_vga(const Screenshot& shot, int dx, int dy,
                                                 const ShowScreen& wanted, CellPixels cell_size,
                                                 const TextColours& colours = vga_palette) {
    int off = 0;
    std::string first;
    for (int row = 1; row <= 25; ++row) {
        for (int column = 1; column <= 80; ++column) {
            const ShowCell& cell = wanted.at(row, column);
            const Rgb foreground = colours[static_cast<std::size_t>(foreground_of(cell.attribute))];
            const Rgb background = colours[static_cast<std::size_t>(background_of(cell.attribute))];
            const bool block = cell.code == 219 && !blinks(cell.attribute);
            // A glyph with ink shows some of it: a blank screen is no prompt.
            const bool inked = cell.code != 0 && cell.code != 32 && cell.code != 255 &&
                               foreground != background && !blinks(cell.attribute);
            bool exact = true;
            bool ink = false;
            for (int y = 0; y < cell_size.height && exact; ++y) {
                for (int x = 0; x < cell_size.width && exact; ++x) {
                    const Rgb pixel = shot.at(dx + (column - 1) * cell_size.width + x,
                                              dy + (row - 1) * cell_size.height + y);
                    exact =
                        block ? pixel == foreground : pixel == background || pixel == foreground;
                    ink = ink || pixel == foreground;
                }
            }
            exact = exact && (ink || !inked);
            if (!exact && off++ == 0) {
                first = "screen " + std::to_string(row) + "," + std::to_string(column);
            }
        }
    }
    return {off, first};
}

}  // namespace cpushow::testing
