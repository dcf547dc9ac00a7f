#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <ostream>
#include <string>

#include "e2e/captured_run.hpp"

namespace cpushow::testing {
namespace {

using ::testing::StartsWith;

// A pseudo-terminal pair outside any session, to hand to the program as one
// of its streams.
class Terminal {
public:
    Terminal() {
        if (::openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) {
            throw std::runtime_error("openpty failed");
        }
        ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
        ::tcgetattr(slave_, &settings_);
    }
    ~Terminal() {
        ::close(master_);
        ::close(slave_);
    }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    int slave() const { return slave_; }
    // Whether the terminal is as it was made: its settings, and nothing written to it.
    std::string changes() const {
        std::string changes;
        termios now{};
        ::tcgetattr(slave_, &now);
        changes += settings_difference(settings_, now);
        char byte = 0;
        if (::read(master_, &byte, 1) == 1) {
            changes += "something was written to the terminal\n";
        }
        return changes;
    }

private:
    int master_ = -1;
    int slave_ = -1;
    termios settings_{};
};

enum class Stream { Null, Pipe, Terminal };

struct StreamCase {
    const char* name;
    Stream in;
    Stream out;
    const char* message;  // the whole of standard error
};

// Test output names the case only.
void PrintTo(const StreamCase& value, std::ostream* out) { *out << value.name; }

const StreamCase stream_cases[] = {
    {"StdinNullStdoutPipe", Stream::Null, Stream::Pipe,
     "cpushow: needs a terminal as standard input and output (or --report, --window)\n"},
    {"StdinTerminalStdoutPipe", Stream::Terminal, Stream::Pipe,
     "cpushow: needs a terminal as standard output (or --report, --window)\n"},
    {"StdinNullStdoutTerminal", Stream::Null, Stream::Terminal,
     "cpushow: needs a terminal as standard input (or --report, --window)\n"},
};

class NotATerminal : public ::testing::TestWithParam<StreamCase> {};

// Unless both standard input and output are a terminal, the show does not
// start: one line on stderr naming what is not a terminal, exit code 1, and
// a terminal given as the other stream untouched.
TEST_P(NotATerminal, SaysItNeedsATerminalAndExitsWith1) {
    const StreamCase& streams = GetParam();
    Terminal terminal;
    CapturedStreams given;
    given.in_fd = streams.in == Stream::Terminal ? terminal.slave() : -1;
    given.out_fd = streams.out == Stream::Terminal ? terminal.slave() : -1;

    const CapturedRun run = run_captured({}, given);

    EXPECT_EQ(run.status, ExitStatus::exited(1));
    // One line, within 80 columns, naming the stream that is not one.
    EXPECT_EQ(run.err, streams.message);
    EXPECT_LE(run.err.size(), 81U);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(terminal.changes(), "");
}

INSTANTIATE_TEST_SUITE_P(Streams, NotATerminal, ::testing::ValuesIn(stream_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cpushow::testing
