#pragma once

#include "console/host.hpp"
#include "display/psf_font.hpp"
#include "display/vga_picture.hpp"

namespace cpushow {

struct WindowOptions {
    Font8x16 font;
    Aspect aspect = Aspect::SquarePixels;
    bool full_screen = false;
    // Above the picture's size only whole-number scales, every pixel square;
    // otherwise the picture fills the window, sharply.
    bool whole_scale = false;
};

// The window lives in a module of its own, loaded only when the show goes to
// a window, so a terminal show never maps SDL and the libraries under it.
// The module's one entry point makes a window host from `options` (taken
// from); the caller owns the host and deletes it before it lets the module
// go. Throws std::runtime_error when no window can be opened.
using OpenWindow = Host* (*)(WindowOptions* options);
inline constexpr const char* open_window_symbol = "cpushow_open_window";
// Also shows why the show cannot start in a message box of the desktop's,
// for a program started from a menu whose error output nobody reads; returns
// once the box is closed, or at once when none can be shown.
using ShowFailure = void (*)(const char* message);
inline constexpr const char* show_failure_symbol = "cpushow_show_failure";

}  // namespace cpushow

extern "C" cpushow::Host* cpushow_open_window(cpushow::WindowOptions* options);
extern "C" void cpushow_show_failure(const char* message);
