// Bytes on the wire for a whole show drawn as pixels, in each protocol, beside
// the same show in text mode: every screen the simulated host presents, fed
// to the picture painter in turn, as the terminal host feeds it. Also what a
// whole picture at every frame would cost, and the processor time the
// painter takes for the whole show.
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>

#include "simulated_show.hpp"
#include "support/show_driver.hpp"
#include "terminal/output/renderer.hpp"
#include "terminal/pictures/picture_painter.hpp"

namespace {

using namespace cpushow;

struct Geometry {
    const char* label;
    TerminalSize size;
    CellPixels cell;
};

const Geometry geometries[] = {
    // The picture at its own size: scale 1, in a terminal just larger.
    {"80x25 of 10x20 (scale 1)", {25, 80}, {10, 20}},
    {"130x35 of 6x13 (scale 1)", {35, 130}, {6, 13}},
    // A large terminal: scale 2 (kitty) or as sixel leaves the last row.
    {"200x60 of 10x20 (scale 2)", {60, 200}, {10, 20}},
};

struct Measure {
    std::size_t frames = 0;  // presentations that sent anything
    std::size_t bytes = 0;
    std::size_t first = 0;    // the first picture, whole
    std::size_t largest = 0;  // the largest update after it
    std::size_t whole_every_frame = 0;
    double seconds = 0;  // processor time to make every frame
};

Measure measure(const testing::ShowResult& show, PictureProtocol protocol, const Geometry& at) {
    Measure result;
    const Font8x16 font = load_psf_font(default_font_path);
    PicturePainter painter(protocol, font, 16);
    const std::clock_t start = std::clock();
    for (std::size_t i = 0; i < show.presentations.size(); ++i) {
        const TextScreen& screen = show.presentations[i].screen;
        const std::string bytes =
            painter.frame(screen.cells(), screen.border(), BlinkPhase::Shown, at.size, at.cell);
        result.frames += bytes.empty() ? 0 : 1;
        result.bytes += bytes.size();
        if (i == 0) {
            result.first = bytes.size();
        } else {
            result.largest = std::max(result.largest, bytes.size());
        }
    }
    result.seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
    PicturePainter whole(protocol, font, 16);
    for (const auto& presented : show.presentations) {
        whole.invalidate();
        result.whole_every_frame += whole
                                        .frame(presented.screen.cells(), presented.screen.border(),
                                               BlinkPhase::Shown, at.size, at.cell)
                                        .size();
    }
    return result;
}

// The processor time the text renderer takes for the same screens.
double text_seconds(const testing::ShowResult& show) {
    Renderer renderer;
    std::size_t bytes = 0;
    const std::clock_t start = std::clock();
    for (const auto& presented : show.presentations) {
        bytes += renderer.frame(presented.screen, bench::full_screen_terminal).size();
    }
    const double seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
    return bytes > 0 ? seconds : 0;
}

}  // namespace

int main() {
    try {
        const testing::ShowResult show = testing::run_show({});
        const bench::SimulatedShow text = bench::measure_simulated_show();
        std::printf("A whole show: %zu presented screens\n\n", show.presentations.size());
        std::printf("%-27s %-6s %7s %11s %10s %10s %14s %9s\n", "terminal", "mode", "frames",
                    "bytes", "first", "largest", "whole always", "CPU ms");
        std::printf("%-27s %-6s %7zu %11zu %10s %10s %14zu %9.1f\n", "80x25, 24-bit colour", "text",
                    text.bytes.frames, text.bytes.diff_bytes, "", "", text.bytes.naive_bytes,
                    text_seconds(show) * 1000);
        for (const Geometry& at : geometries) {
            for (const PictureProtocol protocol :
                 {PictureProtocol::Sixel, PictureProtocol::Kitty}) {
                const Measure m = measure(show, protocol, at);
                std::printf("%-27s %-6s %7zu %11zu %10zu %10zu %14zu %9.1f\n", at.label,
                            protocol == PictureProtocol::Sixel ? "sixel" : "kitty", m.frames,
                            m.bytes, m.first, m.largest, m.whole_every_frame, m.seconds * 1000);
            }
        }
        std::printf(
            "\nbytes: what the show sends (the first picture whole, then the cells that\n"
            "changed); whole always: a whole picture at every frame instead.\n");
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "pixels_bytes_bench: %s\n", error.what());
        return 1;
    }
}
