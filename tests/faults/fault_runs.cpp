/*
 * Runs the show under injected faults, steers it to a chosen moment and on to its end, and
 * measures what the run cost. A scene maps to the first prompt at or after it, and that index is
 * also the number of prompts to answer on the way there. A moment adds an offset drawn from the
 * scene's window; reaching it means waiting for the title, answering the earlier prompts, then
 * taking output until the offset has passed. Finishing starts from the same index and answers the
 * prompts that remain. The cost helpers read either the session's resource usage or /proc for a
 * process id.
 */
#include "fault_runs.hpp"

#include <algorithm>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>

namespace cpushow::testing {

namespace {

constexpr const char* prompt_names[] = {"title_prompt", "pattern_prompt", "report_prompt",
                                        "contact_prompt"};

// The offsets a moment of each scene is drawn from: the title's pause (about
// a second), the wipe after it (about 2.7 s), and the two-second pause of
// every later scene with the start of its prompt.
struct Window {
    int from_ms;
    int to_ms;
};

// Both ends can be drawn. The gap from 950 to 1050 ms keeps a title or wipe moment clear of the
// change between the two, which comes after about a second.
Window window_of(Scene scene) {
    switch (scene) {
    case Scene::Title:
        return {0, 950};
    case Scene::Wipe:
        return {1050, 3600};
    default:
        return {0, 2400};
    }
}

// The first prompt the show comes to at or after a moment in `scene`.
int first_prompt_of(Scene scene) {
    switch (scene) {
    case Scene::Title:
    case Scene::Wipe:
        return 0;
    case Scene::Pattern:
        return 1;
    case Scene::Report:
        return 2;
    case Scene::Contact:
        return 3;
    }
    // Reached only by a value that is no enumerator; 0 is still a valid index into prompt_names.
    return 0;
}

}  // namespace

// The options are taken by value and the variables appended, so whatever the caller put in the
// environment stays.
SessionOptions with_faults(std::string_view faults, SessionOptions options) {
    options.environment.others.push_back(std::string("LD_PRELOAD=") + CPUSHOW_FAULTS_LIBRARY);
    options.environment.others.push_back("CPUSHOW_FAULTS=" + std::string(faults));
    // A sanitizer runtime wants to be the first library loaded; the fault
    // library comes first here, which is harmless for what it does.
    options.environment.others.emplace_back("ASAN_OPTIONS=verify_asan_link_order=0");
    return options;
}

std::string_view scene_name(Scene scene) {
    switch (scene) {
    case Scene::Title:
        return "Title";
    case Scene::Wipe:
        return "Wipe";
    case Scene::Pattern:
        return "Pattern";
    case Scene::Report:
        return "Report";
    case Scene::Contact:
        return "Contact";
    }
    return "?";
}

// The same scene and seed give the same moment again with the same standard library; the
// distribution's algorithm may differ between libraries.
Moment random_moment(Scene scene, std::uint32_t seed) {
    std::mt19937 generator(seed);
    const Window window = window_of(scene);
    std::uniform_int_distribution<int> offset(window.from_ms, window.to_ms);
    return {scene, milliseconds(offset(generator))};
}

// A wipe moment at 1200 ms becomes "InWipeAt1200ms".
std::string moment_name(const Moment& moment) {
    return "In" + std::string(scene_name(moment.scene)) + "At" +
           std::to_string(moment.offset.count()) + "ms";
}

int prompts_before(Scene scene) { return first_prompt_of(scene); }

std::string prompt_screen_of(Scene scene) { return prompt_names[first_prompt_of(scene)]; }

// The alternate screen is required first, so a half block on the main screen does not count as the
// title.
bool title_visible(const VtermScreen& terminal) {
    if (!terminal.alternate_screen()) {
        return false;
    }
    for (int row = 0; row < terminal.rows(); ++row) {
        for (int column = 0; column < terminal.columns(); ++column) {
            // The flag's half blocks (its full blocks are blanks on their colour).
            if (terminal.cell(row, column).glyph == U'▄') {
                return true;
            }
        }
    }
    return false;
}

void take_output_for(PtySession& session, milliseconds duration) {
    const auto deadline = Clock::now() + duration;
    for (auto now = Clock::now(); now < deadline; now = Clock::now()) {
        // Rounding up turns a remaining 0.4 ms into 1 ms; cut to 0, the last stretch would loop
        // without a wait.
        session.pump(std::chrono::ceil<milliseconds>(deadline - now));
    }
}

::testing::AssertionResult reach(PtySession& session, const Moment& moment,
                                 const Presentation& presentation) {
    if (!session.wait_until(title_visible)) {
        return ::testing::AssertionFailure() << "the title never showed";
    }
    // For the report scene this answers prompts 0 and 1, and the offset then counts from the
    // second key. For the title and the wipe no key is sent, so it counts from the title's
    // appearance.
    for (int prompt = 0; prompt < prompts_before(moment.scene); ++prompt) {
        if (!wait_for_next_prompt(session, presentation)) {
            return ::testing::AssertionFailure()
                   << "the show never came to " << prompt_names[prompt];
        }
        session.send("k");
    }
    take_output_for(session, moment.offset);
    // A moment counts as reached only while the program still runs, so an early end is reported
    // here.
    if (session.exit_status()) {
        return ::testing::AssertionFailure()
               << "the program ended early: " << describe(*session.exit_status());
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult wait_for_golden(PtySession& session, const std::string& name,
                                           const Presentation& presentation) {
    const ShowScreen wanted = golden_for_this_machine(name);
    const auto shows = [&](const VtermScreen& terminal) {
        return screen_difference(terminal, wanted, presentation).empty();
    };
    if (session.wait_until(shows)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "the terminal never showed " << name << ":\n"
           << screen_difference(session.screen(), wanted, presentation)
           << (session.exit_status() ? "the program ended: " + describe(*session.exit_status())
                                     : std::string());
}

::testing::AssertionResult finish_show(PtySession& session, Scene scene,
                                       const Presentation& presentation) {
    // Each key is sent only once its prompt matches the golden screen, and the first mismatch ends
    // the run. Success means the last key was sent, not that the program has exited; the caller
    // still waits for that.
    for (int prompt = first_prompt_of(scene); prompt < 4; ++prompt) {
        auto shown = wait_for_golden(session, prompt_names[prompt], presentation);
        if (!shown) {
            return shown;
        }
        session.send("k");
    }
    return ::testing::AssertionSuccess();
}

double milliseconds_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Without usage figures the cost is an empty RunCost. CPU time is user plus system time: 1 s and
// 250000 us count as 1250 ms.
RunCost cost_of(const PtySession& session) {
    const auto usage = session.resource_usage();
    if (!usage) {
        return {};
    }
    const auto ms = [](const timeval& time) {
        return static_cast<double>(time.tv_sec) * 1e3 + static_cast<double>(time.tv_usec) / 1e3;
    };
    return {ms(usage->ru_utime) + ms(usage->ru_stime), usage->ru_maxrss};
}

// A peak of 0 or less means none was measured, and the VmHWM part is left out.
std::string cost_text(const PtySession& session, long vmhwm_kib) {
    const RunCost cost = cost_of(session);
    return "CPU " + fixed(cost.cpu_ms) + " ms, " +
           (vmhwm_kib > 0 ? "VmHWM " + std::to_string(vmhwm_kib) + " KiB, " : std::string()) +
           "ru_maxrss " + std::to_string(cost.peak_rss_kib) + " KiB";
}

std::string fixed(double value, int decimals) {
    std::ostringstream text;
    text.setf(std::ios::fixed);
    text.precision(decimals);
    text << value;
    return text.str();
}

std::optional<long> peak_rss_kib_of(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) {
            // "VmHWM:" is six characters long; stol skips the blanks after it and stops before the
            // unit.
            return std::stol(line.substr(6));
        }
    }
    return std::nullopt;  // gone, or a zombie whose memory is already freed
}

std::optional<double> cpu_ms_of(pid_t pid) {
    std::ifstream schedstat("/proc/" + std::to_string(pid) + "/schedstat");
    double on_cpu_ns = 0;
    if (!(schedstat >> on_cpu_ns)) {
        return std::nullopt;
    }
    return on_cpu_ns / 1e6;
}

::testing::AssertionResult no_spinning(double cpu_ms, double wall_ms) {
    // The limit is half the wall time but at least 50 ms, so that short runs are not failed for
    // their start-up cost: 60 ms of wall time allow 50, 1000 ms allow 500. Reaching the limit
    // exactly fails.
    if (cpu_ms < std::max(wall_ms / 2, 50.0)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << fixed(cpu_ms) << " ms of CPU time in " << fixed(wall_ms) << " ms";
}

// The property has a fixed key, so a second call in one test replaces the recorded value, while
// both lines stay on the console.
void report_figures(const std::string& line) {
    std::cout << "[  FIGURES ] " << line << std::endl;
    ::testing::Test::RecordProperty("figures", line);
}

}  // namespace cpushow::testing
