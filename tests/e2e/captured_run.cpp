/*
 * Runs a program to its end as a child process and gathers what it wrote and how it ended. The
 * argument and environment arrays are built first; then the child rewires its standard streams and
 * execs, while the parent drains the pipes until each reaches end of file. Only then is the child
 * reaped and its wait status turned into an ExitStatus.
 */
#include "e2e/captured_run.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>

namespace cpushow::testing {

namespace {

using Clock = std::chrono::steady_clock;

std::runtime_error failure(const std::string& what) {
    return std::runtime_error(what + ": " + std::strerror(errno));
}

}  // namespace

CapturedRun run_captured(const std::vector<std::string>& arguments, const CapturedStreams& streams,
                         const TerminalEnvironment& environment, const std::string& binary) {
    // Everything the child needs, made before the fork.
    std::vector<std::string> argument_texts{binary};
    argument_texts.insert(argument_texts.end(), arguments.begin(), arguments.end());
    std::vector<std::string> environment_texts = environment.entries();
    // The arrays hold pointers into the strings, so neither vector of texts may grow or change
    // between here and the exec.
    std::vector<char*> argv;
    for (auto& text : argument_texts) {
        argv.push_back(text.data());
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& text : environment_texts) {
        envp.push_back(text.data());
    }
    envp.push_back(nullptr);

    int out_pipe[2] = {-1, -1};
    int err_pipe[2] = {-1, -1};
    const bool out_captured = streams.out_fd == -1;
    if ((out_captured && ::pipe2(out_pipe, O_CLOEXEC) != 0) || ::pipe2(err_pipe, O_CLOEXEC) != 0) {
        throw failure("pipe2");
    }
    const pid_t child = ::fork();
    if (child < 0) {
        throw failure("fork");
    }
    // Up to the exec the child makes plain system calls and allocates nothing: another thread of
    // the parent may have held the heap lock at the fork.
    if (child == 0) {
        ::setsid();  // no controlling terminal: only the streams given reach one
        const int in_fd = streams.in_fd >= 0 ? streams.in_fd : ::open("/dev/null", O_RDONLY);
        ::dup2(in_fd, STDIN_FILENO);
        ::dup2(streams.out_fd >= 0 ? streams.out_fd : out_pipe[1], STDOUT_FILENO);
        ::dup2(err_pipe[1], STDERR_FILENO);
        ::close_range(STDERR_FILENO + 1, ~0U, 0);
        if (streams.in_fd == CapturedStreams::closed) {
            ::close(STDIN_FILENO);
        }
        if (streams.out_fd == CapturedStreams::closed) {
            ::close(STDOUT_FILENO);
        }
        // Ignored signals stay ignored across an exec, so without this the parent's settings would
        // reach the program.
        for (int signo = 1; signo < 32; ++signo) {
            ::signal(signo, SIG_DFL);
        }
        ::execve(binary.c_str(), argv.data(), envp.data());
        // Unlike exit, this runs no atexit handlers and flushes no stdio buffers copied from the
        // parent.
        _exit(127);
    }

    CapturedRun run;
    struct Stream {
        int fd;
        std::string* text;
    };
    std::vector<Stream> open_streams;
    // The parent must drop its own write ends, or its reads would never see end of file.
    if (out_captured) {
        ::close(out_pipe[1]);
        open_streams.push_back({out_pipe[0], &run.out});
    }
    ::close(err_pipe[1]);
    open_streams.push_back({err_pipe[0], &run.err});

    const auto deadline = Clock::now() + failure_timeout;
    while (!open_streams.empty()) {
        std::vector<pollfd> watched;
        for (const auto& stream : open_streams) {
            watched.push_back({stream.fd, POLLIN, 0});
        }
        // Worked out anew each round, so steady output cannot push the deadline back.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
            throw std::runtime_error("the program did not end");
        }
        if (::poll(watched.data(), watched.size(), static_cast<int>(left.count())) < 0 &&
            errno != EINTR) {
            throw failure("poll");
        }
        // Entry i of watched matches entry i of open_streams; going backwards, an erase shifts
        // only entries already visited. After EINTR each revents is still 0, so nothing is read.
        for (std::size_t i = watched.size(); i-- > 0;) {
            if (watched[i].revents == 0) {
                continue;
            }
            char buffer[4096];
            const ssize_t count = ::read(watched[i].fd, buffer, sizeof buffer);
            if (count > 0) {
                open_streams[i].text->append(buffer, static_cast<std::size_t>(count));
            } else if (count == 0 || errno != EINTR) {
                ::close(watched[i].fd);
                open_streams.erase(open_streams.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            throw failure("waitpid");
        }
    }
    // Without WUNTRACED waitpid reports no stops, so a status that is not a signal's is an exit
    // code.
    run.status = WIFSIGNALED(status) ? ExitStatus::killed_by(WTERMSIG(status))
                                     : ExitStatus::exited(WEXITSTATUS(status));
    return run;
}

}  // namespace cpushow::testing
