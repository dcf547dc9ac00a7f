#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "guard_pty.hpp"
#include "system/unique_fd.hpp"
#include "terminal/common/terminal_modes.hpp"
#include "terminal/host/terminal_guard.hpp"
#include "terminal/look/console_colours.hpp"
#include "terminal/look/console_look.hpp"
#include "terminal_console_fake.hpp"

// The console's font and colours taken and given back by the terminal guard,
// in their place among the modes, on its way out and on a crash's.
namespace cpushow {
namespace {

using ::testing::HasSubstr;

using Pty = GuardPty;

Font8x16 blank_font() { return Font8x16{}; }

// The show's colours go in after the screen modes; the console's come back
// before the leave's last erase, which fbcon draws in them.
TEST(ConsoleLookWithTheGuard, ColoursGoInWithTheModesAndBackBeforeTheLeave) {
    Pty pty;
    FakeConsoleState console = FakeConsoleState::with_a_users_font();
    const FakeConsoleState found = console;
    const Font8x16 font = blank_font();
    ConsoleLook look(std::make_unique<FakeConsole>(console), &font);
    TerminalGuard guard(pty.slave.get(), pty.slave.get());
    guard.take_with_modes(look);
    for (int round = 0; round < 2; ++round) {  // as a Ctrl-Z and fg do
        SCOPED_TRACE(round);
        guard.take();
        const std::string taking = pty.written();
        const std::size_t modes = taking.find(terminal_modes::enter);
        ASSERT_NE(modes, std::string::npos);
        EXPECT_EQ(taking.find(console_colours::vga_palette.view()),
                  modes + terminal_modes::enter.size());
        EXPECT_EQ(console.pairs.size(), console_font::cp437_pair_count);

        guard.release();
        const std::string leaving = pty.written();
        const std::size_t colours =
            leaving.find(console_colours::PaletteSequence(found.colours).view());
        ASSERT_NE(colours, std::string::npos) << "the console's colours come back";
        EXPECT_LT(colours, leaving.find(terminal_modes::leave));
        EXPECT_EQ(console.rows, found.rows);
        EXPECT_EQ(console.pairs, found.pairs);
    }
}

// A crash while the show has the console: its font and map go back, then
// its colours, then the modes, and the crash goes on.
TEST(ConsoleLookWithTheGuard, ACrashGivesTheConsolesFontAndColoursBack) {
    Pty pty;
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const UniqueFd report_in(report[0]);
    UniqueFd report_out(report[1]);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit no_core{0, 0};
        ::setrlimit(RLIMIT_CORE, &no_core);
        FakeConsoleState console = FakeConsoleState::with_a_users_font();
        const Font8x16 font = blank_font();
        ConsoleLook look(std::make_unique<FakeConsole>(console), &font);
        TerminalGuard guard(pty.slave.get(), pty.slave.get());
        guard.take_with_modes(look);
        guard.take();
        console.report_fd = report_out.get();
        std::abort();
    }
    report_out.reset();
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT) << status;

    std::string calls;
    char buffer[256];
    for (ssize_t count; (count = ::read(report_in.get(), buffer, sizeof buffer)) > 0;) {
        calls.append(buffer, static_cast<std::size_t>(count));
    }
    EXPECT_EQ(calls, "load_font\nload_unicode_map\nread_colour_map\n");
    const std::string written = pty.written();
    const FakeConsoleState found = FakeConsoleState::with_a_users_font();
    const std::size_t colours =
        written.rfind(console_colours::PaletteSequence(found.colours).view());
    ASSERT_NE(colours, std::string::npos);
    EXPECT_LT(colours, written.rfind(terminal_modes::leave));
}

}  // namespace
}  // namespace cpushow
