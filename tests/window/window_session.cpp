/*
 * Starts the program on an X display of the session's own, drives it with keys, sizes and signals,
 * and compares the pixels read back from its window with the picture a screen should give. The
 * constructor forks the child; window() then polls until the window is shown and keeps its id in
 * window_, which capture() sets back to 0 when the window has gone. wait_until() joins the parts:
 * it arms the damage report, captures, asks the caller's test and sleeps until something is drawn.
 * The child can be reaped once only, so wait_exit() keeps the result in status_, and the
 * destructor kills only a child without one.
 */
#include "window_session.hpp"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace cpushow::testing {
namespace {

using Clock = std::chrono::steady_clock;
// How often a wait looks for the window or the process's end again.
constexpr std::chrono::milliseconds read_again{5};
// The longest a wait for the window's picture goes without reading it again.
constexpr std::chrono::milliseconds look_again{250};

// A window's name (WM_NAME) in whatever encoding it was set, or "".
std::string name_of(Display* display, Window window) {
    XTextProperty property{};
    // A failed request and a property without a value both give the empty name, with nothing to
    // free.
    if (XGetWMName(display, window, &property) == 0 || property.value == nullptr) {
        return {};
    }
    std::string name(reinterpret_cast<const char*>(property.value), property.nitems);
    XFree(property.value);
    return name;
}

// The window named "cpushow" that is shown, among the children of `parent`
// and theirs (a window manager puts each window in a frame of its own), or 0.
Window find_shown_window(Display* display, Window parent, int depth = 3) {
    // Depth 3 covers the children of `parent` and two more levels below them; the search goes down
    // one branch before it tries the next and ends at the first match.
    Window root_return = 0;
    Window grandparent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    // The depth is tested first, so no request is made below the last level. A window that goes
    // away during the search makes XQueryTree fail and counts as having no children.
    if (depth == 0 ||
        XQueryTree(display, parent, &root_return, &grandparent, &children, &count) == 0) {
        return 0;
    }
    Window found = 0;
    for (unsigned i = 0; i < count && found == 0; ++i) {
        XWindowAttributes attributes{};
        // IsViewable also asks that every ancestor is mapped, so a window inside a frame not yet
        // shown does not count.
        if (name_of(display, children[i]) == "cpushow" &&
            XGetWindowAttributes(display, children[i], &attributes) != 0 &&
            attributes.map_state == IsViewable) {
            found = children[i];
        } else {
            found = find_shown_window(display, children[i], depth - 1);
        }
    }
    XFree(children);
    return found;
}

}  // namespace

Placement placement_for(int window_width, int window_height, PictureSize picture) {
    // Whole numbers only: a 738x416 picture in a 1920x1080 window gets min(2, 2) = 2, at ((1920 -
    // 1476) / 2, (1080 - 832) / 2) = (222, 124). A smaller window keeps scale 1 and gets negative
    // offsets, which cut the picture on both sides.
    const int scale =
        std::max(1, std::min(window_width / picture.width, window_height / picture.height));
    return {scale, (window_width - picture.width * scale) / 2,
            (window_height - picture.height * scale) / 2};
}

// An empty result means that the image matches. `limit` bounds the pixels that are listed, not the
// ones that are compared.
std::string image_difference(const WindowImage& image, const IndexedPicture& picture, Rgb bar,
                             int limit, Scaling scaling) {
    const PictureSize size{picture.width, picture.height};
    // The band is not part of the picture's data, so its height is told from the picture's: the
    // default picture's height means the normal band, any other the tall one.
    const PictureSize band{border_width, picture.height == picture_size({}).height
                                             ? border_height
                                             : tall_border_height};
    const WindowPlacement place = place_picture(image.width, image.height, size, band, scaling);
    // The whole picture must be shown, and both sides must have the same whole scale. For 738x416,
    // a target of 1476x832 passes; 1474x831 does not, as 1474 % 738 is 736.
    const bool whole_numbers = place.source == PixelRect{0, 0, size.width, size.height} &&
                               place.target.width % size.width == 0 &&
                               place.target.width / size.width * size.height == place.target.height;
    // A cropped picture or a fractional scale breaks the plain division used below, so a reference
    // window with the same placement is compared instead.
    if (!whole_numbers) {
        return pixel_difference(
            image, reference_window(picture, image.width, image.height, place, bar), 2, limit);
    }
    // By whole numbers: each window pixel is exactly one picture pixel.
    const int scale = place.target.width / size.width;
    std::ostringstream out;
    int found = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            // Division rounds towards zero: at scale 2 the column just left of the picture gives
            // -1 / 2 = 0, which looks like its first column. That is why `inside` tests x and y
            // against the target's edges and not px and py against 0.
            const int px = (x - place.target.left) / scale;
            const int py = (y - place.target.top) / scale;
            const bool inside = x >= place.target.left && y >= place.target.top &&
                                px < picture.width && py < picture.height;
            const Rgb wanted = inside ? picture.rgb_at(px, py) : bar;
            const Rgb shown = image.at(x, y);
            if (shown != wanted) {
                // Counting goes on past the limit, so that the closing line can give the full
                // number.
                if (++found <= limit) {
                    // The colour parts are bytes, which a stream would print as characters without
                    // the int().
                    out << "(" << x << "," << y << ") shows " << int(shown.red) << ","
                        << int(shown.green) << "," << int(shown.blue) << " for " << int(wanted.red)
                        << "," << int(wanted.green) << "," << int(wanted.blue) << "\n";
                }
            }
        }
    }
    // With a limit of 0 this line is all that is written, and it still makes the result non-empty
    // for a single wrong pixel.
    if (found > limit) {
        out << "... " << found << " pixels differ in all\n";
    }
    return out.str();
}

IndexedPicture picture_of(const ShowScreen& screen, BlinkPhase blink, Aspect aspect) {
    return vga_picture(vga_font(), cells_of(screen), screen.border, blink, {1, aspect});
}

WindowSession::WindowSession(std::vector<std::string> arguments,
                             std::vector<std::string> environment, bool window_manager)
    : WindowSession(SessionSetup{std::move(arguments), std::move(environment),
                                 window_manager ? WindowManager::StandIn : WindowManager::Nobody}) {
}

// The display comes first, then the window manager, then the program, so that the program's window
// is mapped with the manager already there.
WindowSession::WindowSession(SessionSetup setup)
    : display_(setup.screen_width, setup.screen_height) {
    if (setup.manager == WindowManager::StandIn) {
        manager_.emplace(display_.name());
    } else if (setup.manager == WindowManager::Openbox) {
        manager_process_.emplace("openbox", display_);
    }
    // damage_event_ receives the extension's first event number, which the server assigns;
    // wait_for_drawing() needs it to tell damage reports from other events.
    int damage_error = 0;
    if (XDamageQueryExtension(display_.connection(), &damage_event_, &damage_error) == 0) {
        throw std::runtime_error("the X server has no damage reports");
    }
    // Both ends close themselves at execve. The copy that dup2 makes as descriptor 2 does not
    // inherit that flag, so the program keeps its standard error and nothing else of the pipe.
    std::array<int, 2> err{};
    if (::pipe2(err.data(), O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    // Everything the child needs, made before the fork.
    const std::string binary = setup.binary;
    std::string display_variable = "DISPLAY=" + display_.name();
    std::string lang = "LANG=C.UTF-8";
    std::vector<char*> argv = {const_cast<char*>(binary.c_str())};
    for (auto& argument : setup.arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    // This is the program's whole environment: nothing of the test's own passes to it unless the
    // setup names it.
    std::vector<char*> envp = {display_variable.data(), lang.data()};
    for (auto& entry : setup.environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    const std::vector<int> ignored = setup.ignored_signals;
    // Until execve the child only makes simple system calls on data that is ready. A lock that
    // another thread held at the fork would stay locked in the child, so allocating there could
    // hang.
    pid_ = ::fork();
    if (pid_ == 0) {
        // Whatever the test was started with (a background job ignores
        // SIGINT), the program starts as from a shell's foreground.
        for (int signo = 1; signo < NSIG; ++signo) {
            ::signal(signo, SIG_DFL);
        }
        // Blocked signals pass through execve just as ignored ones do, so the mask has to be
        // cleared as well.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        // This must follow the loop that restores the defaults, which would undo it. An ignored
        // signal stays ignored in the program after execve.
        for (const int signo : ignored) {
            ::signal(signo, SIG_IGN);
        }
        // Only standard error is kept, for errors() to read. If execve fails, the child ends with
        // 127, which wait_exit() reports like any exit status.
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(err[1], 2);
        ::execve(binary.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(err[1]);
    // With this process's write end closed, a reader meets the end of the text once the program,
    // and whatever inherited its standard error, has gone.
    err_fd_ = err[0];
}

std::vector<pid_t> WindowSession::own_processes() const {
    std::vector<pid_t> own = {display_.server()};
    if (manager_process_) {
        own.push_back(manager_process_->pid());
    }
    return own;
}

// Returns only when the manager is ready to manage new windows, and throws if it ends or takes too
// long.
ManagerProcess::ManagerProcess(const std::string& program, VirtualDisplay& display) {
    const std::string display_variable = "DISPLAY=" + display.name();
    // A home of its own, so that window managers started side by side share
    // no settings or session files.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("cpushow-wm-" + std::to_string(::getpid()) + "-" + display.name().substr(1));
    // Process id and display together name the folder: display :7 in process 1234 gives
    // cpushow-wm-1234-7.
    std::filesystem::create_directories(folder);
    const std::string home = "HOME=" + folder.string();
    pid_ = ::fork();
    if (pid_ == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        // execvpe looks the program up by the test's own PATH; the PATH given here is the one the
        // manager itself sees.
        std::vector<char*> envp = {const_cast<char*>(display_variable.c_str()),
                                   const_cast<char*>(home.c_str()),
                                   const_cast<char*>("PATH=/usr/bin:/bin"), nullptr};
        std::vector<char*> argv = {const_cast<char*>(program.c_str()), nullptr};
        ::execvpe(program.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    // It has taken the display once it has named the screen's work area on
    // the root window: it names itself there earlier, while it still sets up,
    // and a window mapped then can be left unmanaged.
    Display* connection = display.connection();
    // False creates the atom if nobody has yet, so it can be asked for before the manager has used
    // it.
    const Atom check = XInternAtom(connection, "_NET_WORKAREA", False);
    const auto end = Clock::now() + failure_timeout;
    for (;;) {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        // A property that does not exist also answers Success, only with no items, hence the test
        // of count. One unit is enough, as only its presence matters.
        const bool named =
            XGetWindowProperty(connection, DefaultRootWindow(connection), check, 0, 1, False,
                               AnyPropertyType, &type, &format, &count, &after, &data) == Success &&
            count > 0;
        // Xlib can return a buffer even for an empty property, so it is freed in each round.
        if (data != nullptr) {
            XFree(data);
        }
        // And it takes the root's requests: windows mapped from now on are its.
        XWindowAttributes root{};
        XGetWindowAttributes(connection, DefaultRootWindow(connection), &root);
        // Only one client at a time can select this mask on the root, and all_event_masks joins
        // the masks of all clients, so it shows that a manager is in charge.
        if (named && (root.all_event_masks & SubstructureRedirectMask) != 0) {
            return;
        }
        // A manager that could not be run or has ended is noticed here at once, without waiting
        // out the timeout.
        if (Clock::now() > end || ::waitpid(pid_, nullptr, WNOHANG) == pid_) {
            throw std::runtime_error(program + " did not take the display");
        }
        std::this_thread::sleep_for(read_again);
    }
}

ManagerProcess::~ManagerProcess() {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
}

std::vector<pid_t> stray_processes(const std::vector<pid_t>& known) {
    // As a subreaper this process becomes the parent of descendants whose own parent has ended, so
    // a process the program left behind shows up as a child. It is set on the first call; what was
    // orphaned earlier went to another parent and is not found.
    static const bool reaper = ::prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;
    (void)reaper;
    std::vector<pid_t> found;
    const std::string me = std::to_string(::getpid());
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        // pid (name) state ppid ...: the name may hold spaces and brackets.
        const std::size_t close = line.rfind(')');
        // A process that ended after the folder was listed leaves an empty line and is passed
        // over.
        if (close == std::string::npos) {
            continue;
        }
        // Searching from the last bracket, "42 (a) b) S 17" leaves " S 17": state S, parent 17.
        std::istringstream rest(line.substr(close + 1));
        std::string state;
        std::string parent;
        rest >> state >> parent;
        const pid_t pid = std::stoi(name);
        // A child that has ended but was not waited for is still listed in /proc and counts as
        // well.
        if (parent == me && std::find(known.begin(), known.end(), pid) == known.end()) {
            found.push_back(pid);
        }
    }
    return found;
}

WindowSession::~WindowSession() {
    if (damage_ != 0) {
        XDamageDestroy(display_.connection(), damage_);
        display_.take_error();  // the window may be gone
    }
    // Once the status has been collected the pid may belong to another process, so it is only
    // killed without one. SIGKILL cannot be caught, so the wait that follows comes to an end.
    if (!status_) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    ::close(err_fd_);
}

Window WindowSession::window() {
    const auto end = Clock::now() + failure_timeout;
    // A known id is returned without asking the server whether the window still exists; capture()
    // finds that out.
    while (window_ == 0) {
        window_ =
            find_shown_window(display_.connection(), DefaultRootWindow(display_.connection()));
        if (window_ == 0) {
            // A timeout of 0 makes wait_exit() look just once, so a program that ended early fails
            // the test without the full wait.
            if (Clock::now() > end || wait_exit(std::chrono::milliseconds(0))) {
                throw std::runtime_error("the program showed no window");
            }
            std::this_thread::sleep_for(read_again);
        }
    }
    return window_;
}

WindowImage WindowSession::capture() {
    Display* display = display_.connection();
    // XDestroyImage is a macro, so it cannot be the deleter itself.
    auto destroy = [](XImage* image) { XDestroyImage(image); };
    std::unique_ptr<XImage, decltype(destroy)> image(nullptr, destroy);
    XWindowAttributes attributes{};
    const auto end = Clock::now() + failure_timeout;
    while (!image) {
        const Window shown = window();
        // Drops an error left by an earlier request, so that the check below speaks for this
        // reading alone.
        display_.take_error();
        if (XGetWindowAttributes(display, shown, &attributes) != 0) {
            // The server refuses this if a part of the window lies off the screen, which resize()
            // avoids by moving it to the corner.
            image.reset(XGetImage(display, shown, 0, 0, static_cast<unsigned>(attributes.width),
                                  static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap));
        }
        if (display_.take_error() || !image) {
            // The window went (made anew, or the program ended): look again.
            image.reset();
            window_ = 0;
            if (Clock::now() > end) {
                throw std::runtime_error("cannot read the window back");
            }
        }
    }
    WindowImage result;
    result.width = attributes.width;
    result.height = attributes.height;
    // The cast comes before the product, so the multiplication is not done in int.
    result.pixels.reserve(static_cast<std::size_t>(result.width) * result.height);
    // 32 bits a pixel, least significant byte first: read straight from the
    // image, as XGetPixel for each of a million pixels costs a test's
    // processor more than the program does.
    const bool plain = image->bits_per_pixel == 32 && image->byte_order == LSBFirst;
    for (int y = 0; y < result.height; ++y) {
        // Lines may be padded at their end, so each starts at a multiple of bytes_per_line, not of
        // the width.
        const auto* line = reinterpret_cast<const unsigned char*>(image->data) +
                           static_cast<std::ptrdiff_t>(y) * image->bytes_per_line;
        for (int x = 0; x < result.width; ++x) {
            if (plain) {
                // A pixel 0x00RRGGBB with its lowest byte first lies in memory as blue, green,
                // red, so red is at 2.
                const unsigned char* at = line + static_cast<std::ptrdiff_t>(x) * 4;
                result.pixels.push_back({at[2], at[1], at[0]});
                continue;
            }
            // Expects red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7, as the direct way
            // does: 0xAA5500 gives 170, 85, 0.
            const unsigned long pixel = XGetPixel(image.get(), x, y);
            result.pixels.push_back({static_cast<std::uint8_t>((pixel >> 16) & 0xFF),
                                     static_cast<std::uint8_t>((pixel >> 8) & 0xFF),
                                     static_cast<std::uint8_t>(pixel & 0xFF)});
        }
    }
    return result;
}

// Arms a report for the next drawing. The picture has to be read after this call, as reports of
// earlier drawing are thrown away.
void WindowSession::watch_drawing() {
    Display* display = display_.connection();
    const Window shown = window();
    // A damage object belongs to one window, so a window made anew needs a new one.
    if (watched_ != shown) {
        if (damage_ != 0) {
            XDamageDestroy(display, damage_);
        }
        damage_ = XDamageCreate(display, shown, XDamageReportNonEmpty);
        watched_ = shown;
    }
    // With XDamageReportNonEmpty an event comes only when the damage goes from empty to not empty;
    // without emptying it here, later drawing would stay silent.
    XDamageSubtract(display, damage_, None, None);
    // Waits until the server has handled the requests, so that errors and events they caused have
    // arrived before both are cleared.
    XSync(display, False);
    display_.take_error();
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
    }
}

bool WindowSession::wait_for_drawing(std::chrono::milliseconds timeout) {
    Display* display = display_.connection();
    const auto end = Clock::now() + timeout;
    for (;;) {
        // Xlib may already have read events into its own queue, and then the connection has
        // nothing left to wake poll; so the queue is emptied first.
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == damage_event_ + XDamageNotify) {
                return true;
            }
        }
        // Rounded up, so that the last 0.4 ms count as 1 and the wait does not end early.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now());
        if (left.count() <= 0) {
            return false;
        }
        // Another event or a signal may end this sooner; the loop then goes on with the time that
        // is left.
        pollfd readable{ConnectionNumber(display), POLLIN, 0};
        ::poll(&readable, 1, static_cast<int>(left.count()));
    }
}

// `done` is asked before the time is checked, so even a timeout of 0 reads the window once. If the
// window is gone and no new one appears, capture() throws instead of giving false.
bool WindowSession::wait_until(const std::function<bool(const WindowImage&)>& done,
                               std::chrono::milliseconds timeout) {
    const auto end = Clock::now() + timeout;
    for (;;) {
        // Watched before it is read, so that no drawing after the reading goes unseen.
        watch_drawing();
        if (done(capture())) {
            return true;
        }
        // Checked after the reading, so a last picture that matches still counts when the program
        // has just ended.
        if (Clock::now() > end || wait_exit(std::chrono::milliseconds(0))) {
            return false;
        }
        // Read again when the program draws; now and then anyway, to see it
        // end or make its window anew.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now());
        // With 3000 ms left this waits at most 250, with 40 left at most 40. The deadline may have
        // passed since the check above, so the lower bound keeps the wait positive, and one more
        // reading follows.
        wait_for_drawing(std::clamp(left, std::chrono::milliseconds(1), look_again));
    }
}

bool WindowSession::wait_for_screen(const ShowScreen& screen, std::chrono::milliseconds timeout) {
    // The test cannot know which blink phase the program is in, so both pictures are made once
    // here and either may match; a mixture of the two matches neither.
    const IndexedPicture shown = picture_of(screen, BlinkPhase::Shown);
    const IndexedPicture hidden = picture_of(screen, BlinkPhase::Hidden);
    const Rgb bar = border_rgb(screen.border);
    return wait_until(
        [&](const WindowImage& image) {
            return image_difference(image, shown, bar, 0).empty() ||
                   image_difference(image, hidden, bar, 0).empty();
        },
        timeout);
}

void WindowSession::press(unsigned long keysym) {
    Display* display = display_.connection();
    // Fake keys go to the window with the focus, and without a window manager nobody else would
    // give it to this one.
    XSetInputFocus(display, window(), RevertToParent, CurrentTime);
    // Only the key itself is pressed, so a capital letter's keysym types the small letter;
    // press_with() can hold Shift.
    const KeyCode code = XKeysymToKeycode(display, keysym);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    // This sends the requests but does not wait for the program to act on them; a test has to wait
    // for the result.
    XFlush(display);
}

void WindowSession::press_with(unsigned long modifier, unsigned long keysym) {
    Display* display = display_.connection();
    XSetInputFocus(display, window(), RevertToParent, CurrentTime);
    const KeyCode held = XKeysymToKeycode(display, modifier);
    const KeyCode code = XKeysymToKeycode(display, keysym);
    // The modifier goes down first and comes up last. Left down, it would change every later key
    // press on this display.
    XTestFakeKeyEvent(display, held, True, CurrentTime);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XTestFakeKeyEvent(display, held, False, CurrentTime);
    XFlush(display);
}

void WindowSession::resize(int width, int height) {
    // At the top left, so that the whole window is on the screen to be read back.
    XMoveResizeWindow(display_.connection(), window(), 0, 0, static_cast<unsigned>(width),
                      static_cast<unsigned>(height));
    // The new size is only asked for here and takes effect later, and a window manager may alter
    // it.
    XFlush(display_.connection());
}

// Sends what a window manager sends when its close button is used, so the program may end in its
// own way.
void WindowSession::close_window() {
    Display* display = display_.connection();
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window();
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    // Xlib carries items of format 32 as long, also where a long has 64 bits.
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the event goes to the client that created the window, whatever
    // events it has selected.
    XSendEvent(display, window(), False, NoEventMask, &event);
    XFlush(display);
}

// Call this only until wait_exit() has returned a status; after that the pid is no longer the
// program's.
void WindowSession::send_signal(int signo) { ::kill(pid_, signo); }

// Gives an empty result if the program still runs at the end of the timeout; later calls return
// the kept status at once.
std::optional<ExitStatus> WindowSession::wait_exit(std::chrono::milliseconds timeout) {
    const auto end = Clock::now() + timeout;
    while (!status_) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            // A program that catches a signal and returns counts as exited with its code;
            // killed_by is for one the signal itself ended.
            status_ = WIFSIGNALED(status) ? ExitStatus::killed_by(WTERMSIG(status))
                                          : ExitStatus::exited(WEXITSTATUS(status));
            break;
        }
        if (Clock::now() >= end) {
            break;
        }
        std::this_thread::sleep_for(read_again);
    }
    return status_;
}

std::string WindowSession::errors() const {
    std::string text;
    char buffer[512];
    ssize_t got = 0;
    // Blocks until the pipe's last writer has closed it, so call it once the program has ended.
    // What is read is used up: a second call finds no text.
    while ((got = ::read(err_fd_, buffer, sizeof buffer)) > 0) {
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
}

}  // namespace cpushow::testing
