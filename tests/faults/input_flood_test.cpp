#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <random>
#include <string>

#include "e2e/terminal_checks.hpp"
#include "fault_runs.hpp"

namespace cpushow::testing {
namespace {

constexpr std::size_t flood_size = 10 * 1024 * 1024;
constexpr std::size_t chunk_size = 64 * 1024;
constexpr milliseconds chunk_wait{20};
// Growth of the program's resident memory over the flood that counts as
// unbounded: a fifth of what was typed. A bounded keyboard buffer adds nothing.
constexpr long growth_limit_kib = static_cast<long>(flood_size / 1024 / 5);

constexpr const char* prompt_names[] = {"title_prompt", "pattern_prompt", "report_prompt",
                                        "contact_prompt"};

// Random bytes from a generator seeded with `seed`. Unless `signal_keys`,
// the terminal's signal keys (Ctrl-C, Ctrl-\\, Ctrl-Z) are turned into other bytes.
std::string random_bytes(std::uint32_t seed, bool signal_keys, const termios& settings) {
    std::mt19937 generator(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    const cc_t keys[] = {settings.c_cc[VINTR], settings.c_cc[VQUIT], settings.c_cc[VSUSP]};
    std::string bytes(flood_size, '\0');
    for (char& b : bytes) {
        b = static_cast<char>(byte(generator));
        if (!signal_keys &&
            std::find(std::begin(keys), std::end(keys), static_cast<cc_t>(b)) != std::end(keys)) {
            b = static_cast<char>(b ^ 0x40);
        }
    }
    return bytes;
}

// Once the flood is over: answers whichever prompt shows, until the end,
// adding the name of each to `answered`.
::testing::AssertionResult answer_to_the_end(PtySession& session, std::string& answered) {
    std::vector<ShowScreen> prompts;
    for (const char* name : prompt_names) {
        prompts.push_back(golden_for_this_machine(name));
    }
    std::size_t next = 0;  // prompts before this one are past
    while (!session.exit_status()) {
        std::size_t shown = prompts.size();
        const bool a_prompt = session.wait_until([&](const VtermScreen& terminal) {
            for (std::size_t i = next; i < prompts.size(); ++i) {
                if (screen_difference(terminal, prompts[i], {}).empty()) {
                    shown = i;
                    return true;
                }
            }
            return false;
        });
        if (!a_prompt) {
            if (session.exit_status()) {
                break;
            }
            return ::testing::AssertionFailure()
                   << "no prompt from " << prompt_names[next] << " on shows its screen";
        }
        next = shown + 1;
        answered += std::string(answered.empty() ? "" : ", ") + prompt_names[shown];
        session.send("k");
        if (next == prompts.size()) {
            break;
        }
    }
    return ::testing::AssertionSuccess();
}

// Ten megabytes of random bytes typed from the title scene on: the program
// reads them as fast as they come, its memory stays bounded, and the show
// goes on to its end (each prompt still to come shows its screen) with the
// terminal given back.
TEST(InputFlood, MemoryStaysBoundedAndTheShowGoesOnToItsEnd) {
    PtySession session;
    session.screen().use_vga_palette();
    const std::string bytes = random_bytes(7001, false, session.settings_at_start());
    ASSERT_TRUE(session.wait_until(title_visible));
    const pid_t pid = session.program_pid();
    const long rss_before = peak_rss_kib_of(pid).value_or(0);

    const auto start = Clock::now();
    std::size_t typed = 0;
    long rss_peak = rss_before;
    while (typed < bytes.size() && !session.exit_status()) {
        const auto chunk = std::string_view(bytes).substr(typed, chunk_size);
        typed += session.send_within(chunk, chunk_wait);
        session.pump(milliseconds(0));
        rss_peak = std::max(rss_peak, peak_rss_kib_of(pid).value_or(0));
    }
    const double flood_ms = milliseconds_since(start);
    const bool ended_by_flood = session.exit_status().has_value();

    std::string answered;
    EXPECT_TRUE(answer_to_the_end(session, answered));
    EXPECT_EQ(session.wait_exit(), ExitStatus::exited(0));
    if (ended_by_flood) {
        // The flood answered every prompt, and what it typed after the end
        // reached the shell's terminal with echo on again, as it would for a
        // user: the terminal's state is checked, not the main screen's text.
        const auto now = session.settings_now();
        ASSERT_TRUE(now.has_value());
        EXPECT_EQ(settings_difference(session.settings_at_start(), *now), "");
        EXPECT_FALSE(session.screen().alternate_screen());
        EXPECT_TRUE(session.screen().cursor_visible());
        EXPECT_FALSE(session.in_frame());
    } else {
        EXPECT_EQ(given_back_faults(session), "");
    }
    EXPECT_LT(rss_peak - rss_before, growth_limit_kib)
        << "resident memory grew from " << rss_before << " KiB to " << rss_peak << " KiB";
    report_figures(std::to_string(typed) + " random bytes typed in " + fixed(flood_ms) + " ms" +
                   (ended_by_flood ? " (the show ended meanwhile)" : "") +
                   "; prompts after it: " + (answered.empty() ? "none" : answered) + "; VmHWM " +
                   std::to_string(rss_before) + " KiB before it; " + cost_text(session, rss_peak));
}

// The same flood with the terminal's signal keys left in: the first Ctrl-C
// or Ctrl-\ among the bytes ends the program at once, as the signal would,
// with the terminal given back. (Ctrl-Z before it cannot stop a program that
// leads its own session; the suspend is tried and the show drawn again.)
// Typing stops at that key, as a user's would: a later signal key would make
// the terminal discard the output not yet read, the restoring bytes with it.
TEST(InputFlood, TheFirstCtrlCOrCtrlBackslashAmongTheBytesEndsTheProgram) {
    PtySession session;
    session.screen().use_vga_palette();
    const termios& settings = session.settings_at_start();
    const std::string bytes = random_bytes(7002, true, settings);
    const std::size_t ending = bytes.find_first_of(std::string{
        static_cast<char>(settings.c_cc[VINTR]), static_cast<char>(settings.c_cc[VQUIT])});
    ASSERT_NE(ending, std::string::npos);
    const int signo = static_cast<cc_t>(bytes[ending]) == settings.c_cc[VINTR] ? SIGINT : SIGQUIT;
    ASSERT_TRUE(session.wait_until(title_visible));

    session.send(std::string_view(bytes).substr(0, ending));
    const long vmhwm = peak_rss_kib_of(session.program_pid()).value_or(0);
    const auto typed = Clock::now();
    session.send(std::string_view(bytes).substr(ending, 1));
    const auto status = session.wait_exit();
    const double answer_ms = milliseconds_since(typed);

    ASSERT_TRUE(status) << "the program did not end";
    EXPECT_EQ(*status, ExitStatus::killed_by(signo));
    EXPECT_EQ(given_back_faults(session), "");
    report_figures(std::to_string(ending) + " random bytes, then " +
                   (signo == SIGINT ? "Ctrl-C" : "Ctrl-\\") + ": " + describe(*status) + " " +
                   fixed(answer_ms) + " ms after it, " + cost_text(session, vmhwm));
}

// A Ctrl-C that comes between the poll that saw a key and the read of it:
// the terminal discards the key, so the read finds nothing. It must not wait
// for more; the SIGINT ends the program at once.
TEST(InputFlood, ACtrlCThatEmptiesTheInputBeforeItIsReadEndsTheProgram) {
    PtySession session(with_faults("read-ctrl-c:1"));
    ASSERT_TRUE(session.wait_until(title_visible));

    session.send("k");
    const auto status = session.wait_exit();

    ASSERT_TRUE(status) << "the program did not end";
    EXPECT_EQ(*status, ExitStatus::killed_by(SIGINT));
    EXPECT_EQ(given_back_faults(session), "");
}

}  // namespace
}  // namespace cpushow::testing
