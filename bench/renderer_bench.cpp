// The renderer's cost per frame: a full redraw of each scene, a one-cell
// change, a wipe step, an unchanged screen, and every frame of a whole show.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "simulated_show.hpp"
#include "support/show_driver.hpp"
#include "terminal/output/renderer.hpp"

namespace {

using namespace cpushow;
using cpushow::bench::full_screen_terminal;

const testing::ShowResult& whole_show() {
    static const testing::ShowResult show = testing::run_show(testing::ShowSettings{});
    return show;
}

constexpr const char* scene_names[] = {"title", "pattern", "report", "contact"};

TerminalProfile profile_at(ColourDepth depth) {
    TerminalProfile profile = full_screen_terminal;
    profile.depth = depth;
    return profile;
}

void report_bytes(benchmark::State& state, std::size_t bytes) {
    state.counters["bytes/frame"] = static_cast<double>(bytes);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

// The screen at a prompt, drawn from scratch each time.
void full_redraw(benchmark::State& state, ColourDepth depth) {
    const TextScreen& screen = whole_show().prompts.at(state.range(0)).screen;
    state.SetLabel(scene_names[state.range(0)]);
    const TerminalProfile profile = profile_at(depth);
    Renderer renderer;
    std::size_t bytes = 0;
    for (auto _ : state) {
        renderer.invalidate();
        const std::string frame = renderer.frame(screen, profile);
        bytes = frame.size();
        benchmark::DoNotOptimize(frame.data());
    }
    report_bytes(state, bytes);
}
BENCHMARK_CAPTURE(full_redraw, truecolour, ColourDepth::TrueColour)->DenseRange(0, 3);
BENCHMARK_CAPTURE(full_redraw, 256_colours, ColourDepth::Colours256)->Arg(2);
BENCHMARK_CAPTURE(full_redraw, 16_colours, ColourDepth::Colours16)->Arg(2);

// One cell in the middle of the report screen flips between two glyphs.
void one_cell(benchmark::State& state) {
    const TextScreen& report = whole_show().prompts.at(2).screen;
    TextScreen::Cells screens[2] = {report.cells(), report.cells()};
    screens[1][12 * screen_columns + 39] = Cell{'#', 0x1F};  // row 13, column 40
    Renderer renderer;
    static_cast<void>(
        renderer.frame(screens[0], report.border(), full_screen_terminal));  // the start
    std::size_t bytes = 0;
    int next = 1;
    for (auto _ : state) {
        const std::string frame =
            renderer.frame(screens[next], report.border(), full_screen_terminal);
        bytes = frame.size();
        benchmark::DoNotOptimize(frame.data());
        next = 1 - next;
    }
    report_bytes(state, bytes);
}
BENCHMARK(one_cell);

// Nothing changed: the frame is empty.
void unchanged(benchmark::State& state) {
    const TextScreen& screen = whole_show().prompts.at(2).screen;
    Renderer renderer;
    static_cast<void>(renderer.frame(screen, full_screen_terminal));  // the start
    for (auto _ : state) {
        const std::string frame = renderer.frame(screen, full_screen_terminal);
        benchmark::DoNotOptimize(frame.data());
    }
}
BENCHMARK(unchanged);

// Every frame of a whole show in turn, differences only: the renderer's share
// of a run's CPU time.
void whole_show_frames(benchmark::State& state, ColourDepth depth) {
    const auto& presentations = whole_show().presentations;
    const TerminalProfile profile = profile_at(depth);
    std::size_t bytes = 0;
    for (auto _ : state) {
        Renderer renderer;
        bytes = 0;
        for (const auto& presentation : presentations) {
            bytes += renderer.frame(presentation.screen, profile).size();
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["frames"] = static_cast<double>(presentations.size());
    state.counters["bytes/show"] = static_cast<double>(bytes);
}
BENCHMARK_CAPTURE(whole_show_frames, truecolour, ColourDepth::TrueColour)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(whole_show_frames, 256_colours, ColourDepth::Colours256)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(whole_show_frames, 16_colours, ColourDepth::Colours16)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
