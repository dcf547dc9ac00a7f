// What a screen must look like on each console, and the dumps' files: no
// machine needed.
#include "console_picture.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace cpushow::testing {
namespace {

constexpr Rgb black{0, 0, 0};

const Font8x16& font() {
    static const Font8x16 vga = load_psf_font(default_font_path);
    return vga;
}

// A screen of blanks with one cell set, at row and column from 0.
TextScreen::Cells one_cell(int row, int column, std::uint8_t code, std::uint8_t attribute) {
    TextScreen::Cells cells{};
    cells[static_cast<std::size_t>(row) * screen_columns + static_cast<std::size_t>(column)] = {
        code, attribute};
    return cells;
}

struct NinthColumnCase {
    std::uint8_t code;
    bool repeats;
};

class VgaconNinthColumn : public ::testing::TestWithParam<NinthColumnCase> {};

// The VGA repeats the eighth column into the ninth for the line-drawing codes
// C0h-DFh only; elsewhere the ninth is background.
TEST_P(VgaconNinthColumn, RepeatsTheEighthOnlyForC0hToDFh) {
    const auto [code, repeats] = GetParam();
    const ConsolePicture picture = vgacon_picture(font(), one_cell(3, 5, code, 0x1F));
    const int left = 5 * 9;
    const int top = 3 * 16;
    int repeated = 0;
    int background = 0;
    for (int y = top; y < top + 16; ++y) {
        repeated += picture.at(left + 8, y) == picture.at(left + 7, y) ? 1 : 0;
        background += picture.at(left + 8, y) == Rgb{0, 0, 168} ? 1 : 0;
    }
    if (repeats) {
        EXPECT_EQ(repeated, 16);
    } else {
        EXPECT_EQ(background, 16);
    }
}

INSTANTIATE_TEST_SUITE_P(Codes, VgaconNinthColumn,
                         ::testing::Values(NinthColumnCase{0xC4, true}, NinthColumnCase{0xDB, true},
                                           NinthColumnCase{0xDF, true},
                                           NinthColumnCase{0xB3, false},
                                           NinthColumnCase{0xE0, false},
                                           NinthColumnCase{0x41, false}),
                         [](const auto& info) {
                             char name[8];
                             std::snprintf(name, sizeof name, "code%02X", info.param.code);
                             return std::string(name);
                         });

// vgacon's colours come back through the DAC's six bits a channel: 170 as 168,
// 85 as 87, 255 as 255; QEMU draws no border band, so the picture is 720x400.
TEST(VgaconPicture, GivesColoursAsTheDacHoldsThemInTheTextModesSize) {
    const ConsolePicture picture = vgacon_picture(font(), one_cell(0, 0, 0xDB, 0x1E));
    EXPECT_EQ(picture.width, 720);
    EXPECT_EQ(picture.height, 400);
    EXPECT_EQ(picture.at(0, 0), (Rgb{255, 255, 87}));  // yellow, the full block's
    EXPECT_EQ(picture.at(9, 0), black);                // the next cell, a blank
    const ConsolePicture grey = vgacon_picture(font(), one_cell(0, 0, 0xDB, 0x07));
    EXPECT_EQ(grey.at(0, 0), (Rgb{168, 168, 168}));
}

struct BorderCase {
    int border;
    Rgb nearest;
};

class FbconBorder : public ::testing::TestWithParam<BorderCase> {};

// fbcon shows the 80x25 screen centred in its 128x48 cells of 8x16, the
// cells around it in the console colour nearest the border.
TEST_P(FbconBorder, FillsTheCellsAroundTheCentredScreen) {
    const auto [border, nearest] = GetParam();
    const ConsolePicture picture = fbcon_picture(font(), one_cell(0, 0, 0xDB, 0x0F), border);
    ASSERT_EQ(picture.width, 1024);
    ASSERT_EQ(picture.height, 768);
    EXPECT_EQ(nearest_console_colour(border), nearest);
    EXPECT_EQ(picture.at(0, 0), nearest);
    EXPECT_EQ(picture.at(24 * 8 - 1, 11 * 16), nearest);           // left of the screen
    EXPECT_EQ(picture.at(24 * 8, 11 * 16 - 1), nearest);           // above it
    EXPECT_EQ(picture.at(24 * 8, 11 * 16), (Rgb{255, 255, 255}));  // its first cell
    EXPECT_EQ(picture.at(24 * 8 + 8, 11 * 16), black);             // 8 wide, not 9
    EXPECT_EQ(picture.at(104 * 8, 36 * 16), nearest);              // right of and below it
    EXPECT_EQ(picture.at(1023, 767), nearest);
}

INSTANTIATE_TEST_SUITE_P(Borders, FbconBorder,
                         ::testing::Values(BorderCase{0, black}, BorderCase{4, {170, 0, 0}},
                                           BorderCase{2, {0, 170, 0}},
                                           // (170, 170, 85): nearer light grey than
                                           // brown or yellow
                                           BorderCase{14, {170, 170, 170}}),
                         [](const auto& info) {
                             return "border" + std::to_string(info.param.border);
                         });

// Which screen a dump shows is told by its cells' colours, whatever the font:
// another glyph in the same colours is the same, a cell in other colours is not.
TEST(CellColours, DifferOnlyWhereACellsColoursDo) {
    const auto block = cell_colours(vgacon_picture(font(), one_cell(2, 2, 0xDC, 0x4F)));
    const auto other_glyph = cell_colours(vgacon_picture(font(), one_cell(2, 2, 0x04, 0x4F)));
    const auto other_colour = cell_colours(vgacon_picture(font(), one_cell(2, 2, 0xDC, 0x4E)));
    ASSERT_EQ(block.size(), 2000U);
    EXPECT_EQ(differing_cells(block, other_glyph), 0U);
    EXPECT_EQ(differing_cells(block, other_colour), 1U);
    const auto framebuffer = cell_colours(fbcon_picture(font(), one_cell(2, 2, 0xDC, 0x4F), 0));
    EXPECT_EQ(framebuffer.size(), 128U * 48U);
    EXPECT_EQ(differing_cells(block, framebuffer), 128U * 48U);
}

TEST(DifferingPixels, CountsEachPixelAndAllOfAPictureOfAnotherSize) {
    const ConsolePicture a = vgacon_picture(font(), one_cell(0, 0, 0xDB, 0x0F));
    ConsolePicture b = a;
    b.pixels[5] = {1, 2, 3};
    b.pixels[7000] = {1, 2, 3};
    EXPECT_EQ(differing_pixels(a, a), 0U);
    EXPECT_EQ(differing_pixels(a, b), 2U);
    const ConsolePicture framebuffer = fbcon_picture(font(), one_cell(0, 0, 0xDB, 0x0F), 0);
    EXPECT_EQ(differing_pixels(a, framebuffer), 1024U * 768U);
}

class PpmFile : public ::testing::Test {
protected:
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("cpushow-ppm-" + std::to_string(::getpid()) + ".ppm");
    void TearDown() override { std::filesystem::remove(path); }
};

TEST_F(PpmFile, ReadsBackWhatWasWritten) {
    const ConsolePicture picture = vgacon_picture(font(), one_cell(7, 9, 0xC5, 0x2E));
    write_ppm(picture, path);
    EXPECT_EQ(read_ppm(path), picture);
}

// A header with a comment, as other writers make; and files that are not
// such a picture, or end early, are refused with a message.
TEST_F(PpmFile, ReadsCommentsAndRefusesWhatIsNotAWholePicture) {
    {
        std::ofstream out(path, std::ios::binary);
        out << "P6\n# made by hand\n2 1\n255\n" << std::string("\x01\x02\x03\x04\x05\x06", 6);
    }
    const ConsolePicture picture = read_ppm(path);
    EXPECT_EQ(picture.width, 2);
    EXPECT_EQ(picture.at(1, 0), (Rgb{4, 5, 6}));
    for (const std::string& text :
         {std::string("P5\n2 1\n255\n\x01\x02"), std::string("P6\n2 1\n65535\n"),
          std::string("P6\n2 1\n255\nab")}) {
        std::ofstream(path, std::ios::binary) << text;
        EXPECT_THROW(read_ppm(path), std::runtime_error) << text;
    }
    EXPECT_THROW(read_ppm(path.string() + "-missing"), std::runtime_error);
}

}  // namespace
}  // namespace cpushow::testing
