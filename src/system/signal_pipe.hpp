#pragma once

#include <csignal>
#include <cstdint>
#include <string>
#include <vector>

#include "system/unique_fd.hpp"

namespace cpushow {

// The signals the terminal host answers, turned into something a wait can
// poll: each handler only records its signal and writes a byte to a pipe.
// Besides the stop, continue and resize signals these are all the signals
// whose default action ends the process (the crash signals aside, which the
// terminal guard answers itself): each of them is recorded as the ending
// signal, so that the program can give the terminal back and then end by it.
// An ending signal ignored when the pipe is made (nohup's SIGHUP, a trapped
// SIGINT) is left ignored: the show goes on through it.
// The handlers are process-wide by nature, so only one SignalPipe may exist
// at a time; it puts the previous handlers back when it goes.
class SignalPipe {
public:
    SignalPipe();
    ~SignalPipe();
    SignalPipe(const SignalPipe&) = delete;
    SignalPipe& operator=(const SignalPipe&) = delete;

    // The read end, readable while a signal waits to be taken.
    int fd() const { return read_end_.get(); }

    // Which of SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT and SIGWINCH arrived since the last call, as
    // a mask of bit(signo). Empties the pipe, so call it whenever the pipe
    // is readable.
    std::uint32_t take();
    // Whether one of those has arrived that take() has not given yet: asked
    // without a system call, so a wait need not read an empty pipe to know.
    static bool pending();

    // The first ending signal that arrived, or 0.
    static int ending_signal();

    // Stops the process as the default action of `signo` (SIGTSTP, SIGTTOU)
    // would, and returns once it is continued.
    void stop_process(int signo = SIGTSTP);

    static constexpr std::uint32_t bit(int signo) { return std::uint32_t{1} << signo; }
    // The stop signal among those of take() (SIGTSTP, or SIGTTIN or SIGTTOU
    // sent from outside, which stop the same way), or 0.
    static int stop_among(std::uint32_t arrived);

private:
    struct Previous {
        int signo;
        struct sigaction action;
    };

    UniqueFd read_end_;
    UniqueFd write_end_;
    std::vector<Previous> previous_;
};

// The signals which the program answers by giving the terminal back first:
// every signal whose default action ends the process (terminates it or
// dumps core), the real-time ones included, but for SIGKILL and the crash
// signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) the terminal guard answers.
std::vector<int> ending_signals();

// "SIGTERM", "SIGRTMIN+3": a signal's name, real-time ones included, which
// have no abbreviation of their own.
std::string signal_name(int signo);

// Blocks every ending signal: from here on the program is on its way out,
// and a late SIGHUP or SIGTERM must not turn its exit status into a kill.
void block_ending_signals();

// Ends the process by `signo` as its default action does (the status a
// shell sees is that of the signal), with the signal's handler reset and
// the signal unblocked first.
[[noreturn]] void end_by_signal(int signo);

}  // namespace cpushow
