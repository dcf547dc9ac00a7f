#include <gtest/gtest.h>

#include <csignal>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>

#include "e2e/terminal_checks.hpp"
#include "fault_runs.hpp"
#include "terminal/common/terminal_modes.hpp"

namespace cpushow::testing {
namespace {

struct WriteFaultCase {
    const char* name;
    const char* faults;
};

// Every rule leaves some calls alone, so each write gets through in the end;
// the mixed case makes the three kinds fall on neighbouring calls.
const WriteFaultCase write_fault_cases[] = {
    {"EveryOtherWriteInterrupted", "eintr:2"},
    {"EveryOtherWriteWouldBlock", "eagain:2"},
    {"EveryWriteShort", "short:1"},
    {"InterruptedBlockedAndShortWritesMixed", "eintr:3,eagain:5,short:7"},
    {"ReadsInterruptedAndWouldBlock", "read-eintr:2,read-eagain:3"},
    // A signal cutting short the change to raw mode and the one back: each is
    // made again (a show left in cooked mode would wait for Enter).
    {"ModeChangesInterruptedAtTheStartAndTheEnd", "set-eintr:1,set-eintr:2"},
};

void PrintTo(const WriteFaultCase& faults, std::ostream* out) { *out << faults.name; }

class FailingWrites : public ::testing::TestWithParam<WriteFaultCase> {};

// Writes to the terminal that fail with EINTR or EAGAIN or fall short (and
// reads that fail with EINTR or EAGAIN, changes of its settings that fail
// with EINTR) change nothing the user sees: each
// prompt shows its golden screen, the show ends with exit code 0 and the
// terminal is given back.
TEST_P(FailingWrites, TheShowStillShowsEveryPromptAndEndsWithTheTerminalGivenBack) {
    const WriteFaultCase& faults = GetParam();
    const auto start = Clock::now();
    PtySession session(with_faults(faults.faults));
    session.screen().use_vga_palette();

    EXPECT_TRUE(finish_show(session, Scene::Title));
    EXPECT_EQ(session.wait_exit(), ExitStatus::exited(0));
    EXPECT_EQ(given_back_faults(session), "");

    report_figures(std::string(faults.faults) + ": whole show in " +
                   fixed(milliseconds_since(start) / 1e3, 2) + " s, " + cost_text(session));
}

INSTANTIATE_TEST_SUITE_P(Faults, FailingWrites, ::testing::ValuesIn(write_fault_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A terminal left non-blocking by an earlier program, and then too slow to
// take what the program writes: big redraws (a wide terminal, resized over
// and over while nothing reads it) meet real EAGAINs, which the program
// waits out. Once the terminal reads again the show goes on unharmed.
TEST(FailingWrites, ANonBlockingTerminalThatFillsUpIsWaitedFor) {
    PtySession session(with_faults("nonblocking"));
    session.screen().use_vga_palette();
    ASSERT_TRUE(session.wait_until(title_visible));

    // The stall is the fault itself: the terminal is not read meanwhile.
    for (int change = 0; change < 20; ++change) {
        session.resize(change % 2 == 0 ? 200 : 190, change % 2 == 0 ? 600 : 590);
        std::this_thread::sleep_for(milliseconds(30));
    }
    session.resize(25, 80);

    EXPECT_TRUE(finish_show(session, Scene::Title));
    EXPECT_EQ(session.wait_exit(), ExitStatus::exited(0));
    EXPECT_EQ(given_back_faults(session), "");
    report_figures("nonblocking, stalled: " + std::to_string(session.output().size()) +
                   " bytes written in all, " + cost_text(session));
}

// The bytes after the last frame began, up to the end of the output.
std::string_view last_frame_on(const std::string& output) {
    const std::size_t begin = output.rfind(terminal_modes::synchronised_begin);
    return begin == std::string::npos ? std::string_view{} : std::string_view(output).substr(begin);
}

std::size_t count_of(std::string_view text, std::string_view part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string_view::npos;
         at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

// A SIGTERM that arrives while a write of a frame waits for a slow terminal
// cuts the write short (it returns the count written so far). The program
// must not go on to write the rest of the frame, which on a stalled terminal
// would keep it from ending: it abandons the frame at once, gives the
// terminal back (the restore also ends the half-written frame) and exits.
TEST(FailingWrites, ASigtermThatCutsAWriteShortAbandonsTheFrame) {
    // Write 1 takes the terminal, write 2 asks what its keyboard reports;
    // write 3 is the title's first frame.
    PtySession session(with_faults("term-short:3"));
    session.screen().use_vga_palette();

    const auto status = session.wait_exit();
    ASSERT_TRUE(status) << "the program did not end";
    EXPECT_EQ(*status, ExitStatus::killed_by(SIGTERM));
    EXPECT_EQ(given_back_faults(session), "");
    // The only end of a synchronised update after the cut frame began is
    // the one in the restore.
    const std::string_view last_frame = last_frame_on(session.output());
    EXPECT_EQ(count_of(last_frame, terminal_modes::synchronised_end), 1U)
        << "the frame went on after the signal: " << last_frame.size() << " bytes";
    EXPECT_EQ(count_of(session.output(), terminal_modes::synchronised_begin), 1U);
}

// A SIGTERM already pending when a write begins interrupts it before its
// first byte (a terminal's write returns EINTR having written nothing). A
// frame whose write began nothing is not under way: the give-back must not
// end a synchronised update that never began. Each of the first writes, the
// frames' and the others', is interrupted so in turn.
TEST(FailingWrites, AWriteInterruptedBeforeItsFirstByteBeganNoFrame) {
    for (int write = 1; write <= 6; ++write) {
        SCOPED_TRACE("write " + std::to_string(write) + " interrupted");
        PtySession session(with_faults("term-eintr:" + std::to_string(write)));

        const auto status = session.wait_exit();
        ASSERT_TRUE(status) << "the program did not end";
        EXPECT_EQ(*status, ExitStatus::killed_by(SIGTERM));
        EXPECT_EQ(given_back_faults(session), "");
        EXPECT_EQ(count_of(session.output(), terminal_modes::synchronised_begin),
                  count_of(session.output(), terminal_modes::synchronised_end));
    }
}

}  // namespace
}  // namespace cpushow::testing
