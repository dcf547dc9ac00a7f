#pragma once

#include <sys/resource.h>
#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/vterm_screen.hpp"
#include "system/unique_fd.hpp"

namespace cpushow::testing {

// How long a wait may take before it counts as a failure. Only a guard: no
// wait relies on time passing for something to happen.
inline constexpr std::chrono::milliseconds failure_timeout{10'000};

// The program under test, as built with the tests.
std::string program_binary();

// The environment the program starts with: these variables and no others.
// An empty value leaves its variable unset.
struct TerminalEnvironment {
    std::string term = "xterm-256color";
    std::string colorterm = "truecolor";
    std::string lang = "C.UTF-8";
    std::string lc_all;
    // More "NAME=value" entries, as they are (a preloaded library and its settings).
    std::vector<std::string> others{};

    std::vector<std::string> entries() const;  // "NAME=value", unset ones left out
};

struct SessionOptions {
    int rows = 25;
    int columns = 80;
    // A cell's size in pixels, as the terminal's size says it (TIOCGWINSZ);
    // 0: the size says no pixels, as a pseudo-terminal's does by default.
    int cell_width = 0;
    int cell_height = 0;
    TerminalEnvironment environment{};
    std::vector<std::string> arguments{};
    std::string binary = program_binary();
    // Written to the terminal before the program starts, as a shell's prompt
    // and command line would be: the main screen the program must give back.
    std::string before_start = "$ cpushow\n";
    // Typed at the terminal before the program starts (not echoed): keys
    // that wait in the terminal's input when the program takes it.
    std::string typed_before_start{};
    // The terminal's output stopped before the program starts, as a Ctrl-S
    // typed at the shell leaves it (before_start then waits as well).
    bool output_stopped = false;
    // Runs the program as the foreground job of a stand-in shell, in a
    // process group of its own, as a shell with job control does. Without it
    // the program leads the terminal's session itself; its process group is
    // then orphaned and the kernel ignores stop signals (SIGTSTP) for it.
    bool job_control = false;
    // Signals ignored as the program starts, as nohup or a shell's trap '' leave them.
    std::vector<int> ignored_signals{};
};

// How a process ended: an exit code, or the signal that killed it.
struct ExitStatus {
    bool signalled = false;
    int value = 0;  // the exit code, or the signal number when signalled

    static ExitStatus exited(int code) { return {false, code}; }
    static ExitStatus killed_by(int signo) { return {true, signo}; }
    bool operator==(const ExitStatus&) const = default;
};
std::string describe(const ExitStatus& status);
void PrintTo(const ExitStatus& status, std::ostream* out);

// The program running in a pseudo-terminal of its own, its output decoded by
// an independent terminal emulator as a user's terminal would show it.
//
// Output is read only while a call here waits (pump, wait_until, wait_exit,
// ...); every byte goes to the emulator and to a raw log. The session keeps
// a descriptor of the terminal's slave side open, so the terminal outlives
// the program and its settings can be read after it has gone.
class PtySession {
public:
    explicit PtySession(const SessionOptions& options = {});
    // Kills the program if it still runs, and reaps it.
    ~PtySession();
    PtySession(const PtySession&) = delete;
    PtySession& operator=(const PtySession&) = delete;

    VtermScreen& screen() { return screen_; }
    const VtermScreen& screen() const { return screen_; }
    // Every byte read from the terminal, in order.
    const std::string& output() const { return output_; }
    std::size_t reads() const { return reads_; }
    // True between the start of a synchronised update and its end: the
    // emulator then holds half a frame, which a user's terminal never shows.
    bool in_frame() const { return in_frame_; }
    // The program itself (not the stand-in shell under job control).
    pid_t program_pid() const { return program_pid_; }
    const SessionOptions& options() const { return options_; }
    // Called with each read from the terminal as soon as it returns, before
    // the emulator sees it: for a benchmark to stamp the time of each chunk.
    std::function<void(std::string_view bytes)> on_output;
    // What the terminal says back to each read (its answers to the queries
    // in it), typed at once; none when unset, as libvterm's answers are
    // dropped: a terminal that never answers.
    std::function<std::string(std::string_view bytes)> answer_output;

    // Waits up to `timeout` for something to happen (output, the program
    // stopping, continuing or ending) and takes in what did. False if nothing did.
    bool pump(std::chrono::milliseconds timeout);
    // Reads output until `done` holds, asking it only between frames. False
    // on timeout, or when the program has ended and its output is exhausted
    // without `done` holding.
    bool wait_until(const std::function<bool(const VtermScreen&)>& done,
                    std::chrono::milliseconds timeout = failure_timeout);

    // Types bytes at the terminal.
    void send(std::string_view bytes);
    // Types as much of `bytes` as the terminal takes within `timeout`, reading
    // output meanwhile; returns how many bytes it took.
    std::size_t send_within(std::string_view bytes, std::chrono::milliseconds timeout);
    // Types bytes and waits until the program has read as many bytes,
    // reading its output meanwhile. False on timeout or when it has ended.
    bool send_and_wait_read(std::string_view bytes,
                            std::chrono::milliseconds timeout = failure_timeout);
    // Changes the terminal's size, which sends SIGWINCH to the foreground job.
    void resize(int rows, int columns);
    void signal(int signo);
    // Closes the terminal's master side: the terminal hangs up.
    void close_master();
    // Stops the terminal's output, as a terminal that no longer reads it (or
    // a Ctrl-S) does: the program's writes wait; and lets it go on again.
    void stop_output();
    void resume_output();

    // Waits for the program to end, reading its output meanwhile; after it
    // has ended, reads what it left in the terminal. Empty on timeout.
    std::optional<ExitStatus> wait_exit(std::chrono::milliseconds timeout = failure_timeout);
    std::optional<ExitStatus> exit_status() const { return exit_status_; }
    // The direct child's resource usage (CPU time and the like), once it has ended.
    std::optional<rusage> resource_usage() const { return usage_; }

    // Job control only: waits until the program is stopped, or running again.
    bool wait_stopped(std::chrono::milliseconds timeout = failure_timeout);
    bool wait_continued(std::chrono::milliseconds timeout = failure_timeout);
    bool stopped() const { return stopped_; }
    // How often the program has stopped so far, and a wait for the count to
    // reach `count` (a stop soon after a continue may be the only report).
    std::size_t stops() const { return stops_; }
    bool wait_stops(std::size_t count, std::chrono::milliseconds timeout = failure_timeout);
    // Job control only: continues the stopped program as a shell's fg does
    // (the terminal given to it first), or as its bg does (the shell keeps
    // the terminal, the program runs in the background).
    void continue_in_foreground() { continue_job(true); }
    void continue_in_background() { continue_job(false); }

    // Bytes typed at the terminal that nobody has read yet: what the next
    // reader (the shell) would get.
    std::size_t unread_input() const;

    // The terminal's settings just before the program started, and now.
    const termios& settings_at_start() const { return settings_at_start_; }
    std::optional<termios> settings_now() const;

private:
    void start();
    bool poll_once(std::chrono::milliseconds timeout);
    void read_output();
    void read_job_reports();
    // Bytes into the terminal's input with its echo off for the moment.
    void type_unechoed(std::string_view bytes);
    void reap();
    void continue_job(bool in_foreground);
    // Kills the program (and the stand-in shell) and reaps the child.
    void end_child();
    void note_frames(std::size_t from);

    SessionOptions options_;
    VtermScreen screen_;
    std::string output_;
    std::size_t reads_ = 0;
    bool in_frame_ = false;

    UniqueFd master_fd_;
    UniqueFd slave_fd_;
    UniqueFd child_fd_;    // pidfd of the direct child: readable once it has ended
    UniqueFd report_fd_;   // job control: the stand-in shell's reports
    UniqueFd command_fd_;  // and its commands
    pid_t child_pid_ = -1;
    pid_t program_pid_ = -1;
    bool stopped_ = false;
    std::size_t stops_ = 0;
    std::optional<ExitStatus> exit_status_;
    std::optional<rusage> usage_;
    termios settings_at_start_{};
};

// Where two sets of terminal settings differ, one line per field; empty when equal.
std::string settings_difference(const termios& expected, const termios& actual);

}  // namespace cpushow::testing
