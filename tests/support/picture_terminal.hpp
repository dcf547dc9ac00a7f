#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "display/palette.hpp"
#include "terminal/pictures/picture_layout.hpp"

namespace cpushow::testing {

// A terminal's picture side, as a test reads it back: a screen of pixels
// (columns x rows cells of a given size, black when cleared) on which sixel
// images are painted at the cursor's cell, decoded by libsixel, and over
// which kitty images are shown where they were placed, decoded here from
// their base64 and zlib (a=T: an image of the same id is replaced; a=d by
// id or all; a query, a=q, has no effect). It follows cursor
// moves (CUP), the alternate screen's start and end (which clear), clears (ED 2), line
// erases (EL 2) in a 24-bit background (SGR 48;2), and skips every other
// control sequence. What it cannot decode, or a
// command that breaks the protocol, throws std::runtime_error.
class PictureTerminal {
public:
    PictureTerminal(int columns, int rows, int cell_width, int cell_height);

    void feed(std::string_view bytes);

    // What the screen shows now: sixel pixels with the kitty images over them.
    std::vector<Rgb> shown() const;
    int width() const { return width_; }
    int height() const { return height_; }
    // The kitty images the terminal holds in memory, by id.
    std::size_t kitty_images() const { return images_.size(); }
    // How many kitty images were sent, and the rows of cells the last one
    // was placed at.
    int kitty_sent() const { return kitty_sent_; }
    int last_kitty_row() const { return last_kitty_row_; }
    // How many sixel images were drawn and with how many colours at most.
    int sixel_images() const { return sixel_images_; }
    // Where each sixel image was drawn, in pixels.
    const std::vector<PixelRect>& sixel_areas() const { return sixel_areas_; }
    int most_sixel_colours() const { return most_sixel_colours_; }

private:
    struct KittyImage {
        int width = 0;
        int height = 0;
        std::vector<Rgb> pixels;
        bool placed = false;
        int left = 0;  // placement, in pixels
        int top = 0;
    };

    void control_sequence(std::string_view parameters, char final);
    void sixel(std::string_view body);
    void kitty(std::string_view command);
    void kitty_command(const std::map<std::string, std::string>& keys,
                       const std::vector<unsigned char>& data);

    int columns_;
    int rows_;
    int cell_width_;
    int cell_height_;
    int width_;
    int height_;
    int cursor_row_ = 0;
    int cursor_column_ = 0;
    std::vector<Rgb> screen_;
    Rgb background_{};
    std::map<std::uint32_t, KittyImage> images_;
    // A chunked kitty command under way: its keys and its payload so far.
    std::map<std::string, std::string> pending_keys_;
    std::string pending_payload_;
    bool pending_ = false;
    int sixel_images_ = 0;
    int kitty_sent_ = 0;
    int last_kitty_row_ = -1;
    std::vector<PixelRect> sixel_areas_;
    int most_sixel_colours_ = 0;
};

// The colour a sixel image carries for `colour`: each channel as the whole
// percentage nearest it, read back as a byte the way libsixel reads it.
Rgb sixel_rounded(Rgb colour);

}  // namespace cpushow::testing
