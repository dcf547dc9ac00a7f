#include "window/picture_scaler.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reference_scaling.hpp"

namespace cpushow {
namespace {

using testing::pixel_difference;
using testing::reference_window;
using testing::WindowImage;

// A picture whose neighbouring pixels differ in every way the palette can:
// each of the 17 colours beside every other, in runs of one to four pixels.
IndexedPicture busy_picture(PictureSize size) {
    IndexedPicture picture;
    picture.width = size.width;
    picture.height = size.height;
    std::copy(vga_palette.begin(), vga_palette.end(), picture.palette.begin());
    picture.palette[border_index] = border_rgb(14);
    picture.indices.resize(static_cast<std::size_t>(size.width) * size.height);
    for (int y = 0; y < size.height; ++y) {
        for (int x = 0; x < size.width; ++x) {
            const int run = 1 + (x / 7 + y / 5) % 4;
            picture.indices[static_cast<std::size_t>(y) * size.width + x] =
                static_cast<std::uint8_t>((x / run * 5 + y / (5 - run) * 3) % 17);
        }
    }
    return picture;
}

WindowImage scaled(const IndexedPicture& picture, int width, int height,
                   const WindowPlacement& place, Rgb bar) {
    WindowImage image{width, height,
                      std::vector<Rgb>(static_cast<std::size_t>(width) * height, bar)};
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    const PictureScaler scaler(place);
    const PixelFormat format{0, 8, 16};
    std::uint32_t* first = pixels.data() + place.target.top * width + place.target.left;
    // In three parts, as the window draws what changed: the top third's
    // left and right halves, then the rest whole.
    const int middle = place.target.height / 3;
    const int centre = place.target.width / 2;
    scaler.draw(picture, {0, middle}, {0, centre}, format, first, width);
    scaler.draw(picture, {0, middle}, {centre, place.target.width}, format, first, width);
    scaler.draw(picture, {middle, place.target.height}, scaler.all_columns(), format,
                first + middle * width, width);
    for (int y = place.target.top; y < place.target.top + place.target.height; ++y) {
        for (int x = place.target.left; x < place.target.left + place.target.width; ++x) {
            const std::uint32_t pixel = pixels[static_cast<std::size_t>(y) * width + x];
            image.pixels[static_cast<std::size_t>(y) * width + x] = {
                static_cast<std::uint8_t>(pixel), static_cast<std::uint8_t>(pixel >> 8),
                static_cast<std::uint8_t>(pixel >> 16)};
        }
    }
    return image;
}

// At each placement the scaled picture is what repeating it by whole numbers
// and filtering that down linearly gives, within rounding; exactly that
// where the scale is a whole number.
TEST(PictureScaler, DrawsWhatTheLongWayOfSharpScalingGives) {
    struct Case {
        const char* name;
        int width;
        int height;
        int tolerance;
    };
    const PictureSize size = picture_size({});
    const PictureSize band{border_width, border_height};
    const IndexedPicture picture = busy_picture(size);
    const std::vector<Case> cases = {
        {"scale 1", 738, 416, 0},
        {"scale 2 with bars", 1600, 832, 0},
        {"scale 3", 2214, 1300, 0},
        {"1024x600, sharp", 1024, 600, 2},
        {"1920x1080, sharp", 1920, 1080, 2},
        {"1475x831, sharp", 1475, 831, 2},
        {"the middle at scale 1", 730, 410, 0},
        {"the text brought down", 200, 100, 2},
        {"one pixel", 1, 1, 2},
    };
    for (const Case& test : cases) {
        const WindowPlacement place =
            place_picture(test.width, test.height, size, band, Scaling::Fill);
        const Rgb bar = picture.palette[border_index];
        const WindowImage got = scaled(picture, test.width, test.height, place, bar);
        EXPECT_EQ(
            pixel_difference(got, reference_window(picture, test.width, test.height, place, bar),
                             test.tolerance),
            "")
            << test.name;
    }
}

// Sharp scaling blends only where two picture pixels meet, one window pixel
// at each such edge at most, and never loses a picture pixel: at 1.39 times
// (738 to 1024) as at 2.6 (738 to 1919).
TEST(PictureScaler, SharpSamplesBlendOnlyAtTheEdgesBetweenPixels) {
    for (const int length : {1024, 1919}) {
        const std::vector<AxisSample> samples = sharp_axis(0, 738, length);
        ASSERT_EQ(samples.size(), static_cast<std::size_t>(length));
        int last = -1;
        int last_blended_edge = -1;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const AxisSample& sample = samples[i];
            if (sample.weight != 0) {
                EXPECT_EQ(sample.second, sample.first + 1) << length << ": " << i;
                EXPECT_GT(sample.first, last_blended_edge)
                    << length << ": a second blend at the edge after " << sample.first;
                last_blended_edge = sample.first;
            }
            EXPECT_LE(sample.first - last, 1) << length << ": pixel " << last + 1 << " lost";
            last = sample.weight != 0 ? sample.second : sample.first;
        }
        EXPECT_EQ(last, 737) << length;
    }
    // By whole numbers there is no blend at all.
    for (const AxisSample& sample : sharp_axis(9, 720, 2160)) {
        ASSERT_EQ(sample.weight, 0);
    }
}

// Only the window rows (and columns, alike) that show the picture lines
// asked for are named, so a change draws no more than it needs and all that
// it needs.
TEST(PictureScaler, RowsShowingLinesAreThoseThatSampleThem) {
    const PictureSize size = picture_size({});
    const WindowPlacement place =
        place_picture(1024, 600, size, {border_width, border_height}, Scaling::Fill);
    const PictureScaler scaler(place);
    struct Axis {
        const char* name;
        std::vector<AxisSample> samples;
        RowRange (PictureScaler::*showing)(LineRun) const;
    };
    const std::vector<Axis> axes = {
        {"rows", sharp_axis(place.source.top, place.source.height, place.target.height),
         &PictureScaler::rows_showing},
        {"columns", sharp_axis(place.source.left, place.source.width, place.target.width),
         &PictureScaler::columns_showing},
    };
    for (const Axis& axis : axes) {
        for (const LineRun pixels : {LineRun{0, 1}, LineRun{8, 24}, LineRun{200, 201},
                                     LineRun{415, 416}, LineRun{0, 416}}) {
            const RowRange got = (scaler.*axis.showing)(pixels);
            for (std::size_t i = 0; i < axis.samples.size(); ++i) {
                const AxisSample& sample = axis.samples[i];
                const bool shows = (sample.first >= pixels.first && sample.first < pixels.end) ||
                                   (sample.weight != 0 && sample.second >= pixels.first &&
                                    sample.second < pixels.end);
                const auto at = static_cast<int>(i);
                EXPECT_EQ(shows, at >= got.first && at < got.end)
                    << axis.name << " " << at << " for " << pixels.first << "-" << pixels.end;
            }
        }
    }
}

}  // namespace
}  // namespace cpushow
