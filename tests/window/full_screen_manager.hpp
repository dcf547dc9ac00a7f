#pragma once

#include <X11/Xlib.h>

#include <string>
#include <thread>

namespace cpushow::testing {

// A stand-in for a desktop's window manager on a virtual X server, doing only
// what the window's full screen needs: windows are mapped and configured as
// they ask, and a window that asks for the full-screen state (_NET_WM_STATE)
// is made to cover the screen, and given back its size when it asks to leave
// it. Runs on a thread of its own, with its own connection, from its
// construction to its end.
class FullScreenManager {
public:
    explicit FullScreenManager(const std::string& display_name);
    ~FullScreenManager();
    FullScreenManager(const FullScreenManager&) = delete;
    FullScreenManager& operator=(const FullScreenManager&) = delete;

private:
    void run();

    Display* display_ = nullptr;
    int stop_pipe_[2] = {-1, -1};
    std::thread thread_;
};

}  // namespace cpushow::testing
