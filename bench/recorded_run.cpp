/*
 * Plays a show in a pseudo-terminal, presses its keys and keeps the output with the time of each
 * read and the process counts around it. The output callback fills the chunks while the waiting
 * helpers pump the session, so offsets into the output tie reads, prompts and keys together. The
 * functions at the end search a finished run by those offsets and rely on the chunks being in
 * order of arrival.
 */
#include "recorded_run.hpp"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "e2e/show_screens.hpp"
#include "terminal/common/terminal_modes.hpp"

namespace cpushow::bench {

namespace {

using std::chrono::milliseconds;

constexpr int prompts = 4;
// A guard against a show that has stopped answering, not a figure.
constexpr milliseconds run_limit{60'000};

std::chrono::nanoseconds duration_of(const timeval& time) {
    return std::chrono::seconds(time.tv_sec) + std::chrono::microseconds(time.tv_usec);
}

// Reads output for `length`, whatever comes.
void keep_reading(testing::PtySession& session, milliseconds length) {
    const auto until = SteadyClock::now() + length;
    for (auto now = SteadyClock::now(); now < until; now = SteadyClock::now()) {
        // Rounded up, since the last fraction of a millisecond would otherwise become a wait of 0
        // ms, repeated until the time is up.
        session.pump(std::chrono::ceil<milliseconds>(until - now));
    }
}

// Reads output until none has come for `quiet`, or the program has ended.
void read_until_quiet(testing::PtySession& session, milliseconds quiet) {
    const auto limit = SteadyClock::now() + run_limit;
    auto until = SteadyClock::now() + quiet;
    std::size_t seen = session.output().size();
    while (!session.exit_status()) {
        const auto now = SteadyClock::now();
        if (now >= until) {
            return;
        }
        if (now >= limit) {
            throw std::runtime_error("the show never went quiet");
        }
        session.pump(std::chrono::ceil<milliseconds>(until - now));
        // Only new bytes restart the quiet period: with a quiet of 200 ms and output at 150 ms,
        // the return comes no sooner than 350 ms.
        if (session.output().size() != seen) {
            seen = session.output().size();
            until = SteadyClock::now() + quiet;
        }
    }
}

// The number after `name` in a /proc file of lines "name value".
long field_of(const std::string& file, std::string_view name) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        // Matching at the start of the line keeps nonvoluntary_ctxt_switches from passing for the
        // voluntary count; atol then skips the blanks before the number.
        if (line.starts_with(name)) {
            return std::atol(line.c_str() + name.size());
        }
    }
    throw std::runtime_error("no " + std::string(name) + " in " + file);
}

void press_key(testing::PtySession& session, RecordedRun& run) {
    // The counts come first because reading /proc takes time, which would otherwise fall between
    // the key's time stamp and its sending.
    const ProcessCounts counts = process_counts(session.program_pid());
    run.keys.push_back({session.output().size(), SteadyClock::now(), counts});
    session.send(" ");
}

}  // namespace

ProcessCounts process_counts(pid_t pid) {
    const std::string proc = "/proc/" + std::to_string(pid);
    return {field_of(proc + "/status", "voluntary_ctxt_switches:"),
            field_of(proc + "/io", "syscr:"), field_of(proc + "/io", "syscw:"), SteadyClock::now()};
}

RecordedRun record_run(KeyMoment moment, milliseconds delay, const std::string& binary,
                       const std::vector<std::string>& arguments) {
    testing::SessionOptions options;
    options.before_start.clear();  // so that every byte read is the program's
    options.binary = binary;
    options.arguments = arguments;
    RecordedRun run;
    const auto started = SteadyClock::now();
    testing::PtySession session(options);
    session.on_output = [&run, &session](std::string_view bytes) {
        // True for the first read alone, as the bytes are appended at the end of this callback;
        // the chunk's offset also needs the size from before that.
        if (run.output.empty()) {
            run.counts_at_first_output = process_counts(session.program_pid());
        }
        OutputChunk chunk{run.output.size(), bytes.size(), SteadyClock::now(), {}};
        clock_gettime(CLOCK_REALTIME, &chunk.realtime);
        run.chunks.push_back(chunk);
        run.output += bytes;
    };

    // With InPauses only the first prompt is answered in this loop; the later keys come from the
    // loop below.
    const int prompts_to_answer = moment == KeyMoment::AtPrompts ? prompts : 1;
    for (int prompt = 0; prompt < prompts_to_answer; ++prompt) {
        if (!testing::wait_for_next_prompt(session, testing::Presentation{})) {
            throw std::runtime_error("key prompt " + std::to_string(prompt + 1) + " did not show");
        }
        // Noted before the delay, during which more output may arrive, so the key's own offset can
        // be larger.
        run.prompt_seen_at.push_back(session.output().size());
        run.counts_at_prompts.push_back(process_counts(session.program_pid()));
        keep_reading(session, delay);
        press_key(session, run);
    }
    if (moment == KeyMoment::InPauses) {
        const auto limit = SteadyClock::now() + run_limit;
        // Each pass waits for quiet and sends one key, until the program has ended; the limit
        // covers all the passes together.
        for (read_until_quiet(session, delay); !session.exit_status();
             read_until_quiet(session, delay)) {
            if (SteadyClock::now() >= limit) {
                throw std::runtime_error("the show did not end");
            }
            press_key(session, run);
        }
    }

    const auto status = session.wait_exit();
    run.wall = SteadyClock::now() - started;
    if (!status) {
        throw std::runtime_error("the show did not end after its last key");
    }
    run.status = *status;
    const auto usage = session.resource_usage();
    if (!usage) {
        throw std::runtime_error("no resource usage for the program");
    }
    run.cpu = duration_of(usage->ru_utime) + duration_of(usage->ru_stime);
    run.wake_ups = usage->ru_nvcsw;
    return run;
}

std::vector<std::size_t> frame_starts(std::string_view output) {
    std::vector<std::size_t> starts;
    const std::string_view marker = terminal_modes::synchronised_begin;
    for (std::size_t at = output.find(marker); at != std::string_view::npos;
         at = output.find(marker, at + marker.size())) {
        starts.push_back(at);
    }
    return starts;
}

const OutputChunk& chunk_holding(const RecordedRun& run, std::size_t offset) {
    // Finds the first read that starts past the offset and steps back one: with reads at 0, 100
    // and 250, offset 120 stops at 250 and gives the read at 100.
    const auto after = std::upper_bound(
        run.chunks.begin(), run.chunks.end(), offset,
        [](std::size_t wanted, const OutputChunk& chunk) { return wanted < chunk.offset; });
    // A recorded run's first read starts at 0, so this means that there are no reads.
    if (after == run.chunks.begin()) {
        throw std::out_of_range("no read holds this offset");
    }
    return *(after - 1);
}

const OutputChunk* first_answer(const RecordedRun& run, const KeySent& key) {
    const auto found = std::find_if(
        run.chunks.begin(), run.chunks.end(),
        [&key](const OutputChunk& chunk) { return chunk.offset >= key.output_before; });
    return found == run.chunks.end() ? nullptr : &*found;
}

}  // namespace cpushow::bench
