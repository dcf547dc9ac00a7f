/*
 * Runs an Xvfb process for a test and holds an Xlib connection to it. The constructor forks the
 * server, reads its display number from a pipe and connects under that name; the destructor takes
 * both down again. Xlib errors land in one flag shared by the process, which take_error reads and
 * clears.
 */
#include "x_display.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <stdexcept>
#include <string>
#include <utility>

#include "e2e/pty_session.hpp"

namespace cpushow::testing {
namespace {

// Xlib reports errors to one handler for the whole process; this records that
// one came, for the connection that asks next.
bool x_error_seen = false;

int record_error(Display* /*display*/, XErrorEvent* /*error*/) {
    x_error_seen = true;
    return 0;
}

}  // namespace

VirtualDisplay::VirtualDisplay(int width, int height) {
    std::array<int, 2> pipe_fds{};
    if (::pipe2(pipe_fds.data(), O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    server_ = ::fork();
    if (server_ == 0) {
        // The server writes the number of the display it found free to fd 3.
        ::dup2(pipe_fds[1], 3);
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", screen.c_str(), "-nolisten",
                 "tcp", "-noreset", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipe_fds[1]);
    std::string number;
    pollfd readable{pipe_fds[0], POLLIN, 0};
    // Reads up to the newline, so "99\n" gives "99". The timeout starts anew for each byte. If the
    // exec fails, the child's exit closes the last write end, read returns 0 and the number stays
    // empty.
    while (::poll(&readable, 1, static_cast<int>(failure_timeout.count())) > 0) {
        char byte = 0;
        if (::read(pipe_fds[0], &byte, 1) != 1 || byte == '\n') {
            break;
        }
        number += byte;
    }
    ::close(pipe_fds[0]);
    if (number.empty()) {
        ::kill(server_, SIGKILL);
        ::waitpid(server_, nullptr, 0);
        throw std::runtime_error("Xvfb did not start");
    }
    name_ = ":" + number;
    XSetErrorHandler(record_error);
    connection_ = XOpenDisplay(name_.c_str());
    // A throwing constructor runs no destructor, so the child is stopped and reaped here.
    if (connection_ == nullptr) {
        ::kill(server_, SIGTERM);
        ::waitpid(server_, nullptr, 0);
        throw std::runtime_error("cannot connect to Xvfb on " + name_);
    }
}

bool VirtualDisplay::take_error() {
    // Requests are buffered and errors come back later; the round trip brings in those of earlier
    // requests before the flag is read.
    XSync(connection_, False);
    return std::exchange(x_error_seen, false);
}

VirtualDisplay::~VirtualDisplay() {
    // Closed while the server still runs: Xlib ends the process when it finds a connection broken.
    XCloseDisplay(connection_);
    ::kill(server_, SIGTERM);
    ::waitpid(server_, nullptr, 0);
}

}  // namespace cpushow::testing
