#include "system/signal_pipe.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <stdexcept>

namespace cpushow {

namespace {

constexpr int handled[] = {SIGWINCH, SIGTSTP, SIGCONT, SIGTERM, SIGHUP, SIGINT, SIGQUIT};

// Shared with the signal handler, which can reach nothing else.
std::atomic<int> wake_fd{-1};
std::atomic<std::uint64_t> arrived{0};
std::atomic<int> first_ending{0};

bool is_ending(int signo) {
    return signo == SIGTERM || signo == SIGHUP || signo == SIGINT || signo == SIGQUIT;
}

extern "C" void record_signal(int signo) {
    const int saved_errno = errno;
    arrived.fetch_or(SignalPipe::bit(signo));
    if (is_ending(signo)) {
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

SignalPipe::SignalPipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        throw std::runtime_error("cannot make a pipe for signals");
    }
    read_fd_ = fds[0];
    write_fd_ = fds[1];
    arrived.store(0);
    first_ending.store(0);
    wake_fd.store(write_fd_);

    struct sigaction action {};
    action.sa_handler = record_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a blocked write must come back with EINTR
    static_assert(std::size(handled) <= std::size(decltype(previous_){}));
    for (std::size_t i = 0; i < std::size(handled); ++i) {
        sigaction(handled[i], &action, &previous_[i]);
    }
}

SignalPipe::~SignalPipe() {
    for (std::size_t i = 0; i < std::size(handled); ++i) {
        sigaction(handled[i], &previous_[i], nullptr);
    }
    wake_fd.store(-1);
    ::close(read_fd_);
    ::close(write_fd_);
}

std::uint64_t SignalPipe::take() {
    char sink[64];
    while (::read(read_fd_, sink, sizeof sink) > 0) {
    }
    return arrived.exchange(0);
}

void SignalPipe::stop_process() {
    struct sigaction ours {};
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    sigaction(SIGTSTP, &plain, &ours);
    ::raise(SIGTSTP);  // stops here until SIGCONT
    sigaction(SIGTSTP, &ours, nullptr);
}

int SignalPipe::ending_signal() { return first_ending.load(); }

}  // namespace cpushow
