#pragma once

#include <sys/resource.h>
#include <time.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/pty_session.hpp"

namespace cpushow::bench {

using SteadyClock = std::chrono::steady_clock;

// When the stand-in user presses a key.
enum class KeyMoment {
    // A set time after each of the four key prompts shows.
    AtPrompts,
    // The title prompt as above; then a set time after the output has gone
    // quiet, which falls in the pause of each later scene: each key ends a
    // pause, and the prompt after it finds the key waiting. (The title
    // scene's pause is left alone: the first steps of its wipe change
    // nothing that shows, so a key there has no answer to see at once.)
    InPauses,
};

// One read from the terminal's master side, stamped as soon as it returned.
struct OutputChunk {
    std::size_t offset = 0;  // into RecordedRun::output
    std::size_t size = 0;
    SteadyClock::time_point steady{};
    timespec realtime{};
};

// What the kernel counts for the program so far, read from /proc while it
// runs; reading it does not wake the program.
struct ProcessCounts {
    long wake_ups = 0;             // voluntary context switches: each sleep it woke from
    long reads = 0;                // read system calls, failed ones included
    long writes = 0;               // write system calls
    SteadyClock::time_point at{};  // when they were read
};
// Throws std::runtime_error when the process cannot be read.
ProcessCounts process_counts(pid_t pid);

struct KeySent {
    std::size_t output_before = 0;  // bytes read before the key was written
    SteadyClock::time_point steady{};
    ProcessCounts counts{};  // just before the key was written
};

// A whole run of the real program in an 80x25 pseudo-terminal.
struct RecordedRun {
    std::string output;  // every byte the program wrote
    std::vector<OutputChunk> chunks;
    std::vector<KeySent> keys;
    // Bytes read when each key prompt that was waited for was first seen,
    // and the program's counts then.
    std::vector<std::size_t> prompt_seen_at;
    std::vector<ProcessCounts> counts_at_prompts;
    // When its first output came: past loading and starting, before the
    // title scene's first wait has ended.
    ProcessCounts counts_at_first_output{};
    testing::ExitStatus status{};
    std::chrono::nanoseconds wall{};  // from the start of the program to its end
    // Its CPU time, user and system, from wait4. (The kernel splits an exact
    // total between the two by sampling at its ticks, so only the sum is exact.)
    std::chrono::nanoseconds cpu{};
    long wake_ups = 0;  // its voluntary context switches: each sleep it woke from
};

// Runs `binary` (the program built here by default) with `arguments` to its
// end, pressing the space bar `delay` after each moment. Throws
// std::runtime_error when the show does not go as expected.
RecordedRun record_run(KeyMoment moment, std::chrono::milliseconds delay,
                       const std::string& binary = testing::program_binary(),
                       const std::vector<std::string>& arguments = {});

// Where each presentation begins in the output: the start of each
// synchronised update.
std::vector<std::size_t> frame_starts(std::string_view output);

// The read that brought the byte at `offset`.
const OutputChunk& chunk_holding(const RecordedRun& run, std::size_t offset);

// The first read after a key was sent; nullptr if nothing came after it.
const OutputChunk* first_answer(const RecordedRun& run, const KeySent& key);

}  // namespace cpushow::bench
