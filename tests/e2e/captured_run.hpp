#pragma once

#include <string>
#include <vector>

#include "e2e/pty_session.hpp"

namespace cpushow::testing {

struct CapturedRun {
    ExitStatus status{};
    std::string out;  // what it wrote to stdout, when that was a pipe
    std::string err;
};

// Where the program's standard input and output go, outside a session.
struct CapturedStreams {
    static constexpr int closed = -2;  // the stream is not open at all

    int in_fd = -1;   // -1: /dev/null
    int out_fd = -1;  // -1: a pipe, captured into CapturedRun::out
};

// Runs the program (`binary`) to its end with these arguments and streams,
// stderr always captured, in the given environment. Throws std::runtime_error
// when it cannot be started or does not end within failure_timeout.
CapturedRun run_captured(const std::vector<std::string>& arguments,
                         const CapturedStreams& streams = {},
                         const TerminalEnvironment& environment = {},
                         const std::string& binary = program_binary());

}  // namespace cpushow::testing
