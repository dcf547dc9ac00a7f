#pragma once

#include <csignal>
#include <cstdint>

namespace cpushow {

// The signals the terminal host answers, turned into something a wait can
// poll: each handler only records its signal and writes a byte to a pipe.
// The handlers are process-wide by nature, so only one SignalPipe may exist
// at a time; it puts the previous handlers back when it goes.
class SignalPipe {
public:
    SignalPipe();
    ~SignalPipe();
    SignalPipe(const SignalPipe&) = delete;
    SignalPipe& operator=(const SignalPipe&) = delete;

    // The read end, readable while a signal waits to be taken.
    int fd() const { return read_fd_; }

    // The signals that arrived since the last call, as a mask of 1 << signo.
    std::uint64_t take();

    // The first ending signal that arrived, or 0.
    static int ending_signal();

    // Stops the process as SIGTSTP's default action would, and returns once
    // it is continued.
    void stop_process();

    static constexpr std::uint64_t bit(int signo) { return std::uint64_t{1} << signo; }

private:
    int read_fd_ = -1;
    int write_fd_ = -1;
    struct sigaction previous_[7]{};
};

}  // namespace cpushow
