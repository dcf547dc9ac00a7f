#include "terminal/pictures/picture_painter.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/picture_screens.hpp"
#include "support/picture_terminal.hpp"
#include "support/show_driver.hpp"
#include "terminal/pictures/picture_layout.hpp"

namespace cpushow {
namespace {

using testing::PictureTerminal;

using testing::expected_screen;
using testing::layout_for;
using testing::pixel_difference;
using testing::vga_font;

struct Geometry {
    const char* name;
    TerminalSize size;
    CellPixels cell;
};

TEST(PictureLayout, TheLargestWholeScaleThatFitsCentredOrShrunkWhereNoneDoes) {
    struct Case {
        Geometry geometry;
        PictureLayout layout;
    };
    const Case cases[] = {
        // xterm's 10x20 cells: scale 1 with margins.
        {{"80x25 of 10x20", {25, 80}, {10, 20}}, {800, 500, {10, 20}, 1, 31, 42, 738, 416}},
        {{"130x34 of 6x13", {34, 130}, {6, 13}}, {780, 442, {6, 13}, 1, 21, 13, 738, 416}},
        // Room for twice the picture across and down.
        {{"200x60 of 10x20", {60, 200}, {10, 20}}, {2000, 1200, {10, 20}, 2, 262, 184, 1476, 832}},
        // Too wide for scale 2 down: the smaller of the two scales.
        {{"300x50 of 10x20", {50, 300}, {10, 20}}, {3000, 1000, {10, 20}, 2, 762, 84, 1476, 832}},
        // Too small for scale 1: shrunk to the width, which keeps the aspect.
        {{"80x25 of 6x13", {25, 80}, {6, 13}}, {480, 325, {6, 13}, 0, 0, 27, 480, 270}},
        // Shrunk to the height.
        {{"200x10 of 6x13", {10, 200}, {6, 13}}, {1200, 130, {6, 13}, 0, 485, 0, 230, 129}},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(picture_layout(test.geometry.size, test.geometry.cell), test.layout)
            << test.geometry.name;
    }
}

TEST(PictureLayout, AShrunkPictureShowsOnlyTheVgaColoursAndItsBorderAround) {
    const PictureLayout layout = picture_layout({25, 80}, {6, 13});
    TextScreen::Cells cells{};
    for (std::size_t i = 0; i < cells.size(); ++i) {
        cells[i] = {static_cast<std::uint8_t>(i % 256), static_cast<std::uint8_t>(i % 128)};
    }
    const IndexedPicture picture = vga_picture(vga_font(), cells, 14, BlinkPhase::Shown);
    IndexedPicture canvas;
    paint_canvas(canvas, layout, picture);
    ASSERT_EQ(canvas.width, 480);
    ASSERT_EQ(canvas.height, 325);
    // The bands above and below are border; the picture's own band too.
    for (int x = 0; x < canvas.width; ++x) {
        EXPECT_EQ(canvas.index_at(x, 0), border_index);
        EXPECT_EQ(canvas.index_at(x, layout.top + 1), border_index);
        EXPECT_EQ(canvas.index_at(x, canvas.height - 1), border_index);
    }
    // Inside, a cell's colours: the top-left cell is code 0 (blank) on black.
    EXPECT_EQ(canvas.index_at(layout.left + 8, layout.top + 8), 0);
}

// The whole show as pictures, read back by a terminal that decodes them, at
// every prompt: pixel for pixel the VGA picture, border included.
TEST(PicturePainter, EveryPromptOfAWholeShowDecodesToTheVgaPicture) {
    const testing::ShowResult show = testing::run_show({});
    ASSERT_EQ(show.prompts.size(), 4U);
    const Geometry geometries[] = {
        {"80x25 of 10x20", {25, 80}, {10, 20}},
        {"130x34 of 6x13", {34, 130}, {6, 13}},
        {"200x60 of 10x20", {60, 200}, {10, 20}},
        {"80x25 of 6x13", {25, 80}, {6, 13}},
    };
    for (const PictureProtocol protocol : {PictureProtocol::Sixel, PictureProtocol::Kitty}) {
        for (const Geometry& geometry : geometries) {
            const std::string what =
                std::string(protocol == PictureProtocol::Sixel ? "sixel " : "kitty ") +
                geometry.name;
            PicturePainter painter(protocol, vga_font(), 16);
            PictureTerminal terminal(geometry.size.columns, geometry.size.rows, geometry.cell.width,
                                     geometry.cell.height);
            const PictureLayout layout = layout_for(geometry.size, geometry.cell, protocol);
            std::size_t prompts_seen = 0;
            bool prompt_showing = false;
            for (const auto& presented : show.presentations) {
                const std::string bytes =
                    painter.frame(presented.screen.cells(), presented.screen.border(),
                                  BlinkPhase::Shown, geometry.size, geometry.cell);
                ASSERT_NO_THROW(terminal.feed(bytes)) << what;
                const bool showing = testing::shows_prompt(presented.screen);
                if (showing && !prompt_showing && layout.scale > 0) {
                    const std::vector<Rgb> wanted =
                        expected_screen(presented.screen.cells(), presented.screen.border(),
                                        BlinkPhase::Shown, geometry.size, geometry.cell, protocol);
                    const std::vector<Rgb> shown = terminal.shown();
                    EXPECT_TRUE(shown == wanted)
                        << what << ", prompt " << prompts_seen + 1 << ": "
                        << pixel_difference(shown, wanted, terminal.width());
                }
                prompts_seen += showing && !prompt_showing ? 1 : 0;
                prompt_showing = showing;
            }
            EXPECT_EQ(prompts_seen, 4U) << what;
            // Shrunk, the screen still shows what the painter's canvas holds.
            const std::vector<Rgb> shown = terminal.shown();
            std::vector<Rgb> canvas_part(
                shown.begin(), shown.begin() + static_cast<std::ptrdiff_t>(painter.canvas().width) *
                                                   painter.canvas().height);
            std::vector<Rgb> canvas;
            for (int y = 0; y < painter.canvas().height; ++y) {
                for (int x = 0; x < painter.canvas().width; ++x) {
                    const Rgb rgb = painter.canvas().rgb_at(x, y);
                    canvas.push_back(
                        protocol == PictureProtocol::Sixel ? testing::sixel_rounded(rgb) : rgb);
                }
            }
            EXPECT_TRUE(canvas_part == canvas) << what << " at the end";
            if (protocol == PictureProtocol::Kitty) {
                // An image a row of cells, none left over from before.
                EXPECT_EQ(terminal.kitty_images(), static_cast<std::size_t>(geometry.size.rows))
                    << what;
            } else {
                EXPECT_LE(terminal.most_sixel_colours(), 16) << what;
            }
        }
    }
}

TextScreen::Cells blank_cells() {
    TextScreen::Cells cells{};
    cells.fill({32, 0x1F});
    return cells;
}

// A painter that has drawn a blank blue screen in a red border on an 80x25
// terminal of 10x20 cells, and the terminal that shows it.
struct BlankDrawn {
    explicit BlankDrawn(PictureProtocol protocol)
        : protocol(protocol), painter(protocol, vga_font(), 16), terminal(80, 25, 10, 20) {
        terminal.feed(painter.frame(cells, 4, BlinkPhase::Shown, size, cell));
    }
    std::string change(TextScreen::Cells changed, int border = 4) {
        cells = changed;
        std::string bytes = painter.frame(cells, border, BlinkPhase::Shown, size, cell);
        terminal.feed(bytes);
        return bytes;
    }
    bool shows(int border = 4) const {
        return terminal.shown() ==
               expected_screen(cells, border, BlinkPhase::Shown, size, cell, protocol);
    }

    const TerminalSize size{25, 80};
    const CellPixels cell{10, 20};
    PictureProtocol protocol;
    TextScreen::Cells cells = blank_cells();
    PicturePainter painter;
    PictureTerminal terminal;
};

// After the first frame, a change sends only the cells it touches.
TEST(PicturePainter, AChangeSendsOnlyTheCellsItTouches) {
    BlankDrawn drawn(PictureProtocol::Sixel);
    ASSERT_EQ(drawn.terminal.sixel_areas().size(), 1U);
    // Everything but the last row, which an image would scroll.
    EXPECT_EQ(drawn.terminal.sixel_areas()[0], (PixelRect{0, 0, 800, 480}));

    // Screen cell (12, 40) is VGA pixels 360-368 across and 184-199 down
    // (border band included), terminal pixels 391-399 and 216-231 at scale 1
    // (31 and 32 in, in a canvas of 24 rows); the glyph's own pixels, all
    // that change on the same background, are rows 2-13 of it: terminal
    // pixels 218-229, so terminal column 39 and rows 10-11.
    TextScreen::Cells cells = drawn.cells;
    cells[11 * 80 + 39] = {'A', 0x1E};
    drawn.change(cells);
    ASSERT_EQ(drawn.terminal.sixel_areas().size(), 2U);
    EXPECT_EQ(drawn.terminal.sixel_areas()[1], (PixelRect{390, 200, 10, 40}));
    EXPECT_TRUE(drawn.shows());
    // Nothing changed: nothing is sent.
    EXPECT_EQ(drawn.change(cells), "");
    // A new border: the rows around the text and its sides, and the last row.
    EXPECT_NE(drawn.change(cells, 2), "");
    EXPECT_TRUE(drawn.shows(2));
}

// With kitty, a change sends again only the rows of cells it touches, each
// row an image replaced by its id.
TEST(PicturePainter, AKittyChangeSendsOnlyTheRowsItTouches) {
    BlankDrawn drawn(PictureProtocol::Kitty);
    EXPECT_EQ(drawn.terminal.kitty_sent(), 25);
    // As in the sixel case, 42 in: the glyph's pixels are in terminal row 11.
    TextScreen::Cells cells = drawn.cells;
    cells[11 * 80 + 39] = {'A', 0x1E};
    drawn.change(cells);
    EXPECT_EQ(drawn.terminal.kitty_sent(), 26);
    EXPECT_EQ(drawn.terminal.last_kitty_row(), 11);
    EXPECT_EQ(drawn.terminal.kitty_images(), 25U);
    EXPECT_TRUE(drawn.shows());
    EXPECT_EQ(drawn.change(cells), "");
}

TEST(PicturePainter, TheBlinkRedrawsOnlyTheBlinkingCellsInTheOtherPhase) {
    const TerminalSize size{25, 80};
    const CellPixels cell{10, 20};
    for (const PictureProtocol protocol : {PictureProtocol::Sixel, PictureProtocol::Kitty}) {
        PicturePainter painter(protocol, vga_font(), 16);
        PictureTerminal terminal(80, 25, 10, 20);
        TextScreen::Cells cells = blank_cells();
        cells[0] = {'X', 0x80 | 0x4F};  // white on red, blinking, top-left
        terminal.feed(painter.frame(cells, 0, BlinkPhase::Shown, size, cell));
        EXPECT_TRUE(painter.blinking());
        const std::string hidden = painter.frame(BlinkPhase::Hidden, size, cell);
        terminal.feed(hidden);
        EXPECT_TRUE(terminal.shown() ==
                    expected_screen(cells, 0, BlinkPhase::Hidden, size, cell, protocol));
        // Only the terminal cell the glyph's pixels are in: VGA pixels 9-16
        // and 10-21 (rows 2-13 of the 'X'), terminal pixels 40-47 and 42-53.
        if (protocol == PictureProtocol::Sixel) {
            ASSERT_EQ(terminal.sixel_areas().size(), 2U);
            EXPECT_EQ(terminal.sixel_areas()[1], (PixelRect{40, 40, 10, 20}));
        }
        terminal.feed(painter.frame(BlinkPhase::Shown, size, cell));
        EXPECT_TRUE(terminal.shown() ==
                    expected_screen(cells, 0, BlinkPhase::Shown, size, cell, protocol));
        cells[0].attribute = 0x4F;
        painter.frame(cells, 0, BlinkPhase::Shown, size, cell);
        EXPECT_FALSE(painter.blinking());
    }
}

TEST(PicturePainter, AResizeOrInvalidateDrawsTheWholeCanvasAgain) {
    for (const PictureProtocol protocol : {PictureProtocol::Sixel, PictureProtocol::Kitty}) {
        PicturePainter painter(protocol, vga_font(), 16);
        const TextScreen::Cells cells = blank_cells();
        painter.frame(cells, 3, BlinkPhase::Shown, {25, 80}, {10, 20});
        PictureTerminal bigger(100, 40, 10, 20);
        bigger.feed(painter.frame(BlinkPhase::Shown, {40, 100}, {10, 20}));
        EXPECT_TRUE(bigger.shown() ==
                    expected_screen(cells, 3, BlinkPhase::Shown, {40, 100}, {10, 20}, protocol));
        painter.invalidate();
        PictureTerminal again(100, 40, 10, 20);
        again.feed(painter.frame(BlinkPhase::Shown, {40, 100}, {10, 20}));
        EXPECT_TRUE(again.shown() == bigger.shown());
        if (protocol == PictureProtocol::Kitty) {
            EXPECT_EQ(again.kitty_images(), 40U);
        }
    }
}

// A terminal with fewer registers than the picture has colours still gets
// an image it can show: the least used colours drawn in the nearest kept.
TEST(PicturePainter, ASixelImageNeverHasMoreColoursThanTheTerminalHasRegisters) {
    TextScreen::Cells cells{};
    for (std::size_t i = 0; i < cells.size(); ++i) {
        cells[i] = {219, static_cast<std::uint8_t>(i % 16 | (i / 16 % 8) << 4)};
    }
    for (const int registers : {4, 8, 16, 256}) {
        PicturePainter painter(PictureProtocol::Sixel, vga_font(), registers);
        PictureTerminal terminal(80, 25, 10, 20);
        terminal.feed(painter.frame(cells, 14, BlinkPhase::Shown, {25, 80}, {10, 20}));
        EXPECT_LE(terminal.most_sixel_colours(), std::min(registers, 17)) << registers;
    }
    // With 17 registers, the VGA's sixteen colours and a border of none of them.
    PicturePainter painter(PictureProtocol::Sixel, vga_font(), 17);
    PictureTerminal terminal(80, 25, 10, 20);
    terminal.feed(painter.frame(cells, 14, BlinkPhase::Shown, {25, 80}, {10, 20}));
    EXPECT_EQ(terminal.most_sixel_colours(), 17);
    EXPECT_TRUE(terminal.shown() == expected_screen(cells, 14, BlinkPhase::Shown, {25, 80},
                                                    {10, 20}, PictureProtocol::Sixel));
}

// Down to a single cell, and with no room at all, every size draws what fits.
TEST(PicturePainter, TinyTerminalsGetWhatFitsAndNothingBreaks) {
    const Geometry geometries[] = {
        {"1x1 of 10x20", {1, 1}, {10, 20}},
        {"2x1 of 10x20", {1, 2}, {10, 20}},
        {"3x2 of 1x1", {2, 3}, {1, 1}},
        {"80x2 of 6x13", {2, 80}, {6, 13}},
    };
    const testing::ShowResult show = testing::run_show({});
    for (const PictureProtocol protocol : {PictureProtocol::Sixel, PictureProtocol::Kitty}) {
        for (const Geometry& geometry : geometries) {
            PicturePainter painter(protocol, vga_font(), 16);
            PictureTerminal terminal(geometry.size.columns, geometry.size.rows, geometry.cell.width,
                                     geometry.cell.height);
            // Up to the contact screen, whose dark yellow border is no text colour.
            for (const auto& presented : show.presentations) {
                ASSERT_NO_THROW(
                    terminal.feed(painter.frame(presented.screen.cells(), presented.screen.border(),
                                                BlinkPhase::Shown, geometry.size, geometry.cell)))
                    << geometry.name;
                if (presented.screen.border() == 14) {
                    break;
                }
            }
            // The bottom-right pixel is the border's where there is room for it.
            EXPECT_EQ(terminal.shown().back(), border_rgb(14)) << geometry.name;
        }
    }
}

TEST(PicturePainter, NoSixelImageEndsInAGraphicsNewLineThatCouldScroll) {
    const testing::ShowResult show = testing::run_show({});
    PicturePainter painter(PictureProtocol::Sixel, vga_font(), 16);
    for (const auto& presented : show.presentations) {
        const std::string bytes = painter.frame(presented.screen.cells(), presented.screen.border(),
                                                BlinkPhase::Shown, {25, 80}, {10, 20});
        for (std::size_t end = bytes.find("\x1b\\"); end != std::string::npos;
             end = bytes.find("\x1b\\", end + 2)) {
            ASSERT_GT(end, 0U);
            EXPECT_NE(bytes[end - 1], '-');
        }
    }
}

}  // namespace
}  // namespace cpushow
