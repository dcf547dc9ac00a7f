#include "system/fd_io.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <sys/time.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <stdexcept>
#include <string>

namespace cpushow {
namespace {

using Clock = std::chrono::steady_clock;

struct Pipe {
    Pipe() {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe2");
        }
        read_end.reset(ends[0]);
        write_end.reset(ends[1]);
    }
    // Fills the pipe to the last byte, through a descriptor of its own that
    // never blocks, leaving the write end's own flags as they were.
    void fill() const {
        const UniqueFd writer = open_nonblocking_writer(write_end.get());
        const std::string block(4096, 'x');
        while (::write(writer.get(), block.data(), block.size()) > 0) {
        }
        while (::write(writer.get(), block.data(), 1) > 0) {
        }
    }
    std::string drain() const {
        std::string bytes;
        ::fcntl(read_end.get(), F_SETFL, O_NONBLOCK);
        char buffer[4096];
        for (ssize_t got; (got = ::read(read_end.get(), buffer, sizeof buffer)) > 0;) {
            bytes.append(buffer, static_cast<std::size_t>(got));
        }
        return bytes;
    }
    UniqueFd read_end;
    UniqueFd write_end;
};

TEST(FdIo, ANonBlockingWriterIsADescriptionOfItsOwn) {
    const Pipe pipe;
    const UniqueFd writer = open_nonblocking_writer(pipe.write_end.get());
    ASSERT_TRUE(writer.valid());
    EXPECT_NE(::fcntl(writer.get(), F_GETFL) & O_NONBLOCK, 0);
    EXPECT_EQ(::fcntl(pipe.write_end.get(), F_GETFL) & O_NONBLOCK, 0) << "the shared one changed";
    ASSERT_EQ(::write(writer.get(), "ab", 2), 2);
    EXPECT_EQ(pipe.drain(), "ab");
}

// Where there is room everything is written, in pieces to a descriptor that
// blocks; where none comes the write gives up rather than wait for ever,
// whether the descriptor blocks or not.
TEST(FdIo, AWriteBeforeADeadlineWritesWhatFitsAndGivesUpOnNoRoom) {
    const std::string text(10000, 'y');
    for (const bool blocking : {true, false}) {
        SCOPED_TRACE(blocking ? "blocking" : "non-blocking");
        const Pipe pipe;
        const UniqueFd writer = open_nonblocking_writer(pipe.write_end.get());
        const int fd = blocking ? pipe.write_end.get() : writer.get();
        EXPECT_TRUE(write_before(fd, text, Clock::now() + std::chrono::seconds(10)));
        EXPECT_EQ(pipe.drain(), text);

        pipe.fill();
        EXPECT_FALSE(write_before(fd, text, Clock::now() + std::chrono::milliseconds(50)));
        EXPECT_FALSE(write_before(fd, text, Clock::now()));
    }
}

// A SIGALRM handler installed without SA_RESTART for the scope's lifetime,
// and the signal sent after `delay`: a blocked write is cut short by it.
class InterruptingAlarm {
public:
    explicit InterruptingAlarm(std::chrono::milliseconds delay) {
        struct sigaction action {};
        action.sa_handler = [](int) {};
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGALRM, &action, &saved_);
        itimerval timer{};
        timer.it_value.tv_usec = static_cast<suseconds_t>(delay.count() * 1000);
        ::setitimer(ITIMER_REAL, &timer, nullptr);
    }
    ~InterruptingAlarm() {
        const itimerval off{};
        ::setitimer(ITIMER_REAL, &off, nullptr);
        ::sigaction(SIGALRM, &saved_, nullptr);
    }
    InterruptingAlarm(const InterruptingAlarm&) = delete;
    InterruptingAlarm& operator=(const InterruptingAlarm&) = delete;

private:
    struct sigaction saved_ {};
};

struct Abandoned {};

// A signal that cuts a blocked write short tells the interrupt how much is
// written so far: none when the pipe had no room at all (the write fails
// with EINTR before its first byte), else what fitted.
TEST(FdIo, AnInterruptedWriteSaysHowMuchIsWrittenSoFar) {
    const std::string text(100000, 'z');  // more than a pipe holds
    for (const bool full : {true, false}) {
        SCOPED_TRACE(full ? "no room" : "some room");
        const Pipe pipe;
        if (full) {
            pipe.fill();
        }
        std::optional<std::size_t> told;
        const InterruptingAlarm alarm(std::chrono::milliseconds(50));
        EXPECT_THROW(static_cast<void>(write_all(pipe.write_end.get(), text,
                                                 [&told](std::size_t written) {
                                                     told = written;
                                                     throw Abandoned{};
                                                 })),
                     Abandoned);
        ASSERT_TRUE(told) << "the interrupt was not asked";
        if (full) {
            EXPECT_EQ(*told, 0U);
        } else {
            EXPECT_GT(*told, 0U);
            EXPECT_EQ(*told, pipe.drain().size());
        }
    }
}

}  // namespace
}  // namespace cpushow
