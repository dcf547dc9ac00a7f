// Whole runs of the real program in a pseudo-terminal, measured: CPU time
// against wall time, bytes written, how fast a key is answered, how close
// each step of the title scene's curtain wipe comes to its timer tick, and
// how often the program wakes and reads against the least the show needs.
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "console/host.hpp"
#include "floor_file.hpp"
#include "local_ticks.hpp"
#include "recorded_run.hpp"
#include "simulated_show.hpp"
#include "statistics.hpp"
#include "system/local_clock.hpp"
#include "terminal/common/terminal_modes.hpp"

namespace {

using namespace cpushow;
using namespace cpushow::bench;
using std::chrono::duration;
using std::chrono::milliseconds;

constexpr milliseconds answer_delay{300};
constexpr double cpu_goal_percent = 0.05;
constexpr double floor_goal_ratio = 1.25;
constexpr double answer_goal_ms = 2.0;
constexpr double wipe_goal_ms = 2.0;

double in_ms(std::chrono::nanoseconds time) { return duration<double, std::milli>(time).count(); }

// The least a show with a key after each prompt needs to wake: the title
// scene's one-second pause and each of its 50 curtain steps once; after the
// title prompt's key, each key and the end of each later scene's pause once.
// Each key is read once, and nothing else is.
constexpr long title_scene_wake_ups = 1 + 50;
constexpr long later_keys = 3;  // the pattern's, the report's and the contact's prompts
constexpr long later_scenes_wake_ups = 2 * later_keys;  // the title prompt's key and 3 pause ends

struct Settings {
    int prompt_runs = 3;  // keys at the prompts: every figure
    int pause_runs = 3;   // keys in the pauses: more answers to time
    milliseconds delay = answer_delay;
    std::string binary = testing::program_binary();
    std::string floor = TERMINAL_FLOOR_BINARY;
};

void print_usage() {
    std::fputs(
        "usage: terminal_run_bench [--runs N] [--pause-runs N] [--delay-ms N] [--binary PATH]\n"
        "                          [--floor PATH]\n"
        "  --runs N        whole runs with a key after each prompt (default 3)\n"
        "  --pause-runs N  whole runs with a key into each later pause (default 3)\n"
        "  --delay-ms N    how long after a prompt or into a pause (default 300)\n"
        "  --binary PATH   the program to measure (default: the one built here)\n"
        "  --floor PATH    the floor to measure it beside (default: the one built here)\n",
        stderr);
}

bool parse(int argc, char** argv, Settings& settings) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view name = argv[i];
        if (i + 1 >= argc) {
            return false;
        }
        if (name == "--binary") {
            settings.binary = argv[++i];
            continue;
        }
        if (name == "--floor") {
            settings.floor = argv[++i];
            continue;
        }
        const int value = std::atoi(argv[++i]);
        if (name == "--runs" && value >= 1) {
            settings.prompt_runs = value;
        } else if (name == "--pause-runs" && value >= 0) {
            settings.pause_runs = value;
        } else if (name == "--delay-ms" && value >= 1) {
            settings.delay = milliseconds(value);
        } else {
            return false;
        }
    }
    return true;
}

const char* verdict(bool met) { return met ? "met" : "MISSED"; }

// The wipe's frames in a real run: those between the title banner's (the
// first) and the title prompt's, one for each visible step of the simulated
// wipe. Each is due at the start of its step's tick, counted from the tick in
// which the banner was presented.
struct WipeTiming {
    std::vector<double> lateness_ms;  // each step's first byte after its tick's start
    int outside_tick = 0;             // steps presented outside their due tick
};

WipeTiming wipe_timing(const RecordedRun& run, const std::vector<WipeStep>& steps) {
    const std::vector<std::size_t> frames = frame_starts(run.output);
    std::size_t prompt_frame = 0;
    while (prompt_frame + 1 < frames.size() &&
           frames[prompt_frame + 1] < run.prompt_seen_at.at(0)) {
        ++prompt_frame;
    }
    if (prompt_frame != steps.size() + 1) {
        throw std::runtime_error("the title scene wrote " + std::to_string(prompt_frame - 1) +
                                 " wipe frames; the simulated wipe has " +
                                 std::to_string(steps.size()) + " visible steps");
    }
    const std::int64_t banner_tick = tick_position(chunk_holding(run, frames[0]).realtime).tick;
    WipeTiming timing;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const OutputChunk& chunk = chunk_holding(run, frames[i + 1]);
        const auto due =
            static_cast<std::uint32_t>((banner_tick + steps[i].due_tick) % ticks_per_day);
        if (tick_position(chunk.realtime).tick != due) {
            ++timing.outside_tick;
        }
        timing.lateness_ms.push_back(in_ms(since_local_midnight(chunk.realtime) - tick_start(due)));
    }
    return timing;
}

// Milliseconds from each key to the first byte after it, the keys answered
// at a prompt and those that ended a pause apart.
struct AnswerTimes {
    std::vector<double> at_prompts;
    std::vector<double> in_pauses;
};

void add_answer_times(const RecordedRun& run, AnswerTimes& times) {
    for (std::size_t i = 0; i < run.keys.size(); ++i) {
        const OutputChunk* answer = first_answer(run, run.keys[i]);
        if (answer == nullptr) {
            throw std::runtime_error("a key got no answer");
        }
        auto& kind = i < run.prompt_seen_at.size() ? times.at_prompts : times.in_pauses;
        kind.push_back(in_ms(answer->steady - run.keys[i].steady));
    }
}

std::size_t bytes_in_frames(std::string_view output) {
    std::size_t bytes = 0;
    const std::string_view end = terminal_modes::synchronised_end;
    for (const std::size_t start : frame_starts(output)) {
        const std::size_t stop = output.find(end, start);
        bytes += (stop == std::string_view::npos ? output.size() : stop + end.size()) - start;
    }
    return bytes;
}

// Times in milliseconds; the goal holds when every one is within `goal` of 0.
void print_summary(const char* what, const std::vector<double>& times, double goal) {
    const Summary summary = summarise(times, goal);
    std::printf("  %-14s %5zu %9.3f %9.3f %9.3f %8zu   %s\n", what, summary.count, summary.minimum,
                summary.median, summary.maximum, summary.beyond, verdict(summary.beyond == 0));
}

double cpu_percent(const RecordedRun& run) { return 100 * in_ms(run.cpu) / in_ms(run.wall); }

// Each show run beside the floor run that followed it: the floor writes the
// same bytes at the same ticks and sleeps the same waits, and does nothing
// else, so what the show uses beyond it is the show's own work.
void print_cpu(const std::vector<RecordedRun>& runs, const std::vector<RecordedRun>& floors,
               milliseconds delay) {
    std::printf(
        "1. CPU time / wall time, a key %lld ms after each prompt, the show beside its floor\n"
        "   (the same bytes written at the same ticks, nothing else; runs taken in turns;\n"
        "   goals: the show <= 0.05 %%, and <= 1.25 x its floor)\n",
        static_cast<long long>(delay.count()));
    std::puts(
        "  run    wall s   show cpu ms  cpu/wall  wake-ups   floor cpu ms  cpu/wall  wake-ups"
        "   show/floor   exit");
    std::chrono::nanoseconds walls[2]{};
    std::chrono::nanoseconds cpus[2]{};
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const RecordedRun& show = runs[i];
        const RecordedRun& floor = floors[i];
        walls[0] += show.wall;
        cpus[0] += show.cpu;
        walls[1] += floor.wall;
        cpus[1] += floor.cpu;
        std::printf("  %3zu %9.3f %13.3f %8.4f %% %9ld %14.3f %8.4f %% %9ld %10.2f x   %s\n", i + 1,
                    in_ms(show.wall) / 1000, in_ms(show.cpu), cpu_percent(show), show.wake_ups,
                    in_ms(floor.cpu), cpu_percent(floor), floor.wake_ups,
                    cpu_percent(show) / cpu_percent(floor), testing::describe(show.status).c_str());
    }
    const double show_percent = 100 * in_ms(cpus[0]) / in_ms(walls[0]);
    const double floor_percent = 100 * in_ms(cpus[1]) / in_ms(walls[1]);
    const double ratio = show_percent / floor_percent;
    std::printf("  all %9.3f %13.3f %8.4f %%           %14.3f %8.4f %%           %10.2f x\n",
                in_ms(walls[0]) / 1000, in_ms(cpus[0]), show_percent, in_ms(cpus[1]), floor_percent,
                ratio);
    std::printf("  goals: the show %s, beside its floor %s\n\n",
                verdict(show_percent <= cpu_goal_percent), verdict(ratio <= floor_goal_ratio));
}

void print_bytes(const RecordedRun& real, const ShowBytes& simulated) {
    std::puts("2. Bytes written for a whole run (80x25, 24-bit colour, UTF-8)");
    const std::size_t frame_bytes = bytes_in_frames(real.output);
    std::printf(
        "  real run: %zu bytes in all: %zu in %zu frames, %zu taking and giving back "
        "the terminal\n",
        real.output.size(), frame_bytes, frame_starts(real.output).size(),
        real.output.size() - frame_bytes);
    std::printf("  simulated run, same renderer: %zu presentations, %zu of them frames\n",
                simulated.presentations, simulated.frames);
    std::printf("    %-46s %7zu bytes\n", "differences (what the real run writes)",
                simulated.diff_bytes);
    std::printf(
        "    %-46s %7zu bytes  (%zu a frame): %.2f x the differences\n",
        "(a) a full redraw at each frame", simulated.naive_bytes,
        simulated.naive_bytes / std::max<std::size_t>(simulated.frames, 1),
        static_cast<double>(simulated.naive_bytes) / static_cast<double>(simulated.diff_bytes));
    std::printf(
        "    %-46s %7zu bytes  (%zu cells): the differences are %.2f x this\n\n",
        "(b) changed cells' glyph bytes, a lower bound", simulated.glyph_bytes,
        simulated.changed_cells,
        static_cast<double>(simulated.diff_bytes) / static_cast<double>(simulated.glyph_bytes));
}

void print_answers(const AnswerTimes& times) {
    std::puts("3. Key press -> first byte of the answer (goal <= 2 ms)");
    std::puts("  keys           count    min ms medianms    max ms  > 2 ms   goal");
    std::vector<double> every = times.at_prompts;
    every.insert(every.end(), times.in_pauses.begin(), times.in_pauses.end());
    print_summary("at a prompt", times.at_prompts, answer_goal_ms);
    if (!times.in_pauses.empty()) {
        print_summary("ending a pause", times.in_pauses, answer_goal_ms);
    }
    print_summary("all", every, answer_goal_ms);
    std::puts("");
}

void print_wipe(const std::vector<RecordedRun>& runs, const std::vector<WipeStep>& steps) {
    std::printf(
        "4. Curtain wipe: each visible step's first byte after its tick's start "
        "(%zu of 50 steps change the screen; goal <= 2 ms)\n",
        steps.size());
    std::puts("  run            steps    min ms medianms    max ms  > 2 ms   goal");
    std::vector<double> lateness;
    int outside = 0;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const WipeTiming timing = wipe_timing(runs[i], steps);
        outside += timing.outside_tick;
        lateness.insert(lateness.end(), timing.lateness_ms.begin(), timing.lateness_ms.end());
        print_summary(std::to_string(i + 1).c_str(), timing.lateness_ms, wipe_goal_ms);
    }
    print_summary("all", lateness, wipe_goal_ms);
    std::printf("  steps presented outside their due tick: %d\n", outside);
}

// Counts from `from` to `to`.
ProcessCounts between(const ProcessCounts& from, const ProcessCounts& to) {
    return {to.wake_ups - from.wake_ups, to.reads - from.reads, to.writes - from.writes, to.at};
}

void print_wake_ups(const std::vector<RecordedRun>& runs) {
    std::puts(
        "\n5. Wake-ups (voluntary context switches) and read calls, from /proc while it runs\n"
        "  (a) at the four prompts, from each shown to its key (goal: 0 a second, no read)\n"
        "  (b) from the first output to the title prompt (goal: at most 1 pause end + 50 "
        "curtain steps = 51,\n      no read)\n"
        "  (c) from the title prompt's key to the contact prompt's (goal: at most 3 keys + 3 "
        "pause ends = 6,\n      and 3 reads, one a key)");
    std::puts("  run   (a) wake-ups  a second  reads   (b) wake-ups  reads   (c) wake-ups  reads");
    bool prompts_met = true;
    bool title_met = true;
    bool later_met = true;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const RecordedRun& r = runs[i];
        ProcessCounts at_prompts{};
        double prompt_seconds = 0;
        for (std::size_t k = 0; k < r.counts_at_prompts.size(); ++k) {
            const ProcessCounts waited = between(r.counts_at_prompts[k], r.keys[k].counts);
            at_prompts.wake_ups += waited.wake_ups;
            at_prompts.reads += waited.reads;
            prompt_seconds += in_ms(r.keys[k].counts.at - r.counts_at_prompts[k].at) / 1000;
        }
        const ProcessCounts title = between(r.counts_at_first_output, r.counts_at_prompts.front());
        const ProcessCounts later = between(r.keys.front().counts, r.keys.back().counts);
        std::printf("  %3zu %14ld %9.2f %6ld %14ld %6ld %14ld %6ld\n", i + 1, at_prompts.wake_ups,
                    static_cast<double>(at_prompts.wake_ups) / prompt_seconds, at_prompts.reads,
                    title.wake_ups, title.reads, later.wake_ups, later.reads);
        prompts_met = prompts_met && at_prompts.wake_ups == 0 && at_prompts.reads == 0;
        title_met = title_met && title.wake_ups <= title_scene_wake_ups && title.reads == 0;
        later_met =
            later_met && later.wake_ups <= later_scenes_wake_ups && later.reads == later_keys;
    }
    std::printf("  goals: (a) %s, (b) %s, (c) %s\n", verdict(prompts_met), verdict(title_met),
                verdict(later_met));
}

// The times are stamped by this process as it reads the terminal; woken onto
// a processor that is busy with another program, it may wait out that
// program's time slice first (seen: 6.6 ms behind another test's process), and
// that wait would count against the program measured. So the reader runs
// ahead of ordinary programs when the system allows it. The program itself
// keeps the ordinary policy: SCHED_RESET_ON_FORK gives every child that.
const char* raise_reader_priority() {
    sched_param param{};
    param.sched_priority = 10;
    if (sched_setscheduler(0, SCHED_FIFO | SCHED_RESET_ON_FORK, &param) == 0) {
        return "the reader runs SCHED_FIFO, the program SCHED_OTHER";
    }
    return "the reader runs SCHED_OTHER (SCHED_FIFO not permitted): its own waits may add to "
           "the times";
}

int run(const Settings& settings) {
    // The program runs without TZ and reckons local time from /etc/localtime;
    // so must the tick boundaries here.
    unsetenv("TZ");
    tzset();
    const char* priority = raise_reader_priority();
    double load[1] = {0};
    getloadavg(load, 1);
    std::printf(
        "%s in an 80x25 pseudo-terminal, TERM=xterm-256color COLORTERM=truecolor "
        "LANG=C.UTF-8\n%ld processors online, load average %.2f at the start; %s\n\n",
        settings.binary.c_str(), sysconf(_SC_NPROCESSORS_ONLN), load[0], priority);

    std::vector<RecordedRun> prompt_runs;
    std::vector<RecordedRun> floor_runs;
    std::optional<ScriptFile> script;
    for (int i = 0; i < settings.prompt_runs; ++i) {
        prompt_runs.push_back(record_run(KeyMoment::AtPrompts, settings.delay, settings.binary));
        if (!script) {
            const RecordedRun& recorded = prompt_runs.front();
            script.emplace(terminal_floor_script(recorded.output, frame_starts(recorded.output)));
        }
        floor_runs.push_back(
            record_run(KeyMoment::AtPrompts, settings.delay, settings.floor, {script->path()}));
    }
    std::vector<RecordedRun> every_run = prompt_runs;
    for (int i = 0; i < settings.pause_runs; ++i) {
        every_run.push_back(record_run(KeyMoment::InPauses, settings.delay, settings.binary));
    }
    const SimulatedShow simulated = measure_simulated_show();

    print_cpu(prompt_runs, floor_runs, settings.delay);
    print_bytes(prompt_runs.front(), simulated.bytes);
    AnswerTimes times;
    for (const RecordedRun& r : every_run) {
        add_answer_times(r, times);
    }
    print_answers(times);
    print_wipe(every_run, simulated.visible_wipe_steps);
    print_wake_ups(prompt_runs);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Settings settings;
    if (!parse(argc, argv, settings)) {
        print_usage();
        return 2;
    }
    try {
        return run(settings);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "terminal_run_bench: %s\n", error.what());
        return 1;
    }
}
