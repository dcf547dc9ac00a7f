#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "e2e/terminal_checks.hpp"
#include "fault_runs.hpp"

namespace cpushow::testing {
namespace {

// A terminal that never lets its settings be changed (every try fails with
// EINTR) at the start: the program says why it cannot run and ends with
// exit code 1, having changed nothing, not even the screen.
TEST(RefusedSettings, ATerminalThatCannotBeMadeRawEndsTheProgramAndIsLeftAlone) {
    PtySession session(with_faults("set-eintr-from:1"));

    EXPECT_EQ(session.wait_exit(), ExitStatus::exited(1));
    EXPECT_NE(session.output().find("cpushow: cannot set the terminal's input to raw"),
              std::string::npos)
        << session.output();
    EXPECT_EQ(session.output().find("\x1b[?1049h"), std::string::npos) << "the screen was taken";
    const auto now = session.settings_now();
    ASSERT_TRUE(now);
    EXPECT_EQ(settings_difference(session.settings_at_start(), *now), "");
}

// The same at the end: the show has run, the screen is given back, and the
// settings that could not be restored are named with the way to restore them.
TEST(RefusedSettings, SettingsThatCannotBeRestoredAreReported) {
    PtySession session(with_faults("set-eintr-from:2"));
    session.screen().use_vga_palette();

    EXPECT_TRUE(finish_show(session, Scene::Title));
    EXPECT_EQ(session.wait_exit(), ExitStatus::exited(0));
    EXPECT_NE(session.output().find("cpushow: cannot restore the terminal's settings"),
              std::string::npos);
    EXPECT_FALSE(session.screen().alternate_screen());
}

struct RefusedPlan {
    const char* name;
    std::string faults;
    const char* complaint;
};

void PrintTo(const RefusedPlan& plan, std::ostream* out) { *out << plan.name; }

std::string seventeen_rules() {
    std::string rules = "eintr:1000";
    for (int i = 0; i < 16; ++i) {
        rules += ",eagain:" + std::to_string(1000 + i);
    }
    return rules;
}

const RefusedPlan refused_plans[] = {
    {"SeventeenRules", seventeen_rules(), "more rules in CPUSHOW_FAULTS than the sixteen"},
    {"ACountWithLettersAfterIt", "eintr:3x", "not a number from 1 up"},
    {"ACountOfZero", "short:0", "not a number from 1 up"},
    {"AnEmptyCount", "read-eintr:", "not a number from 1 up"},
    {"AnUnknownFault", "eintr:2,slow:3", "unknown fault"},
};

class FaultLibrary : public ::testing::TestWithParam<RefusedPlan> {};

// The fault library holds sixteen rules and reads whole counts only: a plan
// it cannot carry out ends the program before it starts (exit code 125),
// saying why, rather than running a different plan.
TEST_P(FaultLibrary, RefusesAPlanItCannotCarryOut) {
    const RefusedPlan& plan = GetParam();
    PtySession session(with_faults(plan.faults));

    EXPECT_EQ(session.wait_exit(), ExitStatus::exited(125));
    EXPECT_NE(session.output().find(plan.complaint), std::string::npos) << session.output();
    EXPECT_EQ(session.output().find("\x1b[?1049h"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultLibrary, ::testing::ValuesIn(refused_plans),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cpushow::testing
