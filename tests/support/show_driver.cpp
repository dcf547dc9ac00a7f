/*
 * Runs the whole program against a simulated host and processor and records what a user would have
 * seen. The host calls on_wait at each wait; there the driver notes the wait, looks for the key
 * prompt on the last presented screen and schedules the answering key. The remaining results are
 * copied from the host and console after run_program returns.
 */
#include "support/show_driver.hpp"

#include "console/console.hpp"
#include "run/run_program.hpp"
#include "toolkit/key_prompt.hpp"

namespace cpushow::testing {

bool shows_prompt(const TextScreen& screen) {
    for (std::size_t i = 0; i < key_prompt_text.size(); ++i) {
        const Cell& cell = screen.at(key_prompt_row, 26 + static_cast<int>(i));
        if (cell.code != static_cast<std::uint8_t>(key_prompt_text[i]) || cell.attribute != 0x0B) {
            return false;
        }
    }
    return true;
}

ShowResult run_show(const ShowSettings& settings) {
    SimulatedHost host(settings.start_tick);
    host.set_os_version(settings.os);
    host.set_idle_limit(2000);
    for (const auto& [tick, key] : settings.typed) {
        host.type_at_tick(tick, key);
    }
    ShowResult result;
    bool prompt_showing = false;
    // The callback holds references to `result` and `prompt_showing`, so both must live for as
    // long as the host may wait.
    host.on_wait = [&](SimulatedHost& waiting) {
        result.waits_seen.push_back(
            {waiting.presentations().size(), waiting.wait_reasons().back()});
        const TextScreen* shown = waiting.last_presented();
        const bool showing = shown != nullptr && shows_prompt(*shown);
        // A prompt is recorded and answered only at the wait where it first shows. One seen at
        // tick 100 with answer_after 6 gets its space at tick 106; the waits between add nothing.
        // It counts as new again after a wait without it.
        if (showing && !prompt_showing) {
            result.prompts.push_back({*shown, waiting.elapsed_ticks()});
            if (settings.answer_after) {
                waiting.type_at_tick(waiting.elapsed_ticks() + *settings.answer_after, space_key);
            }
        }
        prompt_showing = showing;
    };
    simulation::SimulatedProcessor processor(settings.processor, simulation::interrupt_flag);
    Console console(host, settings.start_screen);
    result.exit_code = run_program(console, processor);
    result.presentations = host.presentations();
    result.final_screen = console.screen();
    result.ticks = host.elapsed_ticks();
    result.waits = host.waits();
    return result;
}

const SimulatedHost::Presentation* first_presentation(
    const ShowResult& result, const std::function<bool(const TextScreen&)>& test,
    std::size_t from) {
    // The pointer returned points into `result` and is valid only while that is alive and its
    // presentations are unchanged.
    for (std::size_t i = from; i < result.presentations.size(); ++i) {
        if (test(result.presentations[i].screen)) {
            return &result.presentations[i];
        }
    }
    return nullptr;
}

}  // namespace cpushow::testing
