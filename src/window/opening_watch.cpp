/*
 * Runs a watchdog thread beside a blocking window opening. The constructor prepares the message,
 * the stop pipe and the deadline before the thread starts, as run reads them without a lock. The
 * thread then sleeps in poll on the signal pipe and the stop pipe until done wakes and joins it,
 * or until it ends the process itself.
 */
#include "window/opening_watch.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <stdexcept>

#include "system/fd_io.hpp"
#include "system/signal_pipe.hpp"

namespace cpushow {

OpeningWatch::OpeningWatch(int signal_fd, const std::string& display,
                           std::chrono::milliseconds patience)
    : message_("cpushow: cannot open a window: the display " +
               (display.empty() ? std::string() : display + " ") + "has not answered in " +
               std::to_string(std::chrono::ceil<std::chrono::seconds>(patience).count()) +
               " seconds\n") {
    std::array<int, 2> fds{};
    if (::pipe2(fds.data(), O_CLOEXEC) != 0) {
        throw std::runtime_error("cannot make a pipe to stop the window's opening watch");
    }
    stop_read_.reset(fds[0]);
    stop_write_.reset(fds[1]);
    const auto deadline = std::chrono::steady_clock::now() + patience;
    // The signals go to the thread that opens the window, whose handler
    // writes to the pipe this thread watches.
    sigset_t all;
    // A new thread inherits its creator's mask, so blocking before the start leaves no moment in
    // which it could take a signal.
    sigset_t before;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before);
    thread_ = std::thread([this, signal_fd, deadline] { run(signal_fd, deadline); });
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

OpeningWatch::~OpeningWatch() { done(); }

void OpeningWatch::done() {
    // Lets the destructor call this again after an earlier done.
    if (!thread_.joinable()) {
        return;
    }
    finished_.store(true);
    const char byte = 0;
    while (::write(stop_write_.get(), &byte, 1) < 0 && errno == EINTR) {
    }
    thread_.join();
}

void OpeningWatch::run(int signal_fd, std::chrono::steady_clock::time_point deadline) const {
    for (;;) {
        // Rounded up, so 0.4 ms left polls for 1 ms rather than timing out early; a passed
        // deadline gives 0, as a negative timeout would wait for ever.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        const int timeout = static_cast<int>(std::max<std::int64_t>(left.count(), 0));
        std::array<pollfd, 2> watched = {{{signal_fd, POLLIN, 0}, {stop_read_.get(), POLLIN, 0}}};
        const int ready = ::poll(watched.data(), watched.size(), timeout);
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        // Tested before the timeout, so a window that opens right at the deadline still counts as
        // open.
        if (watched[1].revents != 0 || finished_.load()) {
            return;
        }
        if (ready == 0) {
            [[maybe_unused]] const bool said = write_all(STDERR_FILENO, message_);
            std::_Exit(1);
        }
        // The other signals stay recorded in the pipe's flags, for the
        // window to answer once it is open; the bytes only wake.
        std::array<char, 64> sink{};
        // Needs a non-blocking descriptor: otherwise the read after the last byte would sleep
        // here, past the deadline.
        while (::read(signal_fd, sink.data(), sink.size()) > 0) {
        }
        if (const int ending = SignalPipe::ending_signal(); ending != 0) {
            end_by_signal(ending);
        }
    }
}

}  // namespace cpushow
