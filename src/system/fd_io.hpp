#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string_view>

#include "system/unique_fd.hpp"

namespace cpushow {

// Writes all of `data` to `fd`, going on after partial writes, EINTR and
// EAGAIN (waiting for the descriptor to take more). `interrupted` is asked
// after every EINTR and every partial write (a signal that arrives while a
// write waits cuts it short rather than failing it), told how many bytes of
// `data` are written so far (none, when the write was interrupted before
// its first byte), and may throw to abandon the write. Returns false when
// the descriptor fails for good (EIO, EPIPE, ...).
[[nodiscard]] bool write_all(int fd, std::string_view data,
                             const std::function<void(std::size_t written)>& interrupted = {});

// A description of its own of the file `fd` refers to (a terminal), opened
// for writing without blocking: a write to it never waits, and the flag is
// not set on the description `fd` shares with the shell. Invalid when the
// file cannot be opened again.
UniqueFd open_nonblocking_writer(int fd);

// Writes as much of `data` to `fd` as it takes before `give_up`, waiting for
// room in between: for a terminal that has stopped taking output, the wait
// ends. Small pieces at a time, so that a descriptor that does block cannot
// block for long once poll has said there is room. Returns whether all of
// it was written.
[[nodiscard]] bool write_before(int fd, std::string_view data,
                                std::chrono::steady_clock::time_point give_up);

}  // namespace cpushow
