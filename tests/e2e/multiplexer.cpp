/*
 * Runs programs and collects what they print, and on top of that drives a private tmux server.
 * Every tmux call goes through command_output, which spawns the client, reads its standard output
 * to the end and reaps it. The first start creates the server on a socket inside the temporary
 * directory, and capture replays the pane's text into a VtermScreen. Failures to spawn come back
 * as empty output, not as errors, so callers poll for the state they expect.
 */
#include "e2e/multiplexer.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace cpushow::testing {

namespace {

// The pointers lead into the strings themselves, so `texts` must outlive the result and stay
// unchanged while it is used.
std::vector<char*> pointers_to(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

TemporaryDirectory::TemporaryDirectory() {
    const char* base = std::getenv("TMPDIR");
    // mkdtemp writes the chosen name over the X's in place, so the pattern has to be a writable
    // string.
    std::string pattern =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/cpushow-test-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a temporary directory");
    }
    path_ = pattern;
}

TemporaryDirectory::~TemporaryDirectory() {
    // With an error code, remove_all reports a failed removal there, not by a filesystem exception
    // out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string command_output(const std::vector<std::string>& arguments,
                           const std::vector<std::string>& extra) {
    std::vector<std::string> argv = arguments;
    std::vector<std::string> envp;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        envp.emplace_back(*entry);
    }
    envp.insert(envp.end(), extra.begin(), extra.end());
    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
        return {};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
    pid_t pid = -1;
    auto argv_pointers = pointers_to(argv);
    auto envp_pointers = pointers_to(envp);
    const int spawned = ::posix_spawnp(&pid, argv[0].c_str(), &actions, nullptr,
                                       argv_pointers.data(), envp_pointers.data());
    // The parent's copy of the write end is closed before reading: while it stayed open, the read
    // loop would never see end of file.
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_fds[1]);
    std::string output;
    if (spawned == 0) {
        char buffer[4096];
        // Output is drained before waitpid, as a child that fills the pipe blocks until someone
        // reads it.
        for (;;) {
            const ssize_t count = ::read(pipe_fds[0], buffer, sizeof buffer);
            if (count > 0) {
                output.append(buffer, static_cast<std::size_t>(count));
            } else if (count == 0 || errno != EINTR) {
                break;
            }
        }
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    ::close(pipe_fds[0]);
    return output;
}

bool on_path(const std::string& name) {
    // The name travels as $0, so the shell never parses it as code.
    return !command_output({"sh", "-c", "command -v \"$0\"", name}).empty();
}

bool poll_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Asked before the clock is checked, so even a zero timeout gets one try.
        if (done()) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

TmuxServer::TmuxServer() : socket_(directory_.path() + "/socket") {}

// Runs before the members are destroyed, so the socket's directory still exists for this call.
TmuxServer::~TmuxServer() { tmux({"kill-server"}); }

std::string TmuxServer::tmux(const std::vector<std::string>& arguments) const {
    std::vector<std::string> command = {"tmux", "-S", socket_, "-f", "/dev/null"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command_output(command);
}

void TmuxServer::start(int rows, int columns, const std::vector<std::string>& command) const {
    std::vector<std::string> arguments = {
        "new-session",       "-d", "-s", "show", "-x", std::to_string(columns), "-y",
        std::to_string(rows)};
    arguments.insert(arguments.end(), command.begin(), command.end());
    tmux(arguments);
}

void TmuxServer::capture(VtermScreen& screen) const {
    std::istringstream lines(tmux({"capture-pane", "-p", "-e", "-N", "-t", "show"}));
    // Attributes are reset first, so that the erase does not fill the screen with a colour left by
    // an earlier capture.
    screen.feed("\x1b[0m\x1b[2J");
    int row = 0;
    for (std::string line; std::getline(lines, line) && row < screen.rows(); ++row) {
        // Each line is placed by its own cursor address, counted from 1 (row 0 gives ESC [1H), so
        // a full-width line cannot scroll or shift the next.
        screen.feed("\x1b[" + std::to_string(row + 1) + "H" + line);
    }
}

}  // namespace cpushow::testing
