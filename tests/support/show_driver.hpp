#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "simulated/simulated_host.hpp"
#include "support/simulated_processor.hpp"

namespace cpushow::testing {

// One key prompt as the user saw it: the screen presented with the prompt on
// row 24, and when it first showed.
struct PromptSeen {
    TextScreen screen;
    std::int64_t tick;  // ticks since the start of the run
};

struct ShowSettings {
    std::uint32_t start_tick = 400000;  // about 6 a.m.
    TextScreen start_screen{};
    OsVersion os{6, 22};
    simulation::ProcessorModel processor =
        simulation::model_with_cpuid("80486 with CPUID", 0x0000'0480);
    // The user answers each prompt this many ticks after it shows; no value:
    // never (the script alone types).
    std::optional<std::int64_t> answer_after = 6;
    // Extra keys, (tick, key), typed whatever the screen shows.
    std::vector<std::pair<std::int64_t, KeyPress>> typed;
};

// One wait of the show, in order with its presentations: how many screens
// had been presented when it began.
struct WaitSeen {
    std::size_t presented;
    WaitFor reason;
};

struct ShowResult {
    int exit_code = -1;
    std::vector<PromptSeen> prompts;
    std::vector<SimulatedHost::Presentation> presentations;
    TextScreen final_screen;
    std::int64_t ticks = 0;
    int waits = 0;
    std::vector<WaitSeen> waits_seen;
};

// Runs the whole show on the simulated host.
ShowResult run_show(const ShowSettings& settings);

// True when row 24 shows the key prompt in light cyan on black.
bool shows_prompt(const TextScreen& screen);

// The first presentation at or after `from` that satisfies `test`.
const SimulatedHost::Presentation* first_presentation(
    const ShowResult& result, const std::function<bool(const TextScreen&)>& test,
    std::size_t from = 0);

inline constexpr KeyPress space_key{' ', 0x39};

}  // namespace cpushow::testing
