#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>

#include "e2e/pty_session.hpp"

namespace cpushow::testing {
namespace {

// The terminal's reported size is outside input: the window fields go up to
// 65535, and every margin cell is drawn, so the size drawn for must be capped.
TEST(HugeTerminal, AnAbsurdReportedSizeWritesABoundedFrameAndStillEnds) {
    winsize huge{};
    huge.ws_row = 60000;
    huge.ws_col = 60000;
    int master = -1;
    const pid_t child = forkpty(&master, nullptr, nullptr, &huge);
    ASSERT_GE(child, 0);
    if (child == 0) {
        const std::string binary = program_binary();
        char* const argv[] = {const_cast<char*>(binary.c_str()), nullptr};
        char* const envp[] = {const_cast<char*>("TERM=xterm-256color"),
                              const_cast<char*>("COLORTERM=truecolor"),
                              const_cast<char*>("LANG=C.UTF-8"), nullptr};
        execve(binary.c_str(), argv, envp);
        _exit(127);
    }
    // Read until the first frame has ended (its closing synchronised-update
    // sequence), or the failure guard runs out.
    std::string output;
    const auto guard = std::chrono::steady_clock::now() + failure_timeout;
    while (output.find("\x1b[?2026l") == std::string::npos &&
           std::chrono::steady_clock::now() < guard) {
        pollfd in{master, POLLIN, 0};
        if (poll(&in, 1, 100) > 0) {
            char bytes[65536];
            const ssize_t count = read(master, bytes, sizeof bytes);
            if (count <= 0) {
                break;
            }
            output.append(bytes, static_cast<std::size_t>(count));
        }
    }
    EXPECT_NE(output.find("\x1b[?2026l"), std::string::npos) << "no whole first frame";
    EXPECT_LT(output.size(), std::size_t{8} << 20) << "the first frame is not bounded";

    kill(child, SIGTERM);
    std::string rest;
    int status = 0;
    // Keep reading so that the program's last writes never block.
    while (waitpid(child, &status, WNOHANG) == 0) {
        pollfd in{master, POLLIN, 0};
        if (poll(&in, 1, 50) > 0) {
            char bytes[65536];
            if (read(master, bytes, sizeof bytes) <= 0) {
                waitpid(child, &status, 0);
                break;
            }
        }
    }
    close(master);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
}

}  // namespace
}  // namespace cpushow::testing
