/*
 * Scales a palette picture to a window's size, drawing just the part asked for. Each axis is
 * worked out once, when the scaler is made, as a list saying which one or two picture pixels each
 * target pixel takes and in what mix. The same lists serve both ways: searched, they tell which
 * target rows or columns a changed part of the picture touches; read in order, they drive the
 * drawing. Drawing takes the cheapest path the row allows, from copying the row above to blending
 * four picture pixels.
 */
#include "window/picture_scaler.hpp"

#include <algorithm>
#include <cstring>

namespace cpushow {
namespace {

// The weight at which the second pixel would count alone; samples keep theirs below it.
constexpr int whole_weight = 256;

std::uint32_t pack(Rgb colour, PixelFormat format) {
    return std::uint32_t{colour.red} << format.red_shift |
           std::uint32_t{colour.green} << format.green_shift |
           std::uint32_t{colour.blue} << format.blue_shift;
}

// Adding 128 rounds to the nearest: from 0 to 255 at weight 64 gives (16320 + 128) / 256 = 64.
// Weight 0 gives exactly `a`.
Rgb blend(Rgb a, Rgb b, int weight) {
    const auto mix = [weight](int x, int y) {
        return static_cast<std::uint8_t>((x * (whole_weight - weight) + y * weight + 128) / 256);
    };
    return {mix(a.red, b.red), mix(a.green, b.green), mix(a.blue, b.blue)};
}

}  // namespace

// Two picture pixels on three target pixels: repeat is 2 and upscaled 4. The middles give `twice`
// 1, 9 and 17, so `at` is 0, 1 and 2: the first target pixel is picture pixel 0, the second mixes
// 0 and 1 at weight 128, and the third is pixel 1. An empty source or target gives no samples.
std::vector<AxisSample> sharp_axis(int source_first, int source_length, int target_length) {
    std::vector<AxisSample> samples;
    if (source_length <= 0 || target_length <= 0) {
        return samples;
    }
    samples.reserve(static_cast<std::size_t>(target_length));
    // Rounded up, so the repeated picture is never shorter than the target.
    const std::int64_t repeat = (target_length + source_length - 1) / source_length;
    const std::int64_t upscaled = source_length * repeat;
    const std::int64_t target = target_length;
    for (std::int64_t i = 0; i < target; ++i) {
        // The middle of target pixel i in upscaled pixels, less half a pixel:
        // ((2i + 1) * upscaled - target) / (2 * target), never below 0.
        const std::int64_t twice = std::max<std::int64_t>((2 * i + 1) * upscaled - target, 0);
        const std::int64_t at = twice / (2 * target);
        const std::int64_t rest = twice % (2 * target);
        const auto first = static_cast<int>(at / repeat);
        // The last upscaled pixel has no neighbour; the limit keeps `second` inside the picture.
        const auto second = static_cast<int>(std::min(at + 1, upscaled - 1) / repeat);
        const auto weight = static_cast<int>((rest * whole_weight + target) / (2 * target));
        // A sample of one pixel names it twice with weight 0. Then equal rows compare equal, and
        // the search for changed parts does not count a pixel that adds nothing.
        if (first == second || weight == 0) {
            samples.push_back({source_first + first, source_first + first, 0});
        } else if (weight >= whole_weight) {
            // Rounding can bring the weight up to 256, which is the second pixel alone.
            samples.push_back({source_first + second, source_first + second, 0});
        } else {
            samples.push_back({source_first + first, source_first + second, weight});
        }
    }
    return samples;
}

PictureScaler::PictureScaler(const WindowPlacement& place)
    : place_(place),
      columns_(sharp_axis(place.source.left, place.source.width, place.target.width)),
      rows_(sharp_axis(place.source.top, place.source.height, place.target.height)) {
    // A width of 0 must not reach the remainder. The 0 left otherwise sends drawing through the
    // column samples.
    if (place.source.width > 0 && place.target.width % place.source.width == 0) {
        whole_columns_ = place.target.width / place.source.width;
    }
}

namespace {

// The samples that take from any of [first, end): one run, as both ends of
// the samples only grow along the axis.
RowRange showing(const std::vector<AxisSample>& samples, LineRun pixels) {
    // For the samples (0, 0), (0, 1), (1, 1) and picture pixel 1 alone, the result is [1, 3): the
    // blended sample counts as well, since its colour changes too.
    const auto first = std::find_if(samples.begin(), samples.end(), [&](const AxisSample& sample) {
        return sample.second >= pixels.first;
    });
    const auto end = std::find_if(
        first, samples.end(), [&](const AxisSample& sample) { return sample.first >= pixels.end; });
    return {static_cast<int>(first - samples.begin()), static_cast<int>(end - samples.begin())};
}

}  // namespace

RowRange PictureScaler::rows_showing(LineRun lines) const { return showing(rows_, lines); }

RowRange PictureScaler::columns_showing(LineRun columns) const {
    return showing(columns_, columns);
}

void PictureScaler::draw(const IndexedPicture& picture, RowRange rows, RowRange columns,
                         PixelFormat format, std::uint32_t* pixels, std::ptrdiff_t pitch) const {
    std::array<std::uint32_t, 17> packed{};
    // Packed once per call, so an unblended pixel costs only a lookup.
    for (std::size_t i = 0; i < packed.size(); ++i) {
        packed[i] = pack(picture.palette[i], format);
    }
    const auto line_of = [&](int y) {
        return picture.indices.data() + static_cast<std::ptrdiff_t>(y) * picture.width;
    };
    // A pixel of one picture line, blended across as the columns say.
    const auto across = [&](const std::uint8_t* line, const AxisSample& column) {
        const Rgb a = picture.palette[line[column.first]];
        return column.weight == 0 ? a
                                  : blend(a, picture.palette[line[column.second]], column.weight);
    };
    const auto first_column = columns_.begin() + columns.first;
    const auto end_column = columns_.begin() + columns.end;
    const std::size_t row_bytes =
        static_cast<std::size_t>(columns.end - columns.first) * sizeof(std::uint32_t);
    for (int y = rows.first; y < rows.end; ++y) {
        const AxisSample& row = rows_[static_cast<std::size_t>(y)];
        // `pixels` stands at row `rows.first` but at column 0, so only the row is taken relative
        // to the range.
        std::uint32_t* start = pixels + static_cast<std::ptrdiff_t>(y - rows.first) * pitch;
        std::uint32_t* out = start + columns.first;
        // A row made of the same lines as the one above is a copy of it.
        if (y > rows.first && row == rows_[static_cast<std::size_t>(y) - 1]) {
            // The first row of a call is never copied, as the caller may not have the row above it
            // in the buffer.
            std::memcpy(out, out - pitch, row_bytes);
            continue;
        }
        const std::uint8_t* top = line_of(row.first);
        if (row.weight == 0 && whole_columns_ != 0) {
            // By a whole number across: each picture pixel a run of one colour.
            for (int x = columns.first; x < columns.end;) {
                const int source = x / whole_columns_;
                // The range may begin or end inside a picture pixel: at 3 across, columns [4, 10)
                // make runs of 2, 3 and 1.
                const int run = std::min(columns.end, (source + 1) * whole_columns_) - x;
                out = std::fill_n(out, run, packed[top[place_.source.left + source]]);
                x += run;
            }
            continue;
        }
        if (row.weight == 0) {
            for (auto column = first_column; column != end_column; ++column) {
                *out++ = column->weight == 0 ? packed[top[column->first]]
                                             : pack(across(top, *column), format);
            }
            continue;
        }
        // Colours are blended, not palette indices: across on both lines first, then between the
        // two results.
        const std::uint8_t* bottom = line_of(row.second);
        for (auto column = first_column; column != end_column; ++column) {
            *out++ = pack(blend(across(top, *column), across(bottom, *column), row.weight), format);
        }
    }
}

}  // namespace cpushow
