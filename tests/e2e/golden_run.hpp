#pragma once

#include <gtest/gtest.h>

#include "e2e/pty_session.hpp"
#include "e2e/show_screens.hpp"
#include "e2e/terminal_checks.hpp"

namespace cpushow::testing {

// Steps through the show to the end, answering each prompt: every prompt
// shows its golden screen at `presentation`, and the terminal is given back
// as it was found once the last is answered.
inline void runs_through_its_golden_screens(PtySession& session, const Presentation& presentation) {
    for (const char* name : prompt_screens) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(wait_for_next_prompt(session, presentation));
        EXPECT_EQ(screen_difference(session.screen(), golden_for_this_machine(name), presentation),
                  "");
        session.send("k");
    }
    EXPECT_EQ(session.wait_exit(), ExitStatus::exited(0));
    EXPECT_EQ(given_back_faults(session), "");
}

}  // namespace cpushow::testing
