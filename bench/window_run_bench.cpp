// Whole runs of the real program in a window on a virtual X server of its
// own, measured: the CPU and wake-ups of a prompt that waits with nothing
// blinking, CPU time against wall time over the show, and how soon after a
// key the changed picture reaches the server.
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>
#include <dirent.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "floor_file.hpp"
#include "recorded_run.hpp"
#include "simulated_show.hpp"
#include "statistics.hpp"
#include "window_session.hpp"

namespace {

using namespace cpushow;
using namespace cpushow::testing;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Compared in report() with the CPU time of all runs over their wall time, both summed first: 100
// s of wall time leaves room for 300 ms of CPU.
constexpr double cpu_goal_percent = 0.3;
// The test is "at most", so a single wake-up left in the total over all runs gives MISSED.
constexpr double idle_wake_up_goal = 0;  // a second
constexpr double presented_goal_ms = 5.0;

// The order is that in which measure_run() waits for them: the first is the one watched idle, and
// the last ends the CPU and wall time figures.
const char* const prompt_names[] = {"title_prompt", "pattern_prompt", "report_prompt",
                                    "contact_prompt"};

struct Settings {
    int runs = 5;
    milliseconds idle{3000};   // how long the title prompt is watched idle
    milliseconds settle{300};  // from a prompt shown to its key
};

void print_usage() {
    std::fputs(
        "usage: window_run_bench [--runs N] [--idle-ms N] [--settle-ms N]\n"
        "  --runs N       whole runs, a key at each prompt (default 5)\n"
        "  --idle-ms N    how long the title prompt is watched waiting (default 3000)\n"
        "  --settle-ms N  from a prompt seen to its key (default 300)\n",
        stderr);
}

// Options come as name and value pairs, so a name at the end without a value fails. A value that
// is no number becomes 0 in atoi and falls under each option's minimum. A repeated option
// overwrites the earlier one.
bool parse(int argc, char** argv, Settings& settings) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view name = argv[i];
        if (i + 1 >= argc) {
            return false;
        }
        const int value = std::atoi(argv[++i]);
        if (name == "--runs" && value >= 1) {
            settings.runs = value;
        } else if (name == "--idle-ms" && value >= 100) {
            settings.idle = milliseconds(value);
        } else if (name == "--settle-ms" && value >= 1) {
            settings.settle = milliseconds(value);
        } else {
            // An unknown name and a value under its minimum both end here, and main() answers with
            // the usage text.
            return false;
        }
    }
    return true;
}

// What the scheduler counts for a process, all its threads together.
struct Scheduled {
    std::chrono::nanoseconds cpu{};
    long times_run = 0;  // each time a thread was put on a processor: its wake-ups
};

// Adds up the counters of the threads listed under /proc at this moment. The kernel's counters
// only run on, so a caller measures a span by taking two readings and subtracting.
Scheduled scheduled(pid_t pid) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    // The folder is closed on each way out; for a null pointer closedir is not called.
    const std::unique_ptr<DIR, int (*)(DIR*)> folder(opendir(tasks.c_str()), closedir);
    if (!folder) {
        throw std::runtime_error("cannot read " + tasks);
    }
    Scheduled total;
    while (const dirent* entry = readdir(folder.get())) {
        // Skips "." and ".."; the other entries are named by thread id.
        if (entry->d_name[0] == '.') {
            continue;
        }
        // The file holds three numbers: nanoseconds on a processor, nanoseconds waiting for one,
        // and the times run. The second is read only to get to the third. A thread that ends
        // between the listing and this read fails the extraction and adds nothing.
        std::ifstream stat(tasks + "/" + entry->d_name + "/schedstat");
        long long on_cpu = 0;
        long long waiting = 0;
        long runs = 0;
        if (stat >> on_cpu >> waiting >> runs) {
            total.cpu += std::chrono::nanoseconds(on_cpu);
            total.times_run += runs;
        }
    }
    return total;
}

// Keeps the fraction, as the figures are often under a millisecond: 1,500,000 ns gives 1.5.
double in_ms(std::chrono::nanoseconds time) {
    return std::chrono::duration<double, std::milli>(time).count();
}

// Damage reports on the program's window, through a connection of its own:
// the server tells when something is drawn there.
class DamageWatch {
public:
    DamageWatch(const std::string& display_name, Window window)
        : display_(XOpenDisplay(display_name.c_str())) {
        int error_base = 0;
        if (display_ == nullptr ||
            XDamageQueryExtension(display_, &event_base_, &error_base) == 0) {
            throw std::runtime_error("the X server has no damage reports");
        }
        // With this report level the server sends an event when the damage goes from empty to
        // non-empty and then stays silent until the damage is subtracted. So clear() has to come
        // before each drawing that is to be timed.
        damage_ = XDamageCreate(display_, window, XDamageReportNonEmpty);
        // Waits until the server has handled the request, so that a drawing made after the
        // constructor returns is watched.
        XSync(display_, False);
    }
    ~DamageWatch() {
        XDamageDestroy(display_, damage_);
        XCloseDisplay(display_);
    }
    DamageWatch(const DamageWatch&) = delete;
    DamageWatch& operator=(const DamageWatch&) = delete;

    // Forgets what was drawn so far; the next drawing reports anew.
    void clear() {
        // Subtracting with None for both regions empties the damage, which arms the next report.
        XDamageSubtract(display_, damage_, None, None);
        // The round trip brings in reports sent before the damage was emptied, and count_drawn()
        // then throws them away. Without it, a late one could pass for the answer to the next key.
        XSync(display_, False);
        count_drawn();
    }
    // How many reports came, without waiting.
    int count_drawn() {
        int reports = 0;
        // XPending sends what is buffered and reads what has arrived without blocking, so
        // XNextEvent has an event at hand each time and does not wait either.
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            // The server assigns an extension's event numbers at run time, hence the base asked
            // for in the constructor.
            reports += event.type == event_base_ + XDamageNotify ? 1 : 0;
        }
        return reports;
    }
    // When the next drawing is reported, or nothing within `timeout`.
    std::optional<Clock::time_point> next_drawn(milliseconds timeout) {
        // The end is fixed once, so events of other kinds that wake the loop do not lengthen the
        // wait.
        const auto end = Clock::now() + timeout;
        for (;;) {
            // The queue is looked at before the wait: Xlib may already have read the report from
            // the socket, and poll would then see nothing there.
            if (count_drawn() > 0) {
                return Clock::now();
            }
            // Rounded up, as poll takes whole milliseconds: with 0.4 ms left it waits 1 ms, where
            // rounding down would give up early.
            const auto left = std::chrono::ceil<milliseconds>(end - Clock::now()).count();
            if (left <= 0) {
                return std::nullopt;
            }
            pollfd readable{ConnectionNumber(display_), POLLIN, 0};
            // The result is not needed: after data, a timeout or a signal the loop looks at the
            // queue and the time left again.
            poll(&readable, 1, static_cast<int>(left));
        }
    }

private:
    Display* display_;
    int event_base_ = 0;
    Damage damage_ = 0;
};

// One run's figures. measure_run() fills all but the two floor fields, which run() adds once the
// floor has been run.
struct RunFigures {
    // The terminal's floor, run after this run: the same ticks slept, the
    // show's bytes written to a pseudo-terminal instead of pictures drawn.
    // Any window floor costs at least as much: its wake-ups are the same.
    double floor_wall_ms = 0;
    double floor_cpu_ms = 0;
    double wall_ms = 0;
    double cpu_ms = 0;        // from the start to the last prompt
    double title_cpu_ms = 0;  // from the start to the title prompt: start-up, banner, wipe
    double idle_cpu_ms = 0;   // while the title prompt waits
    long idle_wake_ups = 0;
    int idle_drawings = 0;  // pictures drawn while it waits
    // One time for each prompt's key, so four a run, in the order of the prompts.
    std::vector<double> presented_ms;
};

// Plays the show once, with a key at each prompt, and takes the readings between the keys. A
// prompt that does not appear, a key without a drawing or an exit code other than 0 throws, which
// ends the whole benchmark.
RunFigures measure_run(const Settings& settings, const std::vector<std::string>& environment) {
    RunFigures figures;
    // Taken before the session is made, so that the wall time includes its start-up.
    const auto started = Clock::now();
    WindowSession session({"--window"}, environment);
    for (std::size_t i = 0; i < std::size(prompt_names); ++i) {
        const ShowScreen golden = golden_for_this_machine(prompt_names[i]);
        if (!session.wait_for_screen(golden)) {
            throw std::runtime_error(std::string("the window never showed ") + prompt_names[i]);
        }
        DamageWatch damage(session.display().name(), session.window());
        // Gives drawing still under way time to finish, so that clear() can discard its report.
        // These pauses are part of the wall time: by default four of 300 ms and the idle 3000 ms,
        // 4.2 s in all.
        std::this_thread::sleep_for(settings.settle);
        damage.clear();
        if (i == 0) {
            // The first reading serves twice: as the CPU time up to the title prompt, and as the
            // start of the idle span.
            const Scheduled before = scheduled(session.pid());
            figures.title_cpu_ms = in_ms(before.cpu);
            std::this_thread::sleep_for(settings.idle);
            const Scheduled after = scheduled(session.pid());
            figures.idle_cpu_ms = in_ms(after.cpu - before.cpu);
            figures.idle_wake_ups = after.times_run - before.times_run;
            figures.idle_drawings = damage.count_drawn();
        }
        // Read before the last key is pressed, so that nothing the program does after it counts.
        if (i + 1 == std::size(prompt_names)) {
            figures.cpu_ms = in_ms(scheduled(session.pid()).cpu);
            figures.wall_ms = in_ms(Clock::now() - started);
        }
        // The clock is read before the press, so the figure includes sending the key as well as
        // the drawing and its report.
        const auto pressed = Clock::now();
        session.press(XK_space);
        const auto drawn = damage.next_drawn(failure_timeout);
        if (!drawn) {
            throw std::runtime_error(std::string("no picture after the key at ") + prompt_names[i]);
        }
        figures.presented_ms.push_back(in_ms(*drawn - pressed));
    }
    // The last key must let the program end by itself; the figures of a run that ends otherwise
    // are not used.
    if (session.wait_exit() != ExitStatus::exited(0)) {
        throw std::runtime_error("the show did not end with 0");
    }
    return figures;
}

const char* verdict(bool met) { return met ? "met" : "MISSED"; }

void report(const Settings& settings, const char* renderer, const std::vector<RunFigures>& runs) {
    std::printf("== %s\n", renderer);

    std::printf(
        "1. The title prompt waiting %lld ms, nothing blinking (goal: 0 wake-ups a second)\n",
        static_cast<long long>(settings.idle.count()));
    std::puts("  run   cpu ms   cpu/wall   wake-ups   a second   pictures drawn");
    long all_wake_ups = 0;
    double all_idle_cpu = 0;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const RunFigures& r = runs[i];
        all_wake_ups += r.idle_wake_ups;
        all_idle_cpu += r.idle_cpu_ms;
        std::printf("  %3zu %8.3f %9.4f %% %10ld %10.2f %16d\n", i + 1, r.idle_cpu_ms,
                    100 * r.idle_cpu_ms / static_cast<double>(settings.idle.count()),
                    r.idle_wake_ups,
                    1000.0 * static_cast<double>(r.idle_wake_ups) /
                        static_cast<double>(settings.idle.count()),
                    r.idle_drawings);
    }
    // Five runs of 3000 ms make 15 seconds.
    const double idle_seconds =
        static_cast<double>(settings.idle.count()) * static_cast<double>(runs.size()) / 1000;
    const double wake_ups_a_second = static_cast<double>(all_wake_ups) / idle_seconds;
    // Milliseconds over seconds are thousandths, and a tenth of that is the percentage: 30 ms in
    // 15 s gives 2, so 0.2 %.
    std::printf("  all %8.3f %9.4f %% %10ld %10.2f   goal: %s\n\n", all_idle_cpu,
                all_idle_cpu / idle_seconds / 10, all_wake_ups, wake_ups_a_second,
                verdict(wake_ups_a_second <= idle_wake_up_goal));

    std::puts(
        "2. CPU time / wall time from the start to the last prompt (goal <= 0.3 %), beside a\n"
        "   floor no window can go under, run in turns with it: the terminal's floor, the same\n"
        "   ticks slept and the show's bytes written to a pseudo-terminal instead of pictures");
    std::puts("  run    wall s    cpu ms   cpu/wall   of it to the title prompt   floor cpu/wall");
    double all_wall = 0;
    double all_cpu = 0;
    double floor_wall = 0;
    double floor_cpu = 0;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        all_wall += runs[i].wall_ms;
        all_cpu += runs[i].cpu_ms;
        floor_wall += runs[i].floor_wall_ms;
        floor_cpu += runs[i].floor_cpu_ms;
        std::printf("  %3zu %9.3f %9.3f %9.4f %%   %9.3f ms %22.4f %%\n", i + 1,
                    runs[i].wall_ms / 1000, runs[i].cpu_ms, 100 * runs[i].cpu_ms / runs[i].wall_ms,
                    runs[i].title_cpu_ms, 100 * runs[i].floor_cpu_ms / runs[i].floor_wall_ms);
    }
    // Made from the sums, not as the mean of the runs' percentages, so a longer run weighs more.
    const double percent = 100 * all_cpu / all_wall;
    const double floor_percent = 100 * floor_cpu / floor_wall;
    std::printf("  all %9.3f %9.3f %9.4f %%   goal: %s %19.4f %%: the window %.2f x it\n",
                all_wall / 1000, all_cpu, percent, verdict(percent <= cpu_goal_percent),
                floor_percent, percent / floor_percent);
    std::puts("  (the start-up counts in: SDL, the X connection, the font)\n");

    std::vector<double> presented;
    for (const RunFigures& r : runs) {
        presented.insert(presented.end(), r.presented_ms.begin(), r.presented_ms.end());
    }
    // The order is what makes front() the minimum, back() the maximum and at() a percentile.
    std::sort(presented.begin(), presented.end());
    // Takes the nearest measured value without interpolating. With 20 keys, 0.99 * 19 = 18.81
    // gives index 19, the largest; 0.5 * 19 = 9.5 rounds away from zero to index 10. The list must
    // not be empty, which at least one run of four keys ensures.
    const auto at = [&](double fraction) {
        const auto index = static_cast<std::size_t>(
            std::lround(fraction * static_cast<double>(presented.size() - 1)));
        return presented[index];
    };
    std::puts("3. Key press -> the changed picture drawn in the window, as the server reports it");
    std::puts("  keys    min ms  median ms    p99 ms    max ms   goal (p99 <= 5 ms)");
    std::printf("  %4zu %9.3f %10.3f %9.3f %9.3f   %s\n", presented.size(), presented.front(),
                at(0.5), at(0.99), presented.back(), verdict(at(0.99) <= presented_goal_ms));
    if (presented.size() < 100) {
        std::puts("  (fewer than 100 keys: the p99 is the largest but one or the largest)");
    }
    std::puts("");
}

// The program as it draws, and beside it the same program made to draw through
// a renderer, as SDL does by default: on this server OpenGL drawn by the
// processor.
int run(const Settings& settings) {
    double load[1] = {0};
    getloadavg(load, 1);
    std::printf(
        "cpushow --window on Xvfb (2000x1400x24), a key %lld ms after each prompt\n"
        "%ld processors online, load average %.2f at the start\n\n",
        static_cast<long long>(settings.settle.count()), sysconf(_SC_NPROCESSORS_ONLN), load[0]);
    struct Renderer {
        const char* name;
        std::vector<std::string> environment;
    };
    // The floor's script, from one run of the show in a terminal.
    const bench::RecordedRun terminal_run =
        bench::record_run(bench::KeyMoment::AtPrompts, settings.settle);
    // Has to outlive the loops below, as each floor run is given its path.
    const bench::ScriptFile floor_script(bench::terminal_floor_script(
        terminal_run.output, bench::frame_starts(terminal_run.output)));
    const std::vector<Renderer> renderers = {
        {"the window as it draws: the changed lines into the window's own surface", {}},
        {"beside it: SDL's texture framebuffer (SDL_FRAMEBUFFER_ACCELERATION=1), a renderer "
         "drawing all of the window at each change",
         {"SDL_FRAMEBUFFER_ACCELERATION=1"}},
    };
    for (const Renderer& renderer : renderers) {
        std::vector<RunFigures> runs;
        runs.reserve(static_cast<std::size_t>(settings.runs));
        for (int i = 0; i < settings.runs; ++i) {
            runs.push_back(measure_run(settings, renderer.environment));
            // The floor runs right after each window run instead of in a block at the end, so that
            // a change in the machine's load touches both alike.
            const bench::RecordedRun floor =
                bench::record_run(bench::KeyMoment::AtPrompts, settings.settle,
                                  TERMINAL_FLOOR_BINARY, {floor_script.path()});
            runs.back().floor_wall_ms = in_ms(floor.wall);
            runs.back().floor_cpu_ms = in_ms(floor.cpu);
        }
        report(settings, renderer.name, runs);
    }
    return 0;
}

}  // namespace

// Returns 2 for wrong arguments and 1 for a run that failed. A missed goal only shows in the
// printed report: the exit code is still 0.
int main(int argc, char** argv) {
    Settings settings;
    if (!parse(argc, argv, settings)) {
        print_usage();
        return 2;
    }
    try {
        return run(settings);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "window_run_bench: %s\n", error.what());
        return 1;
    }
}
