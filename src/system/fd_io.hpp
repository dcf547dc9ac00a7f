#pragma once

#include <functional>
#include <string_view>

namespace cpushow {

// Writes all of `data` to `fd`, going on after partial writes, EINTR and
// EAGAIN (waiting for the descriptor to take more). `interrupted` is asked
// after every EINTR and every partial write (a signal that arrives while a
// write waits cuts it short rather than failing it) and may throw to abandon
// the write. Returns false when the descriptor fails for good (EIO, EPIPE, ...).
bool write_all(int fd, std::string_view data, const std::function<void()>& interrupted = {});

}  // namespace cpushow
