#pragma once

#include "console/host.hpp"
#include "display/psf_font.hpp"
#include "display/vga_picture.hpp"

namespace cpushow {

struct WindowOptions {
    Font8x16 font;
    Aspect aspect = Aspect::SquarePixels;
    bool full_screen = false;
};

// The window lives in a module of its own, loaded only when the show goes to
// a window, so a terminal show never maps SDL and the libraries under it.
// The module's one entry point makes a window host from `options` (taken
// from); the caller owns the host and deletes it before it lets the module
// go. Throws std::runtime_error when no window can be opened.
using OpenWindow = Host* (*)(WindowOptions* options);
inline constexpr const char* open_window_symbol = "cpushow_open_window";

}  // namespace cpushow

extern "C" cpushow::Host* cpushow_open_window(cpushow::WindowOptions* options);
