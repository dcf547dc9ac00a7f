#include "window/window_placement.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace cpushow {
namespace {

// The largest whole-number scale that fits, centred, never below 1.
TEST(WindowPlacement, TheLargestWholeScaleThatFitsCentred) {
    struct Case {
        int width;
        int height;
        WindowPlacement wanted;
    };
    const PictureSize picture = picture_size({});  // 738x416
    const std::vector<Case> cases = {
        {738, 416, {1, 0, 0}},
        {1475, 831, {1, 368, 207}},  // a pixel short of scale 2 both ways
        {1476, 832, {2, 0, 0}},
        {1476, 2000, {2, 0, 584}},  // tall: bars above and below
        {4000, 832, {2, 1262, 0}},  // wide: bars left and right
        {2214, 1248, {3, 0, 0}},
        {700, 400, {1, -19, -8}},  // smaller than the picture: the middle shows
    };
    for (const Case& test : cases) {
        EXPECT_EQ(place_picture(test.width, test.height, picture), test.wanted)
            << test.width << "x" << test.height;
    }
    EXPECT_EQ(place_picture(738 * 2, 562 * 2, picture_size({1, Aspect::FourByThree})).scale, 2);
}

IndexedPicture blank_picture() {
    IndexedPicture picture;
    picture.width = 4;
    picture.height = 6;
    picture.indices.assign(24, 0);
    return picture;
}

// Only the lines that differ are drawn again, as runs; a new size or palette
// (a new border colour) means all of them.
TEST(WindowPlacement, ChangedLinesAreRunsOfTheLinesThatDiffer) {
    const IndexedPicture before = blank_picture();
    IndexedPicture now = before;
    EXPECT_TRUE(changed_lines(&before, now).empty());
    EXPECT_EQ(changed_lines(nullptr, now), (std::vector<LineRun>{{0, 6}}));

    now.indices[1 * 4 + 3] = 5;  // line 1, last pixel
    now.indices[2 * 4 + 0] = 5;  // line 2, first pixel
    now.indices[5 * 4 + 2] = 5;  // line 5
    EXPECT_EQ(changed_lines(&before, now), (std::vector<LineRun>{{1, 3}, {5, 6}}));

    IndexedPicture new_border = before;
    new_border.palette[border_index] = {170, 0, 0};
    EXPECT_EQ(changed_lines(&before, new_border), (std::vector<LineRun>{{0, 6}}));

    IndexedPicture taller = before;
    taller.height = 7;
    taller.indices.assign(28, 0);
    EXPECT_EQ(changed_lines(&before, taller), (std::vector<LineRun>{{0, 7}}));
}

}  // namespace
}  // namespace cpushow
