#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

#include <string>

namespace cpushow::testing {

// A virtual X server of the test's own (Xvfb) on a display number it picks
// itself, with a connection to it; stopped when this goes.
class VirtualDisplay {
public:
    explicit VirtualDisplay(int width = 2000, int height = 1400);
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // ":N", for DISPLAY.
    const std::string& name() const { return name_; }
    Display* connection() const { return connection_; }
    // Whether a request failed since the last call: the window asked about
    // may have gone meanwhile (SDL makes its window anew for the renderer).
    // Xlib's default would end the test process instead.
    bool take_error();
    pid_t server() const { return server_; }

private:
    pid_t server_ = -1;
    std::string name_;
    Display* connection_ = nullptr;
};

}  // namespace cpushow::testing
