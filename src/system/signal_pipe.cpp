#include "system/signal_pipe.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace cpushow {

namespace {

// The signals that do not end the show but change what it does.
constexpr int answered[] = {SIGWINCH, SIGTSTP, SIGCONT};

// Shared with the signal handler, which can reach nothing else. Whatever the
// machine, these are lock-free and so safe to touch in a handler.
std::atomic<int> wake_fd{-1};
std::atomic<std::uint32_t> arrived{0};
std::atomic<int> first_ending{0};
static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<std::uint32_t>::is_always_lock_free);
static_assert(SIGWINCH < 32 && SIGTSTP < 32 && SIGCONT < 32, "a bit each in 32");

bool is_answered(int signo) { return signo == SIGWINCH || signo == SIGTSTP || signo == SIGCONT; }

extern "C" void record_signal(int signo) {
    const int saved_errno = errno;
    if (is_answered(signo)) {
        arrived.fetch_or(SignalPipe::bit(signo));
    } else {
        int none = 0;
        first_ending.compare_exchange_strong(none, signo);
    }
    const int fd = wake_fd.load();
    if (fd >= 0) {
        const char byte = 0;
        [[maybe_unused]] const ssize_t ignored = ::write(fd, &byte, 1);
    }
    errno = saved_errno;
}

}  // namespace

std::vector<int> ending_signals() {
    std::vector<int> signals = {SIGINT,    SIGQUIT, SIGTERM, SIGHUP,  SIGUSR1,
                                SIGUSR2,   SIGALRM, SIGPIPE, SIGXCPU, SIGXFSZ,
                                SIGVTALRM, SIGPROF, SIGTRAP, SIGSYS,  SIGPWR};
#ifdef SIGSTKFLT
    signals.push_back(SIGSTKFLT);
#endif
    for (int signo = SIGRTMIN; signo <= SIGRTMAX; ++signo) {
        signals.push_back(signo);
    }
    return signals;
}

SignalPipe::SignalPipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        throw std::runtime_error("cannot make a pipe for signals");
    }
    read_end_.reset(fds[0]);
    write_end_.reset(fds[1]);
    arrived.store(0);
    first_ending.store(0);
    wake_fd.store(write_end_.get());

    struct sigaction action {};
    action.sa_handler = record_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a blocked write must come back with EINTR
    std::vector<int> signals = ending_signals();
    signals.insert(signals.end(), std::begin(answered), std::end(answered));
    previous_.reserve(signals.size());
    for (const int signo : signals) {
        Previous previous{signo, {}};
        if (sigaction(signo, &action, &previous.action) == 0) {
            previous_.push_back(previous);
        }
    }
}

SignalPipe::~SignalPipe() {
    for (const Previous& previous : previous_) {
        sigaction(previous.signo, &previous.action, nullptr);
    }
    wake_fd.store(-1);
}

std::uint32_t SignalPipe::take() {
    char sink[64];
    while (::read(read_end_.get(), sink, sizeof sink) > 0) {
    }
    return arrived.exchange(0);
}

void SignalPipe::stop_process(int signo) {
    struct sigaction ours {};
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    sigaction(signo, &plain, &ours);
    ::raise(signo);  // stops here until SIGCONT
    sigaction(signo, &ours, nullptr);
}

int SignalPipe::ending_signal() { return first_ending.load(); }

bool SignalPipe::pending() { return arrived.load() != 0; }

void block_ending_signals() {
    sigset_t ending;
    sigemptyset(&ending);
    for (const int signo : ending_signals()) {
        sigaddset(&ending, signo);
    }
    sigprocmask(SIG_BLOCK, &ending, nullptr);
}

void end_by_signal(int signo) {
    std::fflush(nullptr);
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    sigaction(signo, &plain, nullptr);
    sigset_t just_this;
    sigemptyset(&just_this);
    sigaddset(&just_this, signo);
    sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
    ::raise(signo);
    // Only a signal whose default action is not to end the process comes back.
    std::_Exit(128 + signo);
}

}  // namespace cpushow
