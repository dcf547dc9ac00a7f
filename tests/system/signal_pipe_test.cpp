#include "system/signal_pipe.hpp"

#include <gtest/gtest.h>
#include <poll.h>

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

}  // namespace
}  // namespace cpushow
