#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "display/palette.hpp"
#include "display/psf_font.hpp"
#include "display/vga_picture.hpp"
#include "e2e/pty_session.hpp"
#include "e2e/show_screens.hpp"
#include "full_screen_manager.hpp"
#include "reference_scaling.hpp"
#include "support/picture_screens.hpp"
#include "x_display.hpp"

namespace cpushow::testing {

// How a window whose size is a whole multiple of the picture's one way shows
// it: by the largest whole-number scale that fits, centred.
struct Placement {
    int scale = 1;
    int left = 0;
    int top = 0;
};
Placement placement_for(int window_width, int window_height, PictureSize picture);

// Every difference between the window (read back from the X server) and
// `picture` as a window of its size shows it with `scaling`, the bars around
// it in `bar`; empty when there is none. Scaled by whole numbers every pixel
// is exact; otherwise each is within 2 of the long way's (reference_window).
// At most `limit` pixels are listed.
std::string image_difference(const WindowImage& image, const IndexedPicture& picture, Rgb bar,
                             int limit = 8, Scaling scaling = Scaling::Fill);

// The VGA's picture of a golden screen, in either blink phase.
IndexedPicture picture_of(const ShowScreen& screen, BlinkPhase blink = BlinkPhase::Shown,
                          Aspect aspect = Aspect::SquarePixels);

// Who manages the windows on the virtual X server.
enum class WindowManager {
    Nobody,   // nobody: the program's own requests are carried out as asked
    StandIn,  // FullScreenManager, doing only what full screen needs
    Openbox,  // a real desktop window manager (openbox, with its own key bindings)
};

// How a session's program and server are set up.
struct SessionSetup {
    std::vector<std::string> arguments = {"--window"};
    // More "NAME=value" entries beside DISPLAY and LANG.
    std::vector<std::string> environment = {};
    WindowManager manager = WindowManager::Nobody;
    int screen_width = 2000;
    int screen_height = 1400;
    std::string binary = program_binary();
    // Signals ignored as the program starts, as nohup or a shell's trap '' leave them.
    std::vector<int> ignored_signals = {};
};

// A window manager that is a program of its own, on its display until this goes.
class ManagerProcess {
public:
    // Starts `program` and waits until it has taken the display.
    ManagerProcess(const std::string& program, VirtualDisplay& display);
    ~ManagerProcess();
    ManagerProcess(const ManagerProcess&) = delete;
    ManagerProcess& operator=(const ManagerProcess&) = delete;
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
};

// The processes whose parent is this test process, `known` aside. The test
// process is made the reaper of its orphans on the first call, so a process
// that a program under test leaves behind (started and let go) is counted.
std::vector<pid_t> stray_processes(const std::vector<pid_t>& known);

// The real program in a window on a virtual X server of its own, read back
// as pixels and driven with keys through XTEST.
class WindowSession {
public:
    // `environment`: more "NAME=value" entries beside DISPLAY and LANG;
    // `window_manager`: a stand-in for the desktop's, for full screen.
    explicit WindowSession(std::vector<std::string> arguments = {"--window"},
                           std::vector<std::string> environment = {}, bool window_manager = false);
    explicit WindowSession(SessionSetup setup);
    ~WindowSession();
    WindowSession(const WindowSession&) = delete;
    WindowSession& operator=(const WindowSession&) = delete;

    // The program's window once it is shown; throws when none comes.
    Window window();
    WindowImage capture();
    // Reads the window until `done` holds of what it shows; false when the
    // timeout passes or the program ends first.
    bool wait_until(const std::function<bool(const WindowImage&)>& done,
                    std::chrono::milliseconds timeout = failure_timeout);
    // Until the window shows `screen` exactly (either blink phase).
    bool wait_for_screen(const ShowScreen& screen,
                         std::chrono::milliseconds timeout = failure_timeout);
    // Presses and releases a key, by its X key symbol (XK_space, XK_Shift_L).
    void press(unsigned long keysym);
    // Holds `modifier` down while `keysym` is pressed and released (XK_Alt_L, XK_Return).
    void press_with(unsigned long modifier, unsigned long keysym);
    void resize(int width, int height);
    // Asks the window to close, as a window manager's close button does.
    void close_window();
    void send_signal(int signo);
    std::optional<ExitStatus> wait_exit(std::chrono::milliseconds timeout = failure_timeout);
    // What the program wrote to stderr, once it has ended.
    std::string errors() const;
    pid_t pid() const { return pid_; }
    VirtualDisplay& display() { return display_; }
    // The processes of the session itself: the server and its window manager.
    std::vector<pid_t> own_processes() const;

private:
    // Damage reports on the window from now on, earlier ones forgotten.
    void watch_drawing();
    // Until the window is drawn in since watch_drawing, or the timeout passes.
    bool wait_for_drawing(std::chrono::milliseconds timeout);

    VirtualDisplay display_;
    std::optional<FullScreenManager> manager_;
    std::optional<ManagerProcess> manager_process_;
    pid_t pid_ = -1;
    int err_fd_ = -1;
    std::optional<ExitStatus> status_;
    Window window_ = 0;
    int damage_event_ = 0;
    unsigned long damage_ = 0;  // the Damage on `watched_`
    Window watched_ = 0;
};

}  // namespace cpushow::testing
