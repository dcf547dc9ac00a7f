#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "e2e/terminal_checks.hpp"
#include "faults/fault_runs.hpp"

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
};

void PrintTo(const WriteFaultCase& faults, std::ostream* out) {
    *out << faults.name;
}

class FailingWrites : public ::testing::TestWithParam<WriteFaultCase> {};

// Writes to the terminal that fail with EINTR or EAGAIN or fall short (and
// reads that fail with EINTR or EAGAIN) change nothing the user sees: each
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

}  // namespace
}  // namespace cpushow::testing
