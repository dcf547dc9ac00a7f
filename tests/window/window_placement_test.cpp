#include "window/window_placement.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace cpushow {
namespace {

// Larger than the picture: by a whole number where that fills the window one
// way, else as large as keeps the picture's shape (to the nearest pixel),
// or, by whole numbers only, the largest that fits; centred. Smaller: the
// border band goes first, then the text is scaled down, never below a pixel.
TEST(WindowPlacement, ThePictureFillsTheWindowOrKeepsWholeNumbersAndShrinksTextLast) {
    struct Case {
        int width;
        int height;
        Scaling scaling;
        PixelRect source;
        PixelRect target;
    };
    const PictureSize picture = picture_size({});  // 738x416, a band of 9x8
    const PictureSize band{border_width, border_height};
    const PixelRect whole{0, 0, 738, 416};
    const PixelRect text{9, 8, 720, 400};
    const Scaling fill = Scaling::Fill;
    const Scaling whole_numbers = Scaling::WholeNumbers;
    const std::vector<Case> cases = {
        {738, 416, fill, whole, {0, 0, 738, 416}},
        {1476, 832, fill, whole, {0, 0, 1476, 832}},
        {1476, 2000, fill, whole, {0, 584, 1476, 832}},  // tall: bars above and below
        {4000, 832, fill, whole, {1262, 0, 1476, 832}},  // wide: bars left and right
        {2214, 1248, fill, whole, {0, 0, 2214, 1248}},
        // A pixel short of scale 2 both ways: 1474.2 columns.
        {1475, 831, fill, whole, {0, 0, 1474, 831}},
        {1475, 831, whole_numbers, whole, {368, 207, 738, 416}},
        {1024, 600, fill, whole, {0, 11, 1024, 577}},  // 577.2 lines
        {1024, 600, whole_numbers, whole, {143, 92, 738, 416}},
        {1920, 1080, fill, whole, {2, 0, 1916, 1080}},
        {1920, 1080, whole_numbers, whole, {222, 124, 1476, 832}},
        {4000, 3000, fill, whole, {0, 372, 4000, 2255}},
        // Smaller than the picture: its middle at scale 1, whichever scaling.
        {737, 415, fill, {0, 0, 737, 415}, {0, 0, 737, 415}},
        {730, 500, whole_numbers, {4, 0, 730, 416}, {0, 42, 730, 416}},
        {720, 400, fill, text, {0, 0, 720, 400}},
        // Smaller than the text: the text scaled down to fit.
        {360, 400, fill, text, {0, 100, 360, 200}},
        {200, 100, fill, text, {10, 0, 180, 100}},
        {200, 100, whole_numbers, text, {10, 0, 180, 100}},
        {200, 300, fill, text, {0, 94, 200, 111}},
        {1, 1, fill, text, {0, 0, 1, 1}},
        {1, 300, fill, text, {0, 149, 1, 1}},
    };
    for (const Case& test : cases) {
        const WindowPlacement got =
            place_picture(test.width, test.height, picture, band, test.scaling);
        EXPECT_EQ(got, (WindowPlacement{test.source, test.target}))
            << test.width << "x" << test.height << (test.scaling == fill ? " fill" : " whole")
            << ": source " << got.source.left << "," << got.source.top << " " << got.source.width
            << "x" << got.source.height << ", target " << got.target.left << "," << got.target.top
            << " " << got.target.width << "x" << got.target.height;
    }
    // 4:3's taller picture and band: twice fills exactly, and a little less
    // than the text keeps the text's shape.
    const PictureSize tall = picture_size({1, Aspect::FourByThree});  // 738x562
    const PictureSize tall_band{border_width, tall_border_height};
    EXPECT_EQ(place_picture(738 * 2, 562 * 2 + 10, tall, tall_band, fill).target,
              (PixelRect{0, 5, 1476, 1124}));
    EXPECT_EQ(place_picture(360, 540, tall, tall_band, fill),
              (WindowPlacement{{9, 11, 720, 540}, {0, 135, 360, 270}}));
}

}  // namespace
}  // namespace cpushow
