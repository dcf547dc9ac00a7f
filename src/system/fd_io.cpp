#include "system/fd_io.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

namespace cpushow {

bool write_all(int fd, std::string_view data,
               const std::function<void(std::size_t written)>& interrupted) {
    const std::size_t size = data.size();
    while (!data.empty()) {
        const ssize_t written = ::write(fd, data.data(), data.size());
        if (written > 0) {
            data.remove_prefix(static_cast<std::size_t>(written));
            // A blocking write comes back short when a signal cuts its wait
            // for the terminal: the signal may end the write as EINTR would.
            if (!data.empty() && interrupted) {
                interrupted(size - data.size());
            }
            continue;
        }
        if (written < 0 && errno == EINTR) {
            if (interrupted) {
                interrupted(size - data.size());
            }
            continue;
        }
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd out{fd, POLLOUT, 0};
            if (::poll(&out, 1, 1000) < 0) {
                if (errno != EINTR) {
                    return false;
                }
                if (interrupted) {
                    interrupted(size - data.size());
                }
                continue;
            }
            if ((out.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
                return false;
            }
            continue;
        }
        return false;
    }
    return true;
}

UniqueFd open_nonblocking_writer(int fd) {
    // Opening the file again, rather than dup(2), gives a description of its own.
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    return UniqueFd(::open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
}

bool write_before(int fd, std::string_view data, std::chrono::steady_clock::time_point give_up) {
    using Clock = std::chrono::steady_clock;
    // A terminal says it has room once its output queue holds less than 256
    // bytes: a blocking descriptor is given no more than that at a time.
    constexpr std::size_t piece = 256;
    // One that never blocks is written to without asking first: a slow
    // terminal may take a few bytes long before it says it has room.
    const bool never_blocks = (::fcntl(fd, F_GETFL) & O_NONBLOCK) != 0;
    bool room = never_blocks;
    while (!data.empty()) {
        if (room) {
            const ssize_t written =
                ::write(fd, data.data(), never_blocks ? data.size() : std::min(data.size(), piece));
            if (written > 0) {
                data.remove_prefix(static_cast<std::size_t>(written));
                room = never_blocks;
                continue;
            }
            if (written < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
                return false;
            }
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(give_up - Clock::now());
        if (left.count() <= 0) {
            return false;
        }
        pollfd out{fd, POLLOUT, 0};
        const int ready = ::poll(&out, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        // A hang-up or an error shows in the write itself.
        if (ready <= 0 || (out.revents & POLLNVAL) != 0) {
            return false;
        }
        room = true;
    }
    return true;
}

}  // namespace cpushow
