#include "system/fd_io.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace cpushow {

bool write_all(int fd, std::string_view data, const std::function<void()>& interrupted) {
    while (!data.empty()) {
        const ssize_t written = ::write(fd, data.data(), data.size());
        if (written > 0) {
            data.remove_prefix(static_cast<std::size_t>(written));
            // A blocking write comes back short when a signal cuts its wait
            // for the terminal: the signal may end the write as EINTR would.
            if (!data.empty() && interrupted) {
                interrupted();
            }
            continue;
        }
        if (written < 0 && errno == EINTR) {
            if (interrupted) {
                interrupted();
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
                    interrupted();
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

}  // namespace cpushow
