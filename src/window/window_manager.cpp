#include "window/window_manager.hpp"

#include <SDL2/SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <optional>

namespace cpushow {
namespace {

// A window named by `property` of `window`, or none: also when `window` has
// gone, whose error is taken here rather than by Xlib's handler, which would
// end the program.
std::optional<Window> window_property(Display* display, Window window, Atom property) {
    static bool failed = false;
    failed = false;
    XSync(display, False);
    const auto previous = XSetErrorHandler([](Display*, XErrorEvent*) {
        failed = true;
        return 0;
    });
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, window, property, 0, 1, False, XA_WINDOW, &type,
                                          &format, &count, &left, &data);
    XSync(display, False);
    XSetErrorHandler(previous);
    std::optional<Window> named;
    if (status == Success && !failed && type == XA_WINDOW && format == 32 && count == 1) {
        named = *reinterpret_cast<const unsigned long*>(data);
    }
    if (data != nullptr) {
        XFree(data);
    }
    return named;
}

}  // namespace

bool has_window_manager(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        return true;
    }
    Display* display = info.info.x11.display;
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) {
        return false;  // no manager has ever named itself on this display
    }
    // A manager that has gone leaves the root's property behind, naming a
    // window that no longer names itself.
    const auto named = window_property(display, DefaultRootWindow(display), check);
    return named && window_property(display, *named, check) == named;
}

}  // namespace cpushow
