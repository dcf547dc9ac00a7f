// A display that takes the connection and never answers (a stuck X server,
// a stale forwarded display): the window's opening is bounded, and the
// ending signals still end it at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <csignal>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "e2e/pty_session.hpp"
#include "system/unique_fd.hpp"
#include "window/opening_watch.hpp"

namespace cpushow::testing {
namespace {

using Clock = std::chrono::steady_clock;

// An X display of a number of its own whose socket (in the abstract
// namespace, where the X library looks first) is listened on and never
// answered: connections are taken, and nothing is ever written back.
class SilentDisplay {
public:
    SilentDisplay() {
        for (int number = 600; number < 700 && name_.empty(); ++number) {
            UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
            path.copy(address.sun_path + 1, sizeof address.sun_path - 2);
            const auto size =
                static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size());
            if (::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), size) == 0 &&
                ::listen(socket.get(), 8) == 0) {
                listener_ = std::move(socket);
                name_ = ":" + std::to_string(number);
            }
        }
        if (name_.empty()) {
            throw std::runtime_error("no display number free for a silent display");
        }
    }

    const std::string& name() const { return name_; }

    // Waits for a connection and keeps it open; false when none came in time.
    bool take_connection(std::chrono::milliseconds timeout) {
        pollfd ready{listener_.get(), POLLIN, 0};
        if (::poll(&ready, 1, static_cast<int>(timeout.count())) != 1) {
            return false;
        }
        UniqueFd connection(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (!connection.valid()) {
            return false;
        }
        connections_.push_back(std::move(connection));
        return true;
    }

private:
    UniqueFd listener_;
    std::string name_;
    std::vector<UniqueFd> connections_;
};

// The program with --window on `display`, its standard error read back.
class WindowRun {
public:
    explicit WindowRun(const std::string& display) {
        std::array<int, 2> err{};
        if (::pipe2(err.data(), O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe2 failed");
        }
        const std::string binary = program_binary();
        std::string display_variable = "DISPLAY=" + display;
        std::string lang = "LANG=C.UTF-8";
        std::vector<char*> argv = {const_cast<char*>(binary.c_str()), const_cast<char*>("--window"),
                                   nullptr};
        std::vector<char*> envp = {display_variable.data(), lang.data(), nullptr};
        pid_ = ::fork();
        if (pid_ == 0) {
            for (int signo = 1; signo < NSIG; ++signo) {
                ::signal(signo, SIG_DFL);
            }
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, STDIN_FILENO);
            ::dup2(null, STDOUT_FILENO);
            ::dup2(err[1], STDERR_FILENO);
            ::execve(binary.c_str(), argv.data(), envp.data());
            ::_exit(127);
        }
        ::close(err[1]);
        err_.reset(err[0]);
        process_.reset(static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0)));
    }
    ~WindowRun() {
        if (!status_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    WindowRun(const WindowRun&) = delete;
    WindowRun& operator=(const WindowRun&) = delete;

    void send_signal(int signo) const { ::kill(pid_, signo); }

    // How it ended, once it has; none when it goes on past `timeout`.
    std::optional<ExitStatus> wait_exit(std::chrono::milliseconds timeout) {
        pollfd ended{process_.get(), POLLIN, 0};
        if (!status_ && ::poll(&ended, 1, static_cast<int>(timeout.count())) == 1) {
            int status = 0;
            ::waitpid(pid_, &status, 0);
            status_ = WIFSIGNALED(status) ? ExitStatus::killed_by(WTERMSIG(status))
                                          : ExitStatus::exited(WEXITSTATUS(status));
        }
        return status_;
    }

    // What it wrote to standard error, once it has ended.
    std::string errors() const {
        std::string text;
        std::array<char, 4096> chunk{};
        for (ssize_t got; (got = ::read(err_.get(), chunk.data(), chunk.size())) > 0;) {
            text.append(chunk.data(), static_cast<std::size_t>(got));
        }
        return text;
    }

private:
    pid_t pid_ = -1;
    UniqueFd err_;
    UniqueFd process_;
    std::optional<ExitStatus> status_;
};

// Left alone, the program gives up on the display after its patience, well
// within ten seconds, with one line of 80 columns at most that names the
// display it was given.
TEST(SilentDisplay, TheWindowGivesUpWithOneLineNamingTheDisplay) {
    static_assert(window_opening_patience < std::chrono::seconds(10));
    SilentDisplay display;
    const auto started = Clock::now();
    WindowRun run(display.name());
    ASSERT_TRUE(display.take_connection(failure_timeout)) << "the program never connected";

    const auto status = run.wait_exit(std::chrono::seconds(10));

    ASSERT_TRUE(status.has_value()) << "still waiting for the display after 10 s";
    EXPECT_EQ(*status, ExitStatus::exited(1));
    EXPECT_GE(Clock::now() - started, window_opening_patience);
    const std::string said = run.errors();
    EXPECT_EQ(said, "cpushow: cannot open a window: the display " + display.name() +
                        " has not answered in 8 seconds\n");
    EXPECT_LE(said.size(), 81U);
}

// Ctrl-C at the shell (SIGINT) or SIGTERM while the program waits for the
// display ends it at once, by that signal, with nothing said.
TEST(SilentDisplay, AnEndingSignalEndsTheWaitAtOnceByThatSignal) {
    for (const int signo : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sigabbrev_np(signo));
        SilentDisplay display;
        WindowRun run(display.name());
        ASSERT_TRUE(display.take_connection(failure_timeout)) << "the program never connected";

        run.send_signal(signo);

        const auto status = run.wait_exit(std::chrono::seconds(2));
        ASSERT_TRUE(status.has_value()) << "still waiting for the display";
        EXPECT_EQ(*status, ExitStatus::killed_by(signo));
        EXPECT_EQ(run.errors(), "");
    }
}

}  // namespace
}  // namespace cpushow::testing
