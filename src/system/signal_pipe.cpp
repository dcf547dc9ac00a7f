#include "system/signal_pipe.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

namespace cpushow {

namespace {

// The signals that do not end the show but change what it does.
constexpr int answered[] = {SIGWINCH, SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT};
constexpr int stops[] = {SIGTSTP, SIGTTIN, SIGTTOU};

// What a signal does by default, where that is not to end the process.
enum class DefaultAction { End, Stop, Continue, Ignore };
constexpr DefaultAction default_action(int signo) {
    switch (signo) {
    case SIGSTOP:
    case SIGTSTP:
    case SIGTTIN:
    case SIGTTOU:
        return DefaultAction::Stop;
    case SIGCONT:
        return DefaultAction::Continue;
    case SIGCHLD:
    case SIGURG:
    case SIGWINCH:
        return DefaultAction::Ignore;
    default:
        return DefaultAction::End;  // terminate, or dump core and terminate
    }
}

// The crash signals, which the terminal guard answers itself, and SIGKILL,
// which nothing can answer.
constexpr bool answered_elsewhere(int signo) {
    return signo == SIGKILL || signo == SIGSEGV || signo == SIGBUS || signo == SIGFPE ||
           signo == SIGILL || signo == SIGABRT;
}

// The numbers that name a signal: 1-31, then the real-time ones (the C
// library keeps the few between for itself).
bool is_signal_number(int signo) { return signo >= 1 && (signo < 32 || signo >= SIGRTMIN); }

// Shared with the signal handler, which can reach nothing else. Whatever the
// machine, these are lock-free and so safe to touch in a handler.
std::atomic<int> wake_fd{-1};
std::atomic<std::uint32_t> arrived{0};
std::atomic<int> first_ending{0};
static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<std::uint32_t>::is_always_lock_free);
static_assert(SIGWINCH < 32 && SIGTSTP < 32 && SIGTTIN < 32 && SIGTTOU < 32 && SIGCONT < 32,
              "a bit each in 32");

bool ignored(int signo) {
    struct sigaction current {};
    return sigaction(signo, nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) == 0 &&
           current.sa_handler == SIG_IGN;
}

bool is_answered(int signo) {
    return std::find(std::begin(answered), std::end(answered), signo) != std::end(answered);
}

// SIGTTIN and SIGTTOU from the kernel: this process touched the terminal
// from the background. That is no request to give the terminal back (it is
// not ours while in the background); the process stops as by default, here,
// and goes on where it was once continued.
bool stopped_as_by_default(int signo, const siginfo_t* info) {
    if ((signo != SIGTTIN && signo != SIGTTOU) || info == nullptr || info->si_code != SI_KERNEL) {
        return false;
    }
    struct sigaction plain {};
    struct sigaction ours {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    sigaction(signo, &plain, &ours);
    ::raise(signo);  // the handler runs with SA_NODEFER, so this stops at once
    sigaction(signo, &ours, nullptr);
    return true;
}

extern "C" void record_signal(int signo, siginfo_t* info, void* /*context*/) {
    const int saved_errno = errno;
    if (stopped_as_by_default(signo, info)) {
        errno = saved_errno;
        return;
    }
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
    std::vector<int> signals;
    for (int signo = 1; signo <= SIGRTMAX; ++signo) {
        if (is_signal_number(signo) && default_action(signo) == DefaultAction::End &&
            !answered_elsewhere(signo)) {
            signals.push_back(signo);
        }
    }
    return signals;
}

int SignalPipe::stop_among(std::uint32_t arrived) {
    for (const int signo : stops) {
        if ((arrived & bit(signo)) != 0) {
            return signo;
        }
    }
    return 0;
}

std::string signal_name(int signo) {
    if (signo >= SIGRTMIN && signo <= SIGRTMAX) {
        return signo == SIGRTMIN ? "SIGRTMIN" : "SIGRTMIN+" + std::to_string(signo - SIGRTMIN);
    }
    const char* abbreviation = ::sigabbrev_np(signo);
    return abbreviation != nullptr ? std::string("SIG") + abbreviation
                                   : "signal " + std::to_string(signo);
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
    action.sa_sigaction = record_signal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a blocked write must come back with EINTR. SA_NODEFER:
    // a stop in the handler must not wait for it to return.
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    std::vector<int> signals;
    // An ending signal ignored on entry stays ignored, as the user (nohup, a
    // shell's trap, a background job's SIGINT) asked of every program.
    for (const int signo : ending_signals()) {
        if (!ignored(signo)) {
            signals.push_back(signo);
        }
    }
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
    // The calling thread's mask: the window's program has threads of its own.
    pthread_sigmask(SIG_BLOCK, &ending, nullptr);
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
    pthread_sigmask(SIG_UNBLOCK, &just_this, nullptr);
    ::raise(signo);
    // Only a signal whose default action is not to end the process comes back.
    std::_Exit(128 + signo);
}

}  // namespace cpushow
