#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <string>

#include "e2e/multiplexer.hpp"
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
SessionOptions foreground_script_options() {
    SessionOptions options;
    options.job_control = true;
    options.binary = CPUSHOW_FOREGROUND_SCRIPT;
    options.arguments = {program_binary()};
    options.environment.others = {"PATH=/usr/bin:/bin"};
    return options;
}

// Ctrl-Z and fg, `stops` times, each stop seen by the job-control shell and
// each fg bringing back the title's prompt.
void stop_and_continue(PtySession& session, int stops) {
    const ShowScreen title = load_golden_screen("title_prompt");
    for (int stop = 1; stop <= stops; ++stop) {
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
}

std::string contents_of(const std::string& path) {
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(RunInForeground, EveryCtrlZStopsTheShowAndEveryFgLetsItGoOn) {
    PtySession session(foreground_script_options());
    ASSERT_TRUE(wait_for_next_prompt(session, truecolour));
    stop_and_continue(session, 3);
    if (HasFatalFailure()) {
        return;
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

// Ctrl-C after one or more stops is the user's way out as it is without a
// stop: the script exits 0, so make reports no error. (The status of the
// first stop once came out, when bash abandoned the script's fg on the
// program's SIGINT.)
TEST(RunInForeground, CtrlCAfterStopsEndsTheScriptWithZero) {
    for (const int stops : {1, 2}) {
        SCOPED_TRACE(std::to_string(stops) + " stops");
        PtySession session(foreground_script_options());
        ASSERT_TRUE(wait_for_next_prompt(session, truecolour));
        stop_and_continue(session, stops);
        if (HasFatalFailure()) {
            return;
        }
        session.send("\x03");
        EXPECT_EQ(session.wait_exit(), ExitStatus::exited(0));
        EXPECT_EQ(given_back_faults(session), "");
    }
}

// `make run 2>err.log`: with the standard error sent to a file, the show
// still becomes the foreground job and shows its first prompt (it is not
// stopped for taking the terminal), and the program's own messages still go to the file.
TEST(RunInForeground, WithTheStandardErrorInAFileTheShowShows) {
    const TemporaryDirectory directory;
    const std::string log = directory.path() + "/err.log";
    auto redirected = [&log](std::vector<std::string> program_arguments) {
        SessionOptions options = foreground_script_options();
        options.binary = "/bin/sh";
        options.arguments = {"-c", "exec \"$0\" \"$@\" 2>\"" + log + "\"",
                             CPUSHOW_FOREGROUND_SCRIPT};
        options.arguments.insert(options.arguments.end(), program_arguments.begin(),
                                 program_arguments.end());
        return options;
    };
    {
        PtySession session(redirected({program_binary()}));
        ASSERT_TRUE(wait_for_next_prompt(session, truecolour))
            << (session.stopped() ? "the job was stopped" : "no prompt came");
        EXPECT_EQ(session.stops(), 0U);
        session.send("\x03");
        EXPECT_EQ(session.wait_exit(), ExitStatus::exited(0));
        EXPECT_EQ(given_back_faults(session), "");
    }
    {
        PtySession session(redirected({program_binary(), "--no-such-option"}));
        const auto status = session.wait_exit();
        ASSERT_TRUE(status);
        EXPECT_NE(*status, ExitStatus::exited(0));
        EXPECT_THAT(contents_of(log), ::testing::HasSubstr("--no-such-option"));
        EXPECT_EQ(session.output().find("--no-such-option"), std::string::npos)
            << "the message went to the terminal";
    }
}

}  // namespace
}  // namespace cpushow::testing
