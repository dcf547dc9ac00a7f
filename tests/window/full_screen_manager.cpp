/*
 * Acts as the window manager of an X display: it receives the map and configure requests of the
 * root's child windows, carries them out, and switches windows to and from full screen. The
 * constructor connects, claims the root and publishes the properties programs look for, then
 * starts the thread. From then on run() alone uses the connection, until the destructor writes to
 * the pipe and joins the thread. The sizes to give back live in a map inside run(), so they need
 * no lock.
 */
#include "full_screen_manager.hpp"

#include <X11/Xatom.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <map>
#include <stdexcept>

namespace cpushow::testing {
namespace {

// The action codes of a _NET_WM_STATE message, carried in its first data value.
constexpr long remove_state = 0;
constexpr long add_state = 1;
constexpr long toggle_state = 2;

struct Geometry {
    int x = 0;
    int y = 0;
    unsigned width = 0;
    unsigned height = 0;
};

Geometry geometry_of(Display* display, Window window) {
    Window root = 0;
    Geometry geometry;
    unsigned border = 0;
    unsigned depth = 0;
    XGetGeometry(display, window, &root, &geometry.x, &geometry.y, &geometry.width,
                 &geometry.height, &border, &depth);
    return geometry;
}

// Whether the window's own _NET_WM_STATE lists full screen.
bool asks_full_screen(Display* display, Window window, Atom state, Atom full_screen) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // Reads at most 32 atoms. Xlib hands back format 32 data as an array of longs, even where a
    // long has 64 bits, which is why it can be read as Atom. A window without the property counts
    // as not asking.
    if (XGetWindowProperty(display, window, state, 0, 32, False, XA_ATOM, &type, &format, &count,
                           &after, &data) != Success ||
        data == nullptr) {
        return false;
    }
    const auto* atoms = reinterpret_cast<const Atom*>(data);
    const bool asks = std::find(atoms, atoms + count, full_screen) != atoms + count;
    XFree(data);
    return asks;
}

}  // namespace

FullScreenManager::FullScreenManager(const std::string& display_name)
    : display_(XOpenDisplay(display_name.c_str())) {
    if (display_ == nullptr) {
        throw std::runtime_error("the window manager cannot connect to " + display_name);
    }
    if (::pipe2(stop_pipe_, O_CLOEXEC) != 0) {
        // The destructor does not run when the constructor throws, so the connection is closed
        // here.
        XCloseDisplay(display_);
        throw std::runtime_error("pipe failed");
    }
    const Window root = DefaultRootWindow(display_);
    // Taking the root's requests is what makes a window manager; the
    // properties below tell programs it speaks the desktop's conventions.
    XSelectInput(display_, root, SubstructureRedirectMask | SubstructureNotifyMask);
    const Window check = XCreateSimpleWindow(display_, root, 0, 0, 1, 1, 0, 0, 0);
    const Atom supporting = XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", False);
    // Both windows must name the check window: a program follows the root's property to it and
    // looks for the same value there, to tell a live manager from a leftover property.
    for (const Window holder : {root, check}) {
        XChangeProperty(display_, holder, supporting, XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&check), 1);
    }
    const std::string name = "stand-in";
    XChangeProperty(display_, check, XInternAtom(display_, "_NET_WM_NAME", False),
                    XInternAtom(display_, "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(name.data()),
                    static_cast<int>(name.size()));
    const std::array<Atom, 2> supported = {
        XInternAtom(display_, "_NET_WM_STATE", False),
        XInternAtom(display_, "_NET_WM_STATE_FULLSCREEN", False)};
    XChangeProperty(display_, root, XInternAtom(display_, "_NET_SUPPORTED", False), XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(supported.data()),
                    static_cast<int>(supported.size()));
    // Settled before any program starts: its first requests come here.
    XSync(display_, False);
    // Started last, since the thread uses the connection and the pipe at once.
    thread_ = std::thread([this] { run(); });
}

FullScreenManager::~FullScreenManager() {
    const char stop = 0;
    (void)::write(stop_pipe_[1], &stop, 1);
    // The thread uses the pipe and the connection until it returns, so both are closed only after
    // the join.
    thread_.join();
    ::close(stop_pipe_[0]);
    ::close(stop_pipe_[1]);
    XCloseDisplay(display_);
}

void FullScreenManager::run() {
    const Atom state = XInternAtom(display_, "_NET_WM_STATE", False);
    const Atom full_screen = XInternAtom(display_, "_NET_WM_STATE_FULLSCREEN", False);
    const int screen_width = DisplayWidth(display_, DefaultScreen(display_));
    const int screen_height = DisplayHeight(display_, DefaultScreen(display_));
    std::map<Window, Geometry> windowed;  // each full-screen window's size before
    for (;;) {
        // XPending is asked before poll because events may already be in Xlib's own queue, where
        // poll on the socket would not see them. It also sends requests still waiting to go out.
        while (XPending(display_) == 0) {
            std::array<pollfd, 2> ready = {pollfd{ConnectionNumber(display_), POLLIN, 0},
                                           pollfd{stop_pipe_[0], POLLIN, 0}};
            ::poll(ready.data(), ready.size(), -1);
            if (ready[1].revents != 0) {
                return;
            }
            if (ready[0].revents != 0) {
                break;
            }
        }
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type == MapRequest) {
            // A window may ask for full screen before it is shown, in its property.
            const Window window = event.xmaprequest.window;
            // A window already in the map has been made to cover the screen, and saving its
            // geometry again would lose the earlier size.
            if (windowed.count(window) == 0 &&
                asks_full_screen(display_, window, state, full_screen)) {
                windowed[window] = geometry_of(display_, window);
                XMoveResizeWindow(display_, window, 0, 0, static_cast<unsigned>(screen_width),
                                  static_cast<unsigned>(screen_height));
            }
            XMapWindow(display_, window);
        } else if (event.type == ConfigureRequest) {
            const XConfigureRequestEvent& asked = event.xconfigurerequest;
            // All fields are copied, but the request's value mask picks which of them count, so
            // those the program did not ask for are ignored.
            XWindowChanges changes{};
            changes.x = asked.x;
            changes.y = asked.y;
            changes.width = asked.width;
            changes.height = asked.height;
            changes.border_width = asked.border_width;
            changes.sibling = asked.above;
            changes.stack_mode = asked.detail;
            XConfigureWindow(display_, asked.window, static_cast<unsigned>(asked.value_mask),
                             &changes);
        } else if (event.type == ClientMessage && event.xclient.message_type == state &&
                   (static_cast<Atom>(event.xclient.data.l[1]) == full_screen ||
                    static_cast<Atom>(event.xclient.data.l[2]) == full_screen)) {
            const Window window = event.xclient.window;
            const bool is_full = windowed.count(window) != 0;
            const long action = event.xclient.data.l[0];
            // A toggle wants the opposite of the present state: for a window in the map it gives
            // false, and the window goes back to its saved size.
            const bool wanted = action == add_state || (action == toggle_state && !is_full);
            // Any other action has left wanted false and would be taken for a removal below.
            if (action != remove_state && action != add_state && action != toggle_state) {
                continue;
            }
            if (wanted && !is_full) {
                windowed[window] = geometry_of(display_, window);
                XMoveResizeWindow(display_, window, 0, 0, static_cast<unsigned>(screen_width),
                                  static_cast<unsigned>(screen_height));
                // The manager writes the property itself, so that the program can read which state
                // it was given.
                XChangeProperty(display_, window, state, XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(&full_screen), 1);
            } else if (!wanted && is_full) {
                const Geometry before = windowed[window];
                windowed.erase(window);
                XMoveResizeWindow(display_, window, before.x, before.y, before.width,
                                  before.height);
                XChangeProperty(display_, window, state, XA_ATOM, 32, PropModeReplace, nullptr, 0);
            }
        }
        XFlush(display_);
    }
}

}  // namespace cpushow::testing
