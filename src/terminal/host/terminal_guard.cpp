#include "terminal/host/terminal_guard.hpp"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>

#include "system/fd_io.hpp"
#include "terminal/common/terminal_modes.hpp"
#include "terminal/look/console_look.hpp"

namespace cpushow {

namespace {

// A mode change is cut short by any signal that arrives while it waits (the
// handlers are installed without SA_RESTART), and by a job-control stop and
// continue. Each such change is tried again; a change that fails this often
// in a row is failing for good.
constexpr int mode_change_attempts = 100;

// How long giving the terminal back may write for: a terminal that has
// stopped taking output (a stalled link, output stopped) must not keep the
// program from ending.
constexpr std::chrono::milliseconds give_back_writing{500};

// Sets the terminal's settings, trying again after EINTR. Async-signal-safe.
[[nodiscard]] bool set_settings(int fd, int when, const termios& settings) {
    for (int attempt = 0; attempt < mode_change_attempts; ++attempt) {
        if (tcsetattr(fd, when, &settings) == 0) {
            return true;
        }
        if (errno != EINTR) {
            return false;
        }
    }
    return false;
}

// What a crash handler needs to give the terminal back; it can reach nothing
// else. Set while the terminal is taken.
struct CrashRestore {
    int in_fd = -1;
    int out_fd = -1;
    termios settings{};
};
CrashRestore crash_restore;
std::atomic<bool> crash_restore_armed{false};
std::atomic<bool> crash_restore_key_reports{false};
std::atomic<bool> crash_restore_in_frame{false};  // a frame is being written
// What the guard undoes first on leaving; set before the flag that says so.
std::string_view crash_restore_undo;
std::atomic<bool> crash_restore_undoes{false};
// The console's font and colours, while the guard has them taken.
std::atomic<ConsoleLook*> crash_restore_look{nullptr};
// The terminal's own setting put back on leaving; set before the flag.
std::string_view crash_restore_setting;
std::atomic<bool> crash_restore_sets{false};

constexpr int crash_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// The handlers found when the restore was armed, put back when it is disarmed.
struct sigaction crash_previous[std::size(crash_signals)];

// Sets the settings found at once, without waiting for the output to drain
// (it may never drain), and drops the input not read: keys typed after the
// last prompt are the show's, not the shell's. Async-signal-safe.
[[nodiscard]] bool give_settings_back(int fd, const termios& settings) {
    const bool restored = set_settings(fd, TCSANOW, settings);
    const int error = errno;
    tcflush(fd, TCIFLUSH);
    errno = error;
    return restored;
}

extern "C" void restore_and_reraise(int signo) {
    // Only async-signal-safe calls, and only once.
    if (crash_restore_armed.exchange(false)) {
        // A frame the crash cut short would keep the terminal holding back
        // what it shows.
        if (crash_restore_in_frame.load()) {
            const std::string_view frame_end = terminal_modes::synchronised_end;
            [[maybe_unused]] const ssize_t ended =
                ::write(crash_restore.out_fd, frame_end.data(), frame_end.size());
        }
        if (crash_restore_undoes.load()) {
            [[maybe_unused]] const ssize_t ignored =
                ::write(crash_restore.out_fd, crash_restore_undo.data(), crash_restore_undo.size());
        }
        if (crash_restore_key_reports.load()) {
            const std::string_view off = terminal_modes::key_reports_off;
            [[maybe_unused]] const ssize_t ignored =
                ::write(crash_restore.out_fd, off.data(), off.size());
        }
        if (ConsoleLook* look = crash_restore_look.load(); look != nullptr) {
            const std::string_view colours = look->give_back();
            [[maybe_unused]] const ssize_t ignored =
                ::write(crash_restore.out_fd, colours.data(), colours.size());
        }
        if (crash_restore_sets.load()) {
            [[maybe_unused]] const ssize_t ignored = ::write(
                crash_restore.out_fd, crash_restore_setting.data(), crash_restore_setting.size());
        }
        const std::string_view leave = terminal_modes::leave;
        [[maybe_unused]] const ssize_t ignored =
            ::write(crash_restore.out_fd, leave.data(), leave.size());
        // Nothing is left to try on a crash's way out, whatever the answer.
        static_cast<void>(give_settings_back(crash_restore.in_fd, crash_restore.settings));
    }
    signal(signo, SIG_DFL);
    raise(signo);
}

void arm_crash_restore(int in_fd, int out_fd, const termios& settings) {
    crash_restore.in_fd = in_fd;
    crash_restore.out_fd = out_fd;
    crash_restore.settings = settings;
    crash_restore_armed.store(true);
    struct sigaction action {};
    action.sa_handler = restore_and_reraise;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    for (std::size_t i = 0; i < std::size(crash_signals); ++i) {
        sigaction(crash_signals[i], &action, &crash_previous[i]);
    }
}

void disarm_crash_restore() {
    crash_restore_armed.store(false);
    for (std::size_t i = 0; i < std::size(crash_signals); ++i) {
        sigaction(crash_signals[i], &crash_previous[i], nullptr);
    }
}

// The modes go out as well as they can: a terminal that takes no more output
// has gone, which the host learns from its next write and ends the show by;
// giving the terminal back goes on to restore its settings whatever became
// of the bytes before.
void send_modes(int fd, std::string_view modes) { static_cast<void>(write_all(fd, modes)); }

termios raw_from(termios settings) {
    // Raw input, but ISIG stays: Ctrl-C, Ctrl-\ and Ctrl-Z keep their meaning.
    settings.c_iflag &=
        ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    settings.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
    settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    settings.c_cflag |= CS8;
    // A read never waits: it takes what has arrived, which may be nothing
    // after all when a Ctrl-C has emptied the input since the poll.
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    return settings;
}

}  // namespace

TerminalGuard::TerminalGuard(int in_fd, int out_fd)
    : in_fd_(in_fd), out_fd_(out_fd), writer_(open_nonblocking_writer(out_fd)) {
    if (tcgetattr(in_fd_, &saved_) != 0) {
        throw std::runtime_error("not a terminal");
    }
}

int TerminalGuard::give_back_fd() const { return writer_.valid() ? writer_.get() : out_fd_; }

TerminalGuard::~TerminalGuard() { release(); }

void TerminalGuard::take() {
    if (taken_) {
        return;
    }
    const termios raw = raw_from(saved_);
    // TCSANOW: keys typed before the start stay, for the keyboard buffer.
    if (!set_settings(in_fd_, TCSANOW, raw)) {
        throw std::runtime_error(std::string("cannot set the terminal's input to raw: ") +
                                 std::strerror(errno));
    }
    // Output stopped before the start (a Ctrl-S) would freeze the show, with
    // no Ctrl-Q to undo it now that keys are read raw.
    tcflow(out_fd_, TCOON);
    arm_crash_restore(in_fd_, give_back_fd(), saved_);
    taken_ = true;
    send_modes(out_fd_, terminal_modes::enter);
    send_modes(out_fd_, setting_on_);
    if (key_reports_) {
        send_modes(out_fd_, terminal_modes::key_reports_on);
        reports_on_ = true;
        crash_restore_key_reports.store(true);
    }
    if (look_ != nullptr) {
        crash_restore_look.store(look_);  // before anything is loaded
        send_modes(out_fd_, look_->take());
    }
}

void TerminalGuard::report_all_keys() {
    if (key_reports_) {
        return;
    }
    key_reports_ = true;
    if (taken_) {
        send_modes(out_fd_, terminal_modes::key_reports_on);
        reports_on_ = true;
        crash_restore_key_reports.store(true);
    }
}

bool TerminalGuard::stop_key_reports_and_ask(std::string_view question) {
    if (!taken_) {
        return false;
    }
    std::string bytes;
    if (reports_on_) {
        bytes += terminal_modes::key_reports_off;
        reports_on_ = false;
        crash_restore_key_reports.store(false);
    }
    bytes += question;
    return write_before(give_back_fd(), bytes,
                        std::chrono::steady_clock::now() + give_back_writing);
}

void TerminalGuard::frame_under_way(bool under_way) {
    frame_under_way_ = under_way;
    crash_restore_in_frame.store(under_way);
}

void TerminalGuard::undo_on_leave(std::string_view bytes) {
    undo_ = bytes;
    crash_restore_undo = bytes;
    crash_restore_undoes.store(!bytes.empty());
}

void TerminalGuard::keep_setting(std::string_view on, std::string_view off) {
    if (taken_ && on != setting_on_) {
        send_modes(out_fd_, on);
    }
    setting_on_ = on;
    setting_off_ = off;
    crash_restore_sets.store(false);
    crash_restore_setting = off;
    crash_restore_sets.store(!off.empty());
}

void TerminalGuard::reassert() {
    if (!taken_) {
        take();
        return;
    }
    const termios raw = raw_from(saved_);
    if (!set_settings(in_fd_, TCSANOW, raw)) {
        throw std::runtime_error(std::string("cannot set the terminal's input to raw: ") +
                                 std::strerror(errno));
    }
    tcflow(out_fd_, TCOON);  // a Ctrl-S typed meanwhile, under the shell's settings
    // Out and in again, rather than in twice: entering the alternate screen
    // saves the cursor, and a second save would overwrite the main screen's
    // with the show's (hidden, at its last cell) for the final leave. Key
    // reports off and on again around it: one entry on the alternate
    // screen's stack, whatever happened to it meanwhile.
    send_modes(out_fd_, undo_);
    if (reports_on_) {
        send_modes(out_fd_, terminal_modes::key_reports_off);
    }
    send_modes(out_fd_, setting_off_);
    send_modes(out_fd_, terminal_modes::leave);
    send_modes(out_fd_, terminal_modes::enter);
    send_modes(out_fd_, setting_on_);
    if (key_reports_) {
        send_modes(out_fd_, terminal_modes::key_reports_on);
        reports_on_ = true;
        crash_restore_key_reports.store(true);
    }
}

void TerminalGuard::release() {
    if (!taken_) {
        return;
    }
    taken_ = false;
    const auto give_up = std::chrono::steady_clock::now() + give_back_writing;
    std::string modes_off;
    if (frame_under_way_) {
        modes_off += terminal_modes::synchronised_end;
        frame_under_way(false);
    }
    modes_off += undo_;
    if (reports_on_) {
        modes_off += terminal_modes::key_reports_off;
        reports_on_ = false;
        crash_restore_key_reports.store(false);
    }
    if (look_ != nullptr) {
        // The colours before the leave's erase, which fbcon draws in them.
        modes_off += look_->give_back();
        crash_restore_look.store(nullptr);
    }
    modes_off += setting_off_;
    modes_off += terminal_modes::leave;
    // As much as the terminal takes in the time allowed: the settings are
    // restored next whatever became of these bytes.
    static_cast<void>(write_before(give_back_fd(), modes_off, give_up));
    const bool restored = give_settings_back(in_fd_, saved_);
    const int error = errno;
    disarm_crash_restore();
    if (!restored && error != EIO && error != ENOTTY && error != EBADF) {
        // Still there but refusing: say so, since the user's terminal stays raw.
        const std::string complaint = std::string("cpushow: cannot restore the terminal's ") +
                                      "settings (" + std::strerror(error) +
                                      "); 'stty sane' restores them\r\n";
        // The last word: a terminal that cannot take it can be told nothing else.
        static_cast<void>(write_before(give_back_fd(), complaint, give_up + give_back_writing));
    }
}

}  // namespace cpushow
