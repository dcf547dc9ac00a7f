#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "e2e/pty_session.hpp"
#include "support/vterm_screen.hpp"

// The show inside the terminal multiplexers people run it in, each started
// by the test itself on a private socket, its screen read back with the
// multiplexer's own capture.
namespace cpushow::testing {

// A directory of its own under $TMPDIR (or /tmp), mode 0700, removed with
// everything in it at the end.
class TemporaryDirectory {
public:
    TemporaryDirectory();
    ~TemporaryDirectory();
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Runs a program (searched in PATH) with these arguments and the
// environment with `extra` ("NAME=value") added; its standard output, or
// empty when it cannot be run. Its standard input is /dev/null.
std::string command_output(const std::vector<std::string>& arguments,
                           const std::vector<std::string>& extra = {});

// Whether a program of this name is on PATH.
bool on_path(const std::string& name);

// Asks `done` until it holds or `timeout` passes, a short while between
// tries: for states only the multiplexer's capture can show. False on timeout.
bool poll_until(const std::function<bool()>& done,
                std::chrono::milliseconds timeout = failure_timeout);

// A tmux server on a socket in a directory of its own, with no
// configuration file, killed at the end.
class TmuxServer {
public:
    TmuxServer();
    ~TmuxServer();
    TmuxServer(const TmuxServer&) = delete;
    TmuxServer& operator=(const TmuxServer&) = delete;

    // tmux with these arguments on this server; its output.
    std::string tmux(const std::vector<std::string>& arguments) const;
    // A detached session of rows x columns running `command` (a program and
    // its arguments).
    void start(int rows, int columns, const std::vector<std::string>& command) const;
    // The pane as tmux has it (capture-pane -p -e -N: its text with the
    // colours and attributes), drawn into `screen` from its top-left cell.
    void capture(VtermScreen& screen) const;
    const std::string& directory() const { return directory_.path(); }

private:
    TemporaryDirectory directory_;
    std::string socket_;
};

}  // namespace cpushow::testing
