#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "e2e/pty_session.hpp"
#include "e2e/show_screens.hpp"

// Helpers for running the show in a pseudo-terminal while something goes
// wrong: a preloaded library that breaks the terminal's reads and writes,
// moments of the show picked at random (from fixed seeds), and the figures
// each run leaves (how long the program took to answer, its CPU time and
// its peak memory).
namespace cpushow::testing {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The options of a session whose program runs with the fault library
// preloaded and CPUSHOW_FAULTS set to `faults` (see shim/terminal_faults.cpp).
SessionOptions with_faults(std::string_view faults, SessionOptions options = {});

// The parts of the show a fault can fall in.
enum class Scene { Title, Wipe, Pattern, Report, Contact };
inline constexpr Scene every_scene[] = {Scene::Title, Scene::Wipe, Scene::Pattern, Scene::Report,
                                        Scene::Contact};
std::string_view scene_name(Scene scene);

// A moment of the show. The title and the wipe count from the title's first
// frame (the wipe follows a pause of about a second); the other scenes from
// the key that answers the prompt before them, and last into their own prompt.
struct Moment {
    Scene scene = Scene::Title;
    milliseconds offset{0};
};
// A moment in `scene`, its offset drawn from a generator seeded with `seed`.
Moment random_moment(Scene scene, std::uint32_t seed);
// "InWipeAt2315ms", for test names.
std::string moment_name(const Moment& moment);
// How many key prompts are answered before `scene`.
int prompts_before(Scene scene);
// The golden screen of the prompt that closes `scene` ("title_prompt" for the wipe too).
std::string prompt_screen_of(Scene scene);

// The title picture is on the alternate screen: the show's first frame.
bool title_visible(const VtermScreen& terminal);

// Brings the show to `moment`, answering each prompt before its scene as
// soon as it shows, then taking in output until the offset has passed.
::testing::AssertionResult reach(PtySession& session, const Moment& moment,
                                 const Presentation& presentation = {});

// Takes in the program's output for `duration`.
void take_output_for(PtySession& session, milliseconds duration);

// Waits until the terminal shows the golden screen `name` (with this
// machine's label and version) at its current size.
::testing::AssertionResult wait_for_golden(PtySession& session, const std::string& name,
                                           const Presentation& presentation = {});

// From the key prompt that closes `scene` on, waits for each prompt's golden
// screen and answers it, to the end of the show.
::testing::AssertionResult finish_show(PtySession& session, Scene scene,
                                       const Presentation& presentation = {});

double milliseconds_since(Clock::time_point start);

// What an ended run cost, from wait4's resource usage.
struct RunCost {
    double cpu_ms = 0;      // user and system time
    long peak_rss_kib = 0;  // ru_maxrss: see peak_rss_kib_of for what it includes
};
RunCost cost_of(const PtySession& session);
// "CPU 12.3 ms, VmHWM 3200 KiB, ru_maxrss 4100 KiB", with the program's own
// high-water mark `vmhwm_kib` as last read while it ran (0: not read).
std::string cost_text(const PtySession& session, long vmhwm_kib = 0);
// `value` with `decimals` digits after the point.
std::string fixed(double value, int decimals = 1);

// The high-water mark of a running process's resident memory (VmHWM), which
// counts only the program's own image. wait4's ru_maxrss also counts what
// the forked test process had resident before the exec.
std::optional<long> peak_rss_kib_of(pid_t pid);

// The CPU time a running process has used so far (from its schedstat).
std::optional<double> cpu_ms_of(pid_t pid);

// Whether the CPU time a program used from a fault to its end, `cpu_ms`,
// shows it spinning: a loop that spins on a dead terminal costs CPU time for
// all of the `wall_ms` it goes on; an ending costs little. (50 ms of slack
// for an ending that comes at once.)
::testing::AssertionResult no_spinning(double cpu_ms, double wall_ms);

// Prints one line of figures with the test's output and records it in the
// test report.
void report_figures(const std::string& line);

}  // namespace cpushow::testing
