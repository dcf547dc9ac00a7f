#include "simulated_show.hpp"

#include <optional>
#include <stdexcept>
#include <string>

#include "display/cp437.hpp"
#include "support/show_driver.hpp"
#include "terminal/description/terminal_options.hpp"

namespace cpushow::bench {

namespace {

constexpr int wipe_steps = 50;

void count_changed_cells(const TextScreen::Cells& cells,
                         const std::optional<TextScreen::Cells>& shown, ShowBytes& bytes) {
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (!shown || (*shown)[i] != cells[i]) {
            ++bytes.changed_cells;
            bytes.glyph_bytes += cp437::utf8_glyph(cells[i].code).size();
        }
    }
}

}  // namespace

TerminalProfile described_terminal(const char* name, std::optional<ColourDepth> depth) {
    const TerminalOptions options =
        terminal_options_for(name, read_terminal_description(name), TerminalEnvironment{});
    if (options.refusal) {
        throw std::runtime_error(*options.refusal);
    }
    return {{screen_rows, screen_columns},
            depth.value_or(options.depth),
            GlyphSet::Utf8,
            options.capabilities};
}

SimulatedShow measure_simulated_show(const TerminalProfile& terminal) {
    const testing::ShowSettings settings{};
    const testing::ShowResult show = testing::run_show(settings);
    const auto& presentations = show.presentations;
    // The banner is the first presentation, the title prompt the one after
    // the 50 wipe steps.
    const auto* prompt = testing::first_presentation(show, testing::shows_prompt);
    if (prompt == nullptr || prompt - presentations.data() != wipe_steps + 1) {
        throw std::runtime_error(
            "the simulated title scene is not a banner, 50 steps and a prompt");
    }
    const auto tick_of = [&](const SimulatedHost::Presentation& presentation) {
        return presentation.cycle / cycles_per_tick;
    };

    SimulatedShow measured;
    ShowBytes& bytes = measured.bytes;
    Renderer renderer;
    Renderer naive;
    std::optional<TextScreen::Cells> shown;
    for (std::size_t i = 0; i < presentations.size(); ++i) {
        const TextScreen& screen = presentations[i].screen;
        ++bytes.presentations;
        const std::string frame = renderer.frame(screen, terminal);
        if (frame.empty()) {
            continue;
        }
        ++bytes.frames;
        bytes.diff_bytes += frame.size();
        naive.invalidate();
        bytes.naive_bytes += naive.frame(screen, terminal).size();
        count_changed_cells(screen.cells(), shown, bytes);
        shown = screen.cells();
        if (i >= 1 && i <= wipe_steps) {
            measured.visible_wipe_steps.push_back(
                {static_cast<int>(i), tick_of(presentations[i]) - tick_of(presentations[0])});
        }
    }
    return measured;
}

}  // namespace cpushow::bench
