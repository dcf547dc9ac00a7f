#include "window/signal_waker.hpp"

#include <SDL2/SDL_events.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <stdexcept>

namespace cpushow {

SignalWaker::SignalWaker(int signal_fd, Uint32 event_type) {
    std::array<int, 2> fds{};
    if (::pipe2(fds.data(), O_CLOEXEC) != 0) {
        throw std::runtime_error("cannot make a pipe to stop the signal thread");
    }
    stop_read_.reset(fds[0]);
    stop_write_.reset(fds[1]);
    // The thread takes no signals itself: they go to the thread that waits
    // for the window's events, or anywhere else, and reach the pipe alike.
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before);
    thread_ = std::thread([this, signal_fd, event_type] { run(signal_fd, event_type); });
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

SignalWaker::~SignalWaker() {
    const char byte = 0;
    while (::write(stop_write_.get(), &byte, 1) < 0 && errno == EINTR) {
    }
    thread_.join();
}

void SignalWaker::run(int signal_fd, Uint32 event_type) const {
    for (;;) {
        std::array<pollfd, 2> watched = {{{signal_fd, POLLIN, 0}, {stop_read_.get(), POLLIN, 0}}};
        if (::poll(watched.data(), watched.size(), -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        if (watched[1].revents != 0) {
            return;
        }
        if (watched[0].revents != 0) {
            // The signals themselves stay recorded in the pipe's flags; the
            // bytes only wake.
            std::array<char, 64> sink{};
            while (::read(signal_fd, sink.data(), sink.size()) > 0) {
            }
            SDL_Event event{};
            event.type = event_type;
            SDL_PushEvent(&event);
        }
    }
}

}  // namespace cpushow
