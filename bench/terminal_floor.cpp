// The least a show in a terminal can cost: a program that writes the show's
// bytes and sleeps the show's waits, and does nothing else. It plays a
// script (floor_script.hpp) on its standard input and output, with the
// input raw so that a key reaches it at once, as the show's does.
//   terminal_floor SCRIPT
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "floor_script.hpp"
#include "system/wait_deadline.hpp"

namespace {

using namespace cpushow;
using namespace cpushow::bench;

bool read_file(const char* path, std::string& contents) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    char buffer[65536];
    ssize_t count = 0;
    while ((count = ::read(fd, buffer, sizeof buffer)) > 0) {
        contents.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(fd);
    return count == 0;
}

bool write_all_of(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

timespec timespec_of(WaitClock::duration left) {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
    return ns <= 0 ? timespec{0, 0}
                   : timespec{static_cast<time_t>(ns / 1'000'000'000),
                              static_cast<long>(ns % 1'000'000'000)};
}

// Until a read brings the key, whatever else comes before it.
void wait_for_key() {
    for (;;) {
        pollfd input{STDIN_FILENO, POLLIN, 0};
        if (::ppoll(&input, 1, nullptr, nullptr) < 0 && errno != EINTR) {
            return;
        }
        char bytes[256];
        const ssize_t count = ::read(STDIN_FILENO, bytes, sizeof bytes);
        if (count < 0 && errno != EINTR && errno != EAGAIN) {
            return;
        }
        if (count > 0 && std::string_view(bytes, static_cast<std::size_t>(count)).find(floor_key) !=
                             std::string_view::npos) {
            return;
        }
    }
}

// Until the deadline, with the input watched when a key could end the wait
// (what comes is read, as the show reads it, and the sleep goes on).
void sleep_until(WaitClock::time_point end, bool watch_input) {
    if (!watch_input) {
        const timespec at = timespec_of(end.time_since_epoch());
        while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
        }
        return;
    }
    for (auto now = WaitClock::now(); now < end; now = WaitClock::now()) {
        const timespec left = timespec_of(end - now);
        pollfd input{STDIN_FILENO, POLLIN, 0};
        if (::ppoll(&input, 1, &left, nullptr) > 0) {
            char bytes[256];
            if (::read(STDIN_FILENO, bytes, sizeof bytes) < 0 && errno != EINTR) {
                return;
            }
        }
    }
}

bool play(std::string_view script) {
    FloorStep step;
    while (next_floor_step(script, step)) {
        switch (step.kind) {
        case FloorStep::Kind::Write:
            if (!write_all_of(step.bytes)) {
                return false;
            }
            break;
        case FloorStep::Kind::Wait:
            if (const std::optional<WaitClock::time_point> end = wait_deadline(step.reason)) {
                sleep_until(*end, step.reason.key());
            } else {
                wait_for_key();
            }
            break;
        }
    }
    return script.empty();
}

}  // namespace

int main(int argc, char** argv) {
    std::string script;
    if (argc != 2 || !read_file(argv[1], script)) {
        std::fputs("usage: terminal_floor SCRIPT\n", stderr);
        return 2;
    }
    termios saved{};
    if (::tcgetattr(STDIN_FILENO, &saved) != 0) {
        std::fputs("terminal_floor: not a terminal\n", stderr);
        return 2;
    }
    termios raw = saved;
    raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | IXON);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    const bool played = play(script);
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    return played ? 0 : 1;
}
