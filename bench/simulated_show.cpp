/*
 * Replays the simulated show through the renderer for two purposes: to count what it costs in
 * bytes, and to cut a real run's output into a script of writes and waits. Both walk the
 * presentations in order with one renderer that keeps its state, since each frame is the
 * difference from the one before. A presentation that yields an empty frame changes nothing
 * visible and is left out of the frame counts and the script alike.
 */
#include "simulated_show.hpp"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>

#include "display/cp437.hpp"
#include "floor_script.hpp"
#include "support/show_driver.hpp"
#include "terminal/description/terminal_options.hpp"

namespace cpushow::bench {

namespace {

constexpr int wipe_steps = 50;

// With nothing shown yet every cell counts, 2000 on an 80x25 screen. Only the glyphs' UTF-8 bytes
// are added, not colours or cursor moves.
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

// A depth given by the caller wins over the one derived from the description. Throws when the
// options carry a refusal.
TerminalProfile described_terminal(const char* name, std::optional<ColourDepth> depth) {
    const TerminalOptions options =
        terminal_options_for(name, read_terminal_description(name), TerminalEnvironment{});
    if (options.refusal) {
        throw std::runtime_error(*options.refusal);
    }
    return {{screen_rows, screen_columns},
            depth.value_or(options.depth),
            GlyphSet::Utf8,
            options.capabilities,
            options.linux_console};
}

SimulatedShow measure_simulated_show(const TerminalProfile& terminal) {
    const testing::ShowSettings settings{};
    const testing::ShowResult show = testing::run_show(settings);
    const auto& presentations = show.presentations;
    // The banner is the first presentation, the title prompt the one after
    // the 50 wipe steps.
    const auto* prompt = testing::first_presentation(show, testing::shows_prompt);
    // The banner is index 0 and the steps are 1 to 50, so the prompt must be at 51; the step
    // numbers recorded below rely on this.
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
        // Skipping here also keeps the naive total to the same frames, and leaves `shown` at the
        // last screen drawn.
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

std::string terminal_floor_script(std::string_view output,
                                  const std::vector<std::size_t>& frame_starts) {
    const testing::ShowResult show = testing::run_show(testing::ShowSettings{});
    // Which presentations wrote a frame, as the real run's renderer saw them.
    Renderer renderer;
    std::vector<bool> framed;
    for (const SimulatedHost::Presentation& presentation : show.presentations) {
        framed.push_back(!renderer.frame(presentation.screen, full_screen_terminal).empty());
    }
    // Frames are matched to presentations by order alone, so a differing count would pair bytes
    // with the wrong waits.
    if (static_cast<std::size_t>(std::count(framed.begin(), framed.end(), true)) !=
            frame_starts.size() ||
        frame_starts.empty()) {
        throw std::runtime_error("the real run wrote " + std::to_string(frame_starts.size()) +
                                 " frames, not the simulated show's");
    }
    std::string script;
    add_write_step(script, output.substr(0, frame_starts.front()));
    std::size_t next_frame = 0;
    std::size_t presented = 0;
    // Both counters carry on between calls. If presentations 0 and 2 of three wrote frames, a call
    // with 3 adds two write steps.
    const auto present_up_to = [&](std::size_t count) {
        for (; presented < count; ++presented) {
            if (!framed[presented]) {
                continue;
            }
            const std::size_t start = frame_starts[next_frame];
            ++next_frame;
            // The last frame runs to the end of the output, so it takes in whatever the program
            // wrote on closing.
            const std::size_t end =
                next_frame < frame_starts.size() ? frame_starts[next_frame] : output.size();
            add_write_step(script, output.substr(start, end - start));
        }
    };
    for (const testing::WaitSeen& wait : show.waits_seen) {
        // What was presented before a wait must be written before it.
        present_up_to(wait.presented);
        add_wait_step(script, wait.reason);
    }
    present_up_to(show.presentations.size());
    return script;
}

}  // namespace cpushow::bench
