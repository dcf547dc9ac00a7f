// The window module (cpushow-window.so): the program loads it only for a show
// in a window.
#include <utility>

#include "display/window_entry.hpp"
#include "window/failure_box.hpp"
#include "window/window_host.hpp"

extern "C" __attribute__((visibility("default"))) cpushow::Host* cpushow_open_window(
    cpushow::WindowOptions* options) {
    return new cpushow::WindowHost(std::move(*options));
}

extern "C" __attribute__((visibility("default"))) void cpushow_show_failure(const char* message) {
    cpushow::show_failure_box(message);
}
