#include "terminal/host/terminal_guard.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

#include "guard_pty.hpp"
#include "system/fd_io.hpp"
#include "system/unique_fd.hpp"
#include "terminal/common/terminal_modes.hpp"

namespace cpushow {
namespace {

using Pty = GuardPty;

extern "C" void test_handler(int /*signo*/) {}

// While the terminal is taken a crash gives it back; once it is given back
// the crash signals are answered as they were before, not by the default.
TEST(TerminalGuard, GivingTheTerminalBackPutsBackTheCrashHandlersFound) {
    Pty pty;
    struct sigaction custom {};
    custom.sa_handler = test_handler;
    sigemptyset(&custom.sa_mask);
    struct sigaction ignored {};
    ignored.sa_handler = SIG_IGN;
    sigemptyset(&ignored.sa_mask);
    struct sigaction bus_before {};
    struct sigaction fpe_before {};
    ASSERT_EQ(sigaction(SIGBUS, &custom, &bus_before), 0);
    ASSERT_EQ(sigaction(SIGFPE, &ignored, &fpe_before), 0);
    {
        TerminalGuard guard(pty.slave.get(), pty.slave.get());
        for (int round = 0; round < 2; ++round) {  // as a stop and continue does
            guard.take();
            struct sigaction now {};
            sigaction(SIGBUS, nullptr, &now);
            EXPECT_NE(now.sa_handler, test_handler) << "no restore armed while taken";
            guard.release();
            sigaction(SIGBUS, nullptr, &now);
            EXPECT_EQ(now.sa_handler, test_handler);
            sigaction(SIGFPE, nullptr, &now);
            EXPECT_EQ(now.sa_handler, SIG_IGN);
        }
    }
    sigaction(SIGBUS, &bus_before, nullptr);
    sigaction(SIGFPE, &fpe_before, nullptr);
}

// Whether the terminal takes output now: a write that cannot wait succeeds.
bool takes_output(const Pty& pty) {
    const UniqueFd writer = open_nonblocking_writer(pty.slave.get());
    return ::write(writer.get(), "x", 1) == 1;
}

// Output stopped before the start (a Ctrl-S) is resumed when the terminal is
// taken; stopped while it is taken, the terminal is still given back, its
// settings as found, without waiting for the output to drain.
TEST(TerminalGuard, TakingResumesStoppedOutputAndGivingBackDoesNotWaitForIt) {
    Pty pty;
    termios found{};
    ASSERT_EQ(tcgetattr(pty.slave.get(), &found), 0);
    ASSERT_EQ(tcflow(pty.slave.get(), TCOOFF), 0);
    ASSERT_FALSE(takes_output(pty));
    TerminalGuard guard(pty.slave.get(), pty.slave.get());
    guard.take();
    EXPECT_TRUE(takes_output(pty));

    ASSERT_EQ(tcflow(pty.slave.get(), TCOOFF), 0);
    guard.release();
    termios now{};
    ASSERT_EQ(tcgetattr(pty.slave.get(), &now), 0);
    EXPECT_EQ(now.c_lflag, found.c_lflag);
    EXPECT_EQ(now.c_iflag, found.c_iflag);
    EXPECT_EQ(now.c_oflag, found.c_oflag);
    tcflow(pty.slave.get(), TCOON);
}

// Everything the guard has written to the terminal so far.
std::string written(const Pty& pty) {
    std::string bytes;
    char buffer[4096];
    ssize_t count = 0;
    while ((count = ::read(pty.master.get(), buffer, sizeof buffer)) > 0) {
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
    return bytes;
}

// A setting of the terminal's own kept for the show goes out when it is kept
// and at every take after the screen modes, and is put back on every give-back
// before them, a reassertion's (out and in again) included; changing only
// what is put back sends nothing.
TEST(TerminalGuard, AKeptSettingIsSetAtEveryTakeAndPutBackAtEveryGiveBack) {
    constexpr std::string_view on = "<on>";
    constexpr std::string_view off = "<off>";
    Pty pty;
    TerminalGuard guard(pty.slave.get(), pty.slave.get());
    guard.take();
    written(pty);
    guard.keep_setting(on, {});
    EXPECT_EQ(written(pty), on);
    guard.keep_setting(on, off);
    EXPECT_EQ(written(pty), "");
    guard.release();
    const std::string released = written(pty);
    EXPECT_EQ(released.find(off), 0U) << released;
    guard.take();
    const std::string taken = written(pty);
    EXPECT_EQ(taken.find(on), taken.size() - on.size()) << taken;
    guard.reassert();
    const std::string reasserted = written(pty);
    EXPECT_LT(reasserted.find(off), reasserted.find("\x1b[?1049l")) << reasserted;
    EXPECT_GT(reasserted.rfind(on), reasserted.rfind("\x1b[?1049h")) << reasserted;
    guard.keep_setting(on, {});
    guard.release();
    EXPECT_EQ(written(pty).find(off), std::string::npos);
}

// A crash while a setting is kept puts it back before the modes, and the
// crash goes on.
TEST(TerminalGuard, ACrashPutsAKeptSettingBack) {
    constexpr std::string_view off = "<off>";
    Pty pty;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit no_core{0, 0};
        ::setrlimit(RLIMIT_CORE, &no_core);
        TerminalGuard guard(pty.slave.get(), pty.slave.get());
        guard.take();
        guard.keep_setting("<on>", off);
        std::abort();
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT) << status;
    const std::string bytes = written(pty);
    const std::size_t put_back = bytes.rfind(off);
    ASSERT_NE(put_back, std::string::npos) << bytes;
    EXPECT_LT(put_back, bytes.rfind(terminal_modes::leave));
}

}  // namespace
}  // namespace cpushow
