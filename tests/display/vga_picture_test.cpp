#include "display/vga_picture.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cpushow {
namespace {

using namespace std::chrono_literals;

const Font8x16& vga_font() {
    static const Font8x16 font = load_psf_font(default_font_path);
    return font;
}

// A font whose every glyph has every row 0x81: its first and eighth pixels lit.
Font8x16 edge_font() {
    Font8x16 font;
    for (auto& glyph : font.glyphs) {
        glyph.fill(0x81);
    }
    return font;
}

TextScreen::Cells cells_with(int row, int column, Cell cell) {
    TextScreen::Cells cells{};
    cells[static_cast<std::size_t>((row - 1) * screen_columns + (column - 1))] = cell;
    return cells;
}

// One pixel row of a cell as letters: F foreground, B background, ? other.
std::string cell_row(const IndexedPicture& picture, int row, int column, int glyph_row,
                     std::uint8_t foreground, std::uint8_t background) {
    std::string text;
    const int y = border_height + (row - 1) * cell_height + glyph_row;
    for (int x = 0; x < cell_width; ++x) {
        const std::uint8_t index =
            picture.index_at(border_width + (column - 1) * cell_width + x, y);
        text += index == foreground ? 'F' : index == background ? 'B' : '?';
    }
    return text;
}

// The font's bits as the same letters, with the ninth column given.
std::string font_row(std::uint8_t bits, char ninth) {
    std::string text;
    for (int x = 7; x >= 0; --x) {
        text += ((bits >> x) & 1) != 0 ? 'F' : 'B';
    }
    return text + ninth;
}

TEST(VgaPicture, EachCellIsItsGlyphInItsColoursFromTheVgaPalette) {
    struct Case {
        std::uint8_t code;
        Attribute attribute;
        int row;
        int column;
    };
    const std::vector<Case> cases = {
        {'A', 0x1E, 1, 1},     // yellow on blue, top left
        {'g', 0x07, 25, 80},   // light grey on black, bottom right
        {0x03, 0x4F, 12, 40},  // heart, white on red
        {0xB1, 0x3A, 7, 13},   // medium shade, light green on cyan
        {0xF4, 0x71, 20, 2},   // top of integral, blue on light grey
        {0x0F, 0x6E, 3, 79},   // sun, yellow on brown
    };
    for (const Case& test : cases) {
        const auto picture =
            vga_picture(vga_font(), cells_with(test.row, test.column, {test.code, test.attribute}),
                        0, BlinkPhase::Shown);
        const auto foreground = static_cast<std::uint8_t>(test.attribute & 15);
        const auto background = static_cast<std::uint8_t>(test.attribute >> 4);
        EXPECT_EQ(picture.palette[foreground], vga_palette[foreground]);
        EXPECT_EQ(picture.palette[background], vga_palette[background]);
        for (int y = 0; y < cell_height; ++y) {
            EXPECT_EQ(cell_row(picture, test.row, test.column, y, foreground, background),
                      font_row(vga_font().glyphs[test.code][static_cast<std::size_t>(y)], 'B'))
                << "code " << int(test.code) << " glyph row " << y;
        }
        // The neighbour is a blank in light grey on black.
        const int other_column = test.column == 1 ? 2 : test.column - 1;
        EXPECT_EQ(cell_row(picture, test.row, other_column, 5, 7, 0), "BBBBBBBBB");
    }
}

TEST(VgaPicture, OnlyLineDrawingCodesRepeatTheEighthColumnIntoTheNinth) {
    struct Case {
        std::uint8_t code;
        const char* row;
    };
    const std::vector<Case> cases = {
        {0xBF, "FBBBBBBFB"}, {0xC0, "FBBBBBBFF"}, {0xC4, "FBBBBBBFF"}, {0xDF, "FBBBBBBFF"},
        {0xE0, "FBBBBBBFB"}, {0x41, "FBBBBBBFB"}, {0x00, "FBBBBBBFB"}, {0xFF, "FBBBBBBFB"},
    };
    const Font8x16 font = edge_font();
    for (const Case& test : cases) {
        const auto picture =
            vga_picture(font, cells_with(5, 5, {test.code, 0x2E}), 0, BlinkPhase::Shown);
        EXPECT_EQ(cell_row(picture, 5, 5, 9, 14, 2), test.row) << "code " << int(test.code);
    }
    // The ninth column repeats the eighth, lit or not: where the eighth is
    // dark, so is the ninth, line-drawing code or not.
    Font8x16 left_only;
    for (auto& glyph : left_only.glyphs) {
        glyph.fill(0x80);
    }
    for (const std::uint8_t code : {0xC0, 0xC4, 0xDF, 0x41}) {
        const auto picture =
            vga_picture(left_only, cells_with(5, 5, {code, 0x2E}), 0, BlinkPhase::Shown);
        EXPECT_EQ(cell_row(picture, 5, 5, 9, 14, 2), "FBBBBBBBB") << "code " << int(code);
    }
    // With the real font the horizontal line runs unbroken across cells.
    TextScreen::Cells cells{};
    cells[0] = {0xC4, 0x07};
    cells[1] = {0xC4, 0x07};
    const auto picture = vga_picture(vga_font(), cells, 0, BlinkPhase::Shown);
    const int line = border_height + 7;  // the row the line is drawn on in this font
    ASSERT_EQ(vga_font().glyphs[0xC4][7], 0xFF);
    for (int x = 0; x < 2 * cell_width; ++x) {
        EXPECT_EQ(picture.index_at(border_width + x, line), 7) << "x " << x;
    }
}

TEST(VgaPicture, BlinkingCellsShowOnlyTheirBackgroundInTheHiddenPhase) {
    TextScreen::Cells cells{};
    cells[0] = {0xDB, 0x9C};  // full block, light red on blue, blinking
    cells[1] = {0xDB, 0x1C};  // the same, not blinking
    EXPECT_TRUE(has_blinking_cell(cells));
    const auto shown = vga_picture(vga_font(), cells, 0, BlinkPhase::Shown);
    const auto hidden = vga_picture(vga_font(), cells, 0, BlinkPhase::Hidden);
    for (int y = 0; y < cell_height; ++y) {
        EXPECT_EQ(cell_row(shown, 1, 1, y, 12, 1), "FFFFFFFFF");
        EXPECT_EQ(cell_row(hidden, 1, 1, y, 12, 1), "BBBBBBBBB");
        EXPECT_EQ(cell_row(hidden, 1, 2, y, 12, 1), "FFFFFFFFF");
    }
    cells[0].attribute = 0x1C;
    EXPECT_FALSE(has_blinking_cell(cells));
    EXPECT_EQ(vga_picture(vga_font(), cells, 0, BlinkPhase::Shown),
              vga_picture(vga_font(), cells, 0, BlinkPhase::Hidden));
}

TEST(BlinkPhase, SixteenFramesEachAtSeventyHertzFromTheStart) {
    EXPECT_EQ(blink_phase_length, 228'571'428ns);  // 16/70 s
    struct Case {
        std::chrono::nanoseconds at;
        BlinkPhase phase;
        std::chrono::nanoseconds next_change;
    };
    const std::vector<Case> cases = {
        {0ns, BlinkPhase::Shown, 228'571'428ns},
        {228'571'427ns, BlinkPhase::Shown, 228'571'428ns},
        {228'571'428ns, BlinkPhase::Hidden, 457'142'856ns},
        {457'142'855ns, BlinkPhase::Hidden, 457'142'856ns},
        {457'142'856ns, BlinkPhase::Shown, 685'714'284ns},
        {10s, BlinkPhase::Hidden, 10'057'142'832ns},  // 43 whole phases have passed
    };
    for (const Case& test : cases) {
        EXPECT_EQ(blink_phase_at(test.at), test.phase) << test.at.count();
        EXPECT_EQ(next_blink_change(test.at), test.next_change) << test.at.count();
    }
}

TEST(VgaPicture, ABandOfTheBorderColourSurroundsTheText) {
    for (const int border : {0, 2, 3, 4, 14, 0x3F}) {
        const auto picture =
            vga_picture(vga_font(), TextScreen::Cells{}, border, BlinkPhase::Shown);
        ASSERT_EQ(picture.width, 738);
        ASSERT_EQ(picture.height, 416);
        EXPECT_EQ(picture.palette[border_index], border_rgb(border));
        int band = 0;
        for (int y = 0; y < picture.height; ++y) {
            for (int x = 0; x < picture.width; ++x) {
                const bool inside = x >= 9 && x < 729 && y >= 8 && y < 408;
                if (!inside) {
                    ++band;
                    ASSERT_EQ(picture.index_at(x, y), border_index) << x << "," << y;
                } else {
                    ASSERT_EQ(picture.index_at(x, y), 0) << x << "," << y;
                }
            }
        }
        EXPECT_EQ(band, 738 * 416 - 720 * 400);
    }
}

// A screen with something in every corner and the middle, for the scaling tests.
TextScreen::Cells busy_cells() {
    TextScreen::Cells cells{};
    for (std::size_t i = 0; i < cells.size(); i += 37) {
        cells[i] = {static_cast<std::uint8_t>(i % 256), static_cast<Attribute>(i * 7 % 128)};
    }
    cells.back() = {0xDB, 0x0F};
    return cells;
}

TEST(VgaPicture, WholeNumberScalesMakeEveryPixelASquareBlock) {
    const auto cells = busy_cells();
    const auto one = vga_picture(vga_font(), cells, 3, BlinkPhase::Shown);
    for (const int scale : {1, 2, 3}) {
        const auto scaled = vga_picture(vga_font(), cells, 3, BlinkPhase::Shown, {scale});
        ASSERT_EQ(scaled.width, 738 * scale);
        ASSERT_EQ(scaled.height, 416 * scale);
        EXPECT_EQ((picture_size({scale})), (PictureSize{scaled.width, scaled.height}));
        int wrong = 0;
        for (int y = 0; y < scaled.height; ++y) {
            for (int x = 0; x < scaled.width; ++x) {
                wrong += scaled.index_at(x, y) != one.index_at(x / scale, y / scale) ? 1 : 0;
            }
        }
        EXPECT_EQ(wrong, 0) << "scale " << scale;
    }
}

TEST(VgaPicture, FourByThreeShowsThe400LinesAs540WithEveryLineKeptInOrder) {
    const auto cells = busy_cells();
    const auto square = vga_picture(vga_font(), cells, 4, BlinkPhase::Shown);
    for (const int scale : {1, 2}) {
        const auto tall =
            vga_picture(vga_font(), cells, 4, BlinkPhase::Shown, {scale, Aspect::FourByThree});
        ASSERT_EQ(tall.width, 738 * scale);
        ASSERT_EQ(tall.height, 562 * scale);
        // Every picture row is one of the square picture's rows, at scale 1 the
        // source lines go up by 0 or 1 each row, and each is shown once or twice.
        std::vector<int> shown(text_height, 0);
        int previous = 0;
        for (int line = 0; line < tall_text_height; ++line) {
            const int source = line * 20 / 27;  // 400/540 in lowest terms
            ASSERT_GE(source, previous);
            ASSERT_LE(source - previous, 1);
            previous = source;
            ++shown[static_cast<std::size_t>(source)];
            for (int x = 0; x < square.width; ++x) {
                for (int dy = 0; dy < scale; ++dy) {
                    ASSERT_EQ(tall.index_at(x * scale, (tall_border_height + line) * scale + dy),
                              square.index_at(x, border_height + source))
                        << "line " << line << " x " << x;
                }
            }
        }
        for (const int count : shown) {
            ASSERT_TRUE(count == 1 || count == 2);
        }
        for (int y = 0; y < tall_border_height * scale; ++y) {
            EXPECT_EQ(tall.index_at(0, y), border_index);
            EXPECT_EQ(tall.index_at(tall.width / 2, tall.height - 1 - y), border_index);
        }
    }
}

}  // namespace
}  // namespace cpushow
