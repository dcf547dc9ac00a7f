#pragma once

#include <SDL2/SDL_stdinc.h>

#include <thread>

#include "system/unique_fd.hpp"

namespace cpushow {

// Turns a readable signal pipe into an SDL event, so that the window's event
// wait wakes for signals: a thread that sleeps in poll(2) on the pipe, empties
// it and pushes an event of `event_type`. It stops and is joined when this goes.
class SignalWaker {
public:
    SignalWaker(int signal_fd, Uint32 event_type);
    ~SignalWaker();
    SignalWaker(const SignalWaker&) = delete;
    SignalWaker& operator=(const SignalWaker&) = delete;

private:
    void run(int signal_fd, Uint32 event_type) const;

    UniqueFd stop_read_;
    UniqueFd stop_write_;
    std::thread thread_;
};

}  // namespace cpushow
