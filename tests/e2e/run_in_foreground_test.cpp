#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "e2e/pty_session.hpp"
#include "e2e/show_screens.hpp"
#include "e2e/terminal_checks.hpp"

namespace cpushow::testing {
namespace {

// `make run` starts the show through scripts/run-in-foreground.sh, which
// gives the show a job of its own and stops the whole job make runs in when
// the show stops. Under a shell with job control, Ctrl-Z and fg, again and
// again, must each stop the show and let it go on where it was, and the show
// must still end as it always does.
TEST(RunInForeground, EveryCtrlZStopsTheShowAndEveryFgLetsItGoOn) {
    SessionOptions options;
    options.job_control = true;
    options.binary = CPUSHOW_FOREGROUND_SCRIPT;
    options.arguments = {program_binary()};
    options.environment.others = {"PATH=/usr/bin:/bin"};
    PtySession session(options);
    const ShowScreen title = load_golden_screen("title_prompt");
    ASSERT_TRUE(wait_for_next_prompt(session, truecolour));

    for (int stop = 1; stop <= 3; ++stop) {
        SCOPED_TRACE("stop " + std::to_string(stop));
        session.send("\x1a");  // Ctrl-Z
        ASSERT_TRUE(session.wait_stopped()) << "the job was not stopped";
        EXPECT_EQ(given_back_faults(session), "") << "while stopped";

        session.continue_in_foreground();

        ASSERT_TRUE(session.wait_continued());
        ASSERT_TRUE(session.wait_until([&](const VtermScreen& terminal) {
            return terminal.alternate_screen() &&
                   screen_difference(terminal, title, truecolour).empty();
        })) << screen_difference(session.screen(), title, truecolour)
            << "\nexit: " << (session.exit_status() ? describe(*session.exit_status()) : "none");
    }

    session.send("k");
    for (const char* name : {"pattern_prompt", "report_prompt", "contact_prompt"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(wait_for_next_prompt(session, truecolour));
        session.send("k");
    }
    EXPECT_EQ(session.wait_exit(), ExitStatus::exited(0));
    EXPECT_EQ(given_back_faults(session), "");
}

}  // namespace
}  // namespace cpushow::testing
