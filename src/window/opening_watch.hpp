#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "system/unique_fd.hpp"

namespace cpushow {

// How long the window may take to open before the display counts as silent:
// far beyond what any display that answers needs, a forwarded one included.
inline constexpr std::chrono::seconds window_opening_patience{8};

// While the window opens, SDL waits on the display without a bound, and the
// program's signals are recorded but not acted on: a display that accepts
// the connection and never answers (a stuck server, a stale forwarded
// display) would hold the program for ever. A thread of this watches the
// signal pipe meanwhile: an ending signal ends the process at once by that
// signal (nothing has been taken yet that wants giving back), and once
// `patience` has passed it says on standard error that `display` has not
// answered, and the program ends with 1. It stops and is joined once the
// window is open (done) or this goes.
class OpeningWatch {
public:
    OpeningWatch(int signal_fd, const std::string& display,
                 std::chrono::milliseconds patience = window_opening_patience);
    ~OpeningWatch();
    OpeningWatch(const OpeningWatch&) = delete;
    OpeningWatch& operator=(const OpeningWatch&) = delete;

    // The window is open: the watch ends.
    void done();

private:
    void run(int signal_fd, std::chrono::steady_clock::time_point deadline) const;

    std::string message_;  // the line said when the display has not answered
    UniqueFd stop_read_;
    UniqueFd stop_write_;
    std::atomic<bool> finished_{false};
    std::thread thread_;
};

}  // namespace cpushow
