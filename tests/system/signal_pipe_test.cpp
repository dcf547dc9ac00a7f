#include "system/signal_pipe.hpp"

#include <gtest/gtest.h>
#include <poll.h>

#include <algorithm>
#include <csignal>

namespace cpushow {
namespace {

bool readable(int fd) {
    pollfd watched{fd, POLLIN, 0};
    return ::poll(&watched, 1, 0) == 1;
}

// A wait asks pending() instead of reading an empty pipe; so pending() must
// say yes from the moment a signal is recorded until take() gives it, and the
// pipe must stay readable for the poll until then.
TEST(SignalPipe, APendingSignalIsKnownWithoutAReadUntilItIsTaken) {
    SignalPipe signals;
    EXPECT_FALSE(SignalPipe::pending());
    EXPECT_FALSE(readable(signals.fd()));

    ::raise(SIGWINCH);

    EXPECT_TRUE(SignalPipe::pending());
    EXPECT_TRUE(readable(signals.fd()));
    EXPECT_EQ(signals.take(), SignalPipe::bit(SIGWINCH));
    EXPECT_FALSE(SignalPipe::pending());
    EXPECT_FALSE(readable(signals.fd()));
    EXPECT_EQ(signals.take(), 0U);
}

// The disposition of a signal, set for a test and put back after it.
class Disposition {
public:
    Disposition(int signo, void (*handler)(int)) : signo_(signo) {
        struct sigaction action {};
        action.sa_handler = handler;
        sigemptyset(&action.sa_mask);
        sigaction(signo_, &action, &before_);
    }
    ~Disposition() { sigaction(signo_, &before_, nullptr); }
    Disposition(const Disposition&) = delete;
    Disposition& operator=(const Disposition&) = delete;

private:
    int signo_;
    struct sigaction before_ {};
};

bool is_ignored(int signo) {
    struct sigaction current {};
    sigaction(signo, nullptr, &current);
    return (current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_IGN;
}

// nohup's SIGHUP, a trapped SIGINT, a background job's: an ending signal
// ignored when the pipe is made goes on being ignored while it is there (not
// recorded, nothing to read) and after it has gone; one that was not
// ignored is recorded as the ending.
TEST(SignalPipe, AnEndingSignalIgnoredOnEntryStaysIgnored) {
    for (const int signo : {SIGHUP, SIGINT, SIGTERM, SIGQUIT, SIGPIPE, SIGRTMIN + 2}) {
        const Disposition ignored(signo, SIG_IGN);
        {
            SignalPipe signals;
            ::raise(signo);
            EXPECT_EQ(SignalPipe::ending_signal(), 0) << signal_name(signo);
            EXPECT_FALSE(readable(signals.fd())) << signal_name(signo);
            EXPECT_TRUE(is_ignored(signo)) << signal_name(signo);
        }
        EXPECT_TRUE(is_ignored(signo)) << signal_name(signo);
    }
    // Beside an ignored one, another is still answered.
    const Disposition ignored(SIGHUP, SIG_IGN);
    const Disposition plain(SIGUSR1, SIG_DFL);
    SignalPipe signals;
    ::raise(SIGHUP);
    ::raise(SIGUSR1);
    EXPECT_EQ(SignalPipe::ending_signal(), SIGUSR1);
    EXPECT_TRUE(readable(signals.fd()));
}

TEST(EndingSignals, AreEverySignalWhoseDefaultActionEndsAProcess) {
    const std::vector<int> ending = ending_signals();
    const auto ends = [&ending](int signo) {
        return std::find(ending.begin(), ending.end(), signo) != ending.end();
    };
    for (const int signo : {SIGHUP,  SIGINT,  SIGQUIT,   SIGTRAP,  SIGUSR1,      SIGUSR2,   SIGPIPE,
                            SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU,  SIGXFSZ,      SIGVTALRM, SIGPROF,
                            SIGIO,   SIGPWR,  SIGSYS,    SIGRTMIN, SIGRTMIN + 3, SIGRTMAX}) {
        EXPECT_TRUE(ends(signo)) << signal_name(signo);
    }
    // Stops, ignored by default, SIGKILL, and the crash signals the terminal guard answers.
    for (const int signo : {SIGTSTP, SIGTTIN, SIGTTOU, SIGSTOP, SIGCONT, SIGCHLD, SIGURG, SIGWINCH,
                            SIGKILL, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
        EXPECT_FALSE(ends(signo)) << signal_name(signo);
    }
}

TEST(SignalNames, RealTimeSignalsAreNamedFromSIGRTMIN) {
    EXPECT_EQ(signal_name(SIGTERM), "SIGTERM");
    EXPECT_EQ(signal_name(SIGHUP), "SIGHUP");
    EXPECT_EQ(signal_name(SIGRTMIN), "SIGRTMIN");
    EXPECT_EQ(signal_name(SIGRTMIN + 3), "SIGRTMIN+3");
}

}  // namespace
}  // namespace cpushow
