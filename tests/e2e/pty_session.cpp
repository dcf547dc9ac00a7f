#include "e2e/pty_session.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <ostream>
#include <stdexcept>
#include <string>

#include "system/signal_pipe.hpp"

namespace cpushow::testing {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view synchronised_marker = "\x1b[?2026";  // then 'h' (begin) or 'l' (end)
constexpr char job_stopped = 'S';
constexpr char job_continued = 'C';
constexpr int report_descriptor = 3;   // the stand-in shell's report pipe, once it runs
constexpr int command_descriptor = 4;  // and its commands: fg and bg
constexpr char command_foreground = 'f';
constexpr char command_background = 'b';

// Reads errno when called, so call it straight after the failing call, before anything else can
// change errno.
std::runtime_error failure(const std::string& what) {
    return std::runtime_error(what + ": " + std::strerror(errno));
}

// Both ends are close-on-exec, and the child puts the ends it needs on fixed numbers with dup2.
void make_pipe(UniqueFd& read_end, UniqueFd& write_end) {
    int ends[2] = {-1, -1};
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        throw failure("pipe2");
    }
    read_end.reset(ends[0]);
    write_end.reset(ends[1]);
}

void set_close_on_exec(int fd) { ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC); }

// Never negative, because poll takes a negative timeout as no limit at all. Part milliseconds are
// cut off: with 0.4 ms left the result is 0, which the callers take as time run out.
std::chrono::milliseconds left_until(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return std::max(left, std::chrono::milliseconds{0});
}

// Takes only the status of a process that has ended. reap waits without WUNTRACED, so a stop never
// arrives here.
ExitStatus status_of(int wait_status) {
    if (WIFSIGNALED(wait_status)) {
        return ExitStatus::killed_by(WTERMSIG(wait_status));
    }
    return ExitStatus::exited(WEXITSTATUS(wait_status));
}

// What the child needs, made before the fork so that the child only calls
// async-signal-safe functions.
struct Launch {
    std::string binary;
    std::vector<std::string> argument_texts;
    std::vector<std::string> environment_texts;
    // These point into the texts above, so the texts must not change once the constructor has
    // filled the pointers, and a copied Launch would still point into the first one's strings.
    // Each list ends in a null pointer, as execve needs.
    std::vector<char*> arguments;
    std::vector<char*> environment;
    std::string before_start;
    bool job_control = false;
    std::vector<int> ignored_signals;
    // The two pipe ends stay -1 without job control, and run_child then does not touch them.
    int report_fd = -1;
    int command_fd = -1;

    explicit Launch(const SessionOptions& options)
        : binary(options.binary),
          environment_texts(options.environment.entries()),
          before_start(options.before_start),
          job_control(options.job_control),
          ignored_signals(options.ignored_signals) {
        argument_texts.push_back(binary);
        argument_texts.insert(argument_texts.end(), options.arguments.begin(),
                              options.arguments.end());
        for (auto& text : argument_texts) {
            arguments.push_back(text.data());
        }
        arguments.push_back(nullptr);
        for (auto& text : environment_texts) {
            environment.push_back(text.data());
        }
        environment.push_back(nullptr);
    }
};

// Goes on after short writes and EINTR but returns silently on any other error, so a caller does
// not learn that bytes were left over. It uses nothing but write, which keeps it fit for use
// between fork and exec.
void write_fully(int fd, const void* data, std::size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
}

// Exec resets handlers by itself but keeps ignored signals and the signal mask, so without this
// the program would start with whatever the test runner had set. SIGKILL and SIGSTOP are in the
// range too; for them the call just fails.
void plain_signals() {
    for (int signo = 1; signo < 32; ++signo) {
        ::signal(signo, SIG_DFL);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

// Call after plain_signals, which would undo the ignored signals set here; SIG_IGN then lasts
// through the exec.
[[noreturn]] void exec_program(const Launch& launch) {
    for (const int signo : launch.ignored_signals) {
        ::signal(signo, SIG_IGN);
    }
    ::execve(launch.binary.c_str(), launch.arguments.data(), launch.environment.data());
    // _exit and not exit, so that the copied test process does not run its exit handlers or flush
    // its buffers a second time. 127 is what shells give for a command that could not be run.
    _exit(127);
}

// The stand-in shell's job, for its SIGHUP handler: a hang-up of the
// terminal reaches the session leader, and a shell passes it on to its jobs.
std::atomic<pid_t> forward_hangup_to{0};

// The handler can run between a failed call and the check of its errno, as in the poll loop below,
// so errno is put back.
extern "C" void forward_hangup(int) {
    const int saved_errno = errno;
    if (const pid_t job = forward_hangup_to.load(); job > 0) {
        ::kill(job, SIGHUP);
    }
    errno = saved_errno;
}

// Reports what became of the job; ends as it ended.
void report_job(pid_t job, int status) {
    // The terminal is taken back before the stop is reported, so a test that has seen the stop can
    // count on the job no longer being in the foreground.
    if (WIFSTOPPED(status)) {
        // A shell takes the terminal back from a stopped job.
        ::tcsetpgrp(STDIN_FILENO, ::getpgrp());
        write_fully(report_descriptor, &job_stopped, 1);
    } else if (WIFCONTINUED(status)) {
        write_fully(report_descriptor, &job_continued, 1);
    } else if (WIFEXITED(status)) {
        _exit(WEXITSTATUS(status));
    } else if (WIFSIGNALED(status)) {
        // End the same way, without a core file of our own.
        const rlimit no_core{0, 0};
        ::setrlimit(RLIMIT_CORE, &no_core);
        ::signal(WTERMSIG(status), SIG_DFL);
        ::kill(::getpid(), WTERMSIG(status));
        // Reached only if the signal did not end this process; the code is then the shells' usual
        // one, such as 128 + 15 = 143 for SIGTERM.
        _exit(128 + WTERMSIG(status));
    }
    (void)job;
}

// Starts the program as a foreground job in a process group of its own, tells
// the parent its pid, reports each stop and continue, and ends as it ends.
// Like a shell it takes the terminal back while the job is stopped, and
// continues it on the parent's fg (with the terminal) or bg (without).
[[noreturn]] void run_stand_in_shell(const Launch& launch) {
    // Taking the terminal from the background would stop us with SIGTTOU.
    ::signal(SIGTTOU, SIG_IGN);
    // Blocked before the fork, so that even a job that ends at once leaves its SIGCHLD pending for
    // the signalfd, which takes only blocked signals.
    sigset_t child_changes;
    sigemptyset(&child_changes);
    sigaddset(&child_changes, SIGCHLD);
    ::sigprocmask(SIG_BLOCK, &child_changes, nullptr);
    // Turns the job's changes into a readable descriptor, so that one poll can wait for them and
    // for commands together.
    const int child_events = ::signalfd(-1, &child_changes, SFD_CLOEXEC);
    if (child_events < 0) {
        _exit(126);
    }
    const pid_t job = ::fork();
    if (job < 0) {
        _exit(126);
    }
    // The job drops both pipe ends so that the program does not inherit them; otherwise the report
    // pipe could stay open after the shell has gone.
    if (job == 0) {
        ::close(report_descriptor);
        ::close(command_descriptor);
        ::setpgid(0, 0);
        ::tcsetpgrp(STDIN_FILENO, ::getpid());
        // Only after tcsetpgrp: until then the job is a background group and relies on the ignored
        // SIGTTOU it got from the shell. This also unblocks SIGCHLD for the program.
        plain_signals();
        exec_program(launch);
    }
    ::setpgid(job, job);  // also here: whichever of the two runs first
    // Stored before the handler is installed, so that the handler finds a pid from its first call.
    forward_hangup_to.store(job);
    struct sigaction hangup {};
    hangup.sa_handler = forward_hangup;
    sigemptyset(&hangup.sa_mask);
    ::sigaction(SIGHUP, &hangup, nullptr);
    // The pid goes first, as raw bytes, because start() reads exactly one pid_t before it takes
    // anything on this pipe as a stop or continue byte.
    write_fully(report_descriptor, &job, sizeof job);

    for (;;) {
        pollfd watched[2] = {{child_events, POLLIN, 0}, {command_descriptor, POLLIN, 0}};
        if (::poll(watched, 2, -1) < 0) {
            // A forwarded hang-up interrupts poll, which the kernel does not restart.
            if (errno == EINTR) {
                continue;
            }
            _exit(126);
        }
        if (watched[0].revents != 0) {
            signalfd_siginfo info{};
            [[maybe_unused]] const ssize_t ignored = ::read(child_events, &info, sizeof info);
            int status = 0;
            // Pending SIGCHLDs merge into one, so a single wake-up may stand for a stop and a
            // continue. Asking until nothing is left keeps both.
            while (::waitpid(job, &status, WNOHANG | WUNTRACED | WCONTINUED) > 0) {
                report_job(job, status);
            }
        }
        if (watched[1].revents != 0) {
            char command = 0;
            if (::read(command_descriptor, &command, 1) != 1) {
                watched[1].fd = -1;
                continue;
            }
            // The terminal is handed over before SIGCONT; a job that woke first could read from
            // the background and be stopped again. The negative pid continues the whole process
            // group.
            if (command == command_foreground) {
                ::tcsetpgrp(STDIN_FILENO, job);
            }
            ::kill(-job, SIGCONT);
        }
    }
}

[[noreturn]] void run_child(const Launch& launch, int master_fd, int slave_fd) {
    ::close(master_fd);
    // Starts a new session, makes the slave its controlling terminal and puts it on descriptors 0
    // to 2. Job control and the hang-up signal both depend on this.
    if (::login_tty(slave_fd) != 0) {
        _exit(126);
    }
    plain_signals();
    // The tests end the program by signals that dump core by default.
    const rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    // With job control 0 to 4 stay open and everything from 5 up is closed; without it only 0 to 2
    // stay. The pipe ends must be on 3 and 4 before the rest is closed.
    if (launch.job_control) {
        ::dup2(launch.report_fd, report_descriptor);
        ::dup2(launch.command_fd, command_descriptor);
        ::close_range(command_descriptor + 1, ~0U, 0);
    } else {
        ::close_range(STDERR_FILENO + 1, ~0U, 0);
    }
    // Written through the terminal before the program starts, so it stands ahead of the program's
    // own output, on the screen and in the recorded bytes.
    write_fully(STDOUT_FILENO, launch.before_start.data(), launch.before_start.size());
    if (launch.job_control) {
        run_stand_in_shell(launch);
    }
    exec_program(launch);
}

}  // namespace

std::string program_binary() { return CPUSHOW_BINARY; }

// The child's environment is exactly this list; nothing is inherited from the test runner.
std::vector<std::string> TerminalEnvironment::entries() const {
    std::vector<std::string> entries;
    auto add = [&entries](const char* name, const std::string& value) {
        // An empty value leaves the variable out altogether, which a program can tell from one set
        // to nothing.
        if (!value.empty()) {
            entries.push_back(std::string(name) + "=" + value);
        }
    };
    add("TERM", term);
    add("COLORTERM", colorterm);
    add("LANG", lang);
    add("LC_ALL", lc_all);
    entries.insert(entries.end(), others.begin(), others.end());
    return entries;
}

std::string describe(const ExitStatus& status) {
    if (status.signalled) {
        return std::string("killed by signal ") + std::to_string(status.value) + " (" +
               signal_name(status.value) + ")";
    }
    return "exit code " + std::to_string(status.value);
}

// GoogleTest finds this by its name and argument type and uses it to print a status in a failed
// expectation.
void PrintTo(const ExitStatus& status, std::ostream* out) { *out << describe(status); }

PtySession::PtySession(const SessionOptions& options)
    : options_(options), screen_(options.rows, options.columns) {
    start();
}

void PtySession::start() {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(options_.rows);
    size.ws_col = static_cast<unsigned short>(options_.columns);
    // The pixel sizes cover the whole window, so 80 columns of 8 pixels give 640.
    size.ws_xpixel = static_cast<unsigned short>(options_.columns * options_.cell_width);
    size.ws_ypixel = static_cast<unsigned short>(options_.rows * options_.cell_height);
    int master = -1;
    int slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
        throw failure("openpty");
    }
    master_fd_.reset(master);
    // The slave stays open here as well, so that the terminal and its settings can still be read
    // after the program has ended.
    slave_fd_.reset(slave);
    set_close_on_exec(master_fd_.get());
    set_close_on_exec(slave_fd_.get());
    ::fcntl(master_fd_.get(), F_SETFL, ::fcntl(master_fd_.get(), F_GETFL) | O_NONBLOCK);
    // Taken before anything is typed or started: type_unechoed restores these settings, and tests
    // compare the final ones with them.
    if (::tcgetattr(slave_fd_.get(), &settings_at_start_) != 0) {
        throw failure("tcgetattr");
    }
    // Done before the fork, so the input is already waiting when the program first looks. Empty
    // text is skipped because type_unechoed waits for input to become readable.
    if (!options_.typed_before_start.empty()) {
        type_unechoed(options_.typed_before_start);
    }
    if (options_.output_stopped) {
        stop_output();
    }

    Launch launch(options_);
    UniqueFd report_write_end;
    UniqueFd command_read_end;
    if (options_.job_control) {
        make_pipe(report_fd_, report_write_end);
        launch.report_fd = report_write_end.get();
        make_pipe(command_read_end, command_fd_);
        launch.command_fd = command_read_end.get();
    }
    child_pid_ = ::fork();
    if (child_pid_ < 0) {
        throw failure("fork");
    }
    if (child_pid_ == 0) {
        run_child(launch, master_fd_.get(), slave_fd_.get());
    }
    // Signals go to program_pid_ and waits to child_pid_. The two differ only with job control,
    // once the shell has told the job's pid.
    program_pid_ = child_pid_;
    // From here a failure must not leave the child behind: the destructor
    // does not run for a session that was never made.
    try {
        // A pidfd becomes readable when the child ends, so poll_once can wait for the exit
        // together with the output, without a SIGCHLD handler in the test process.
        child_fd_.reset(static_cast<int>(::syscall(SYS_pidfd_open, child_pid_, 0)));
        if (!child_fd_.valid()) {
            throw failure("pidfd_open");
        }
        if (!options_.job_control) {
            return;
        }
        // This process must give up its copies of the shell's ends, or read_job_reports would
        // never see the end of the report pipe.
        report_write_end.reset();
        command_read_end.reset();
        // The pipe is still blocking here, and poll limits the wait. It is made non-blocking only
        // after the pid is in, for read_job_reports to empty it.
        pollfd ready{report_fd_.get(), POLLIN, 0};
        pid_t job = -1;
        if (::poll(&ready, 1, static_cast<int>(failure_timeout.count())) != 1 ||
            ::read(report_fd_.get(), &job, sizeof job) != static_cast<ssize_t>(sizeof job)) {
            throw std::runtime_error("the stand-in shell did not start the program");
        }
        program_pid_ = job;
        ::fcntl(report_fd_.get(), F_SETFL, ::fcntl(report_fd_.get(), F_GETFL) | O_NONBLOCK);
    } catch (...) {
        end_child();
        throw;
    }
}

PtySession::~PtySession() {
    // Once the exit status is set the child has been reaped and its pid may belong to another
    // process, so it must not be killed.
    if (!exit_status_) {
        end_child();
    }
}

void PtySession::end_child() {
    ::kill(program_pid_, SIGKILL);
    // The job is the shell's child and not ours, so both are killed but only the shell can be
    // waited for.
    if (child_pid_ != program_pid_) {
        ::kill(child_pid_, SIGKILL);
    }
    int status = 0;
    ::waitpid(child_pid_, &status, 0);
}

// Waits for one round of events and handles all that are ready. False means that nothing was
// handled, through a timeout or an interrupted poll.
bool PtySession::poll_once(std::chrono::milliseconds timeout) {
    pollfd watched[3];
    nfds_t count = 0;
    // Descriptors not in use are skipped, so a slot's number does not tell whose it is: without
    // job control slot 0 is the terminal and slot 1 the child.
    const UniqueFd* owners[3];
    for (const UniqueFd* fd : {&master_fd_, &report_fd_, &child_fd_}) {
        // The pidfd of an ended child stays readable for good; if it were still watched, every
        // later poll would return at once.
        if (fd->valid() && !(fd == &child_fd_ && exit_status_)) {
            watched[count] = {fd->get(), POLLIN, 0};
            owners[count] = fd;
            ++count;
        }
    }
    const int ready = ::poll(watched, count, static_cast<int>(timeout.count()));
    if (ready <= 0) {
        return false;
    }
    for (nfds_t i = 0; i < count; ++i) {
        if (watched[i].revents == 0) {
            continue;
        }
        if (owners[i] == &master_fd_) {
            read_output();
        } else if (owners[i] == &report_fd_) {
            read_job_reports();
        } else {
            reap();
        }
    }
    return true;
}

void PtySession::read_output() {
    if (!master_fd_.valid()) {
        return;
    }
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(master_fd_.get(), buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return;  // EAGAIN: all read for now
        }
        // The length before this read tells note_frames where the new bytes begin. on_output runs
        // before the output and the screen take the bytes in, answer_output after both.
        const std::size_t from = output_.size();
        const std::string_view bytes(buffer, static_cast<std::size_t>(count));
        if (on_output) {
            on_output(bytes);
        }
        output_ += bytes;
        ++reads_;
        screen_.feed(bytes);
        note_frames(from);
        if (answer_output) {
            // What is written to the master reaches the program as typed input, just as a real
            // terminal's answers do.
            const std::string answer = answer_output(bytes);
            write_fully(master_fd_.get(), answer.data(), answer.size());
        }
    }
}

// The last complete marker decides whether a frame is open; without one in the window the state
// stays as it was. The marker has 7 bytes: if 100 bytes were there before and a marker began at
// 93, its mode byte is at 100, and the window from 93 still finds it.
void PtySession::note_frames(std::size_t from) {
    // A marker may have been cut between two reads: look back far enough.
    const std::size_t window =
        from >= synchronised_marker.size() ? from - synchronised_marker.size() : 0;
    std::size_t at = output_.rfind(synchronised_marker);
    while (at != std::string::npos && at >= window) {
        const std::size_t mode = at + synchronised_marker.size();
        if (mode < output_.size() && (output_[mode] == 'h' || output_[mode] == 'l')) {
            in_frame_ = output_[mode] == 'h';
            return;
        }
        // At 0, at - 1 would wrap round to npos and the search would start again from the end, for
        // ever.
        if (at == 0) {
            return;
        }
        at = output_.rfind(synchronised_marker, at - 1);
    }
}

void PtySession::read_job_reports() {
    char reports[64];
    for (;;) {
        const ssize_t count = ::read(report_fd_.get(), reports, sizeof reports);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count == 0) {
            report_fd_.reset();  // the stand-in shell has gone
            return;
        }
        if (count < 0) {
            return;
        }
        // The last byte decides the present state, while every stop is counted: a read of "SC"
        // leaves stopped_ false but raises stops_ by one.
        for (ssize_t i = 0; i < count; ++i) {
            stopped_ = reports[i] == job_stopped;
            stops_ += stopped_ ? 1 : 0;
        }
    }
}

// Called when the pidfd is readable, so wait4 has a child to collect. It may run only once, as the
// status can be fetched only once.
void PtySession::reap() {
    int status = 0;
    rusage usage{};
    pid_t got = -1;
    do {
        got = ::wait4(child_pid_, &status, 0, &usage);
    } while (got < 0 && errno == EINTR);
    if (got != child_pid_) {
        throw failure("wait4");
    }
    exit_status_ = status_of(status);
    usage_ = usage;
    // Everything the program wrote is in the terminal by now.
    read_output();
    // The shell's last reports may still be in the pipe after it has ended.
    if (report_fd_.valid()) {
        read_job_reports();
    }
}

bool PtySession::pump(std::chrono::milliseconds timeout) { return poll_once(timeout); }

// The condition is tested before any waiting, so it can hold at once, even with a timeout of 0. It
// is not asked while a synchronised frame is open, so a half-drawn screen is never judged.
bool PtySession::wait_until(const std::function<bool(const VtermScreen&)>& done,
                            std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        if (!in_frame_ && done(screen_)) {
            return true;
        }
        if (exit_status_) {
            return false;  // its output is all read: nothing more will come
        }
        const auto left = left_until(deadline);
        if (left.count() == 0) {
            return false;
        }
        poll_once(left);
    }
}

bool PtySession::send_and_wait_read(std::string_view bytes, std::chrono::milliseconds timeout) {
    // The bytes the program has read so far, by any read: it reads nothing
    // but its terminal and its signal pipe while it runs.
    const std::string io_file = "/proc/" + std::to_string(program_pid_) + "/io";
    const auto bytes_read = [&io_file] {
        std::ifstream io(io_file);
        std::string name;
        std::uint64_t count = 0;
        while (io >> name >> count) {
            if (name == "rchar:") {
                return count;
            }
        }
        throw std::runtime_error("no rchar in " + io_file);
    };
    // The count is taken before sending; taken afterwards it could already include the new bytes.
    // From 500 read so far, sending 3 means waiting for 503.
    const std::uint64_t wanted = bytes_read() + bytes.size();
    send(bytes);
    const auto deadline = Clock::now() + timeout;
    // A read makes no event on this side, so the count is looked at again
    // every few milliseconds, however busy the program is.
    constexpr std::chrono::milliseconds recheck{2};
    while (bytes_read() < wanted) {
        const auto left = left_until(deadline);
        if (exit_status_ || left.count() == 0) {
            return false;
        }
        poll_once(std::min(left, recheck));
    }
    return true;
}

void PtySession::send(std::string_view bytes) {
    // All or nothing for the caller: a short count from send_within becomes an exception.
    if (send_within(bytes, failure_timeout) < bytes.size()) {
        throw std::runtime_error("the terminal takes no more input");
    }
}

// Returns how many bytes the terminal took, which may be fewer than given when time runs out. With
// a timeout of 0 it still writes what fits at once.
std::size_t PtySession::send_within(std::string_view bytes, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    std::size_t taken = 0;
    while (taken < bytes.size()) {
        const ssize_t written =
            ::write(master_fd_.get(), bytes.data() + taken, bytes.size() - taken);
        if (written > 0) {
            taken += static_cast<std::size_t>(written);
            continue;
        }
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0 && errno != EAGAIN) {
            throw failure("write to the terminal");
        }
        // The terminal's input is full: read output meanwhile, so that a
        // program blocked on writing can go on and read its input.
        pollfd ready{master_fd_.get(), POLLIN | POLLOUT, 0};
        if (left_until(deadline).count() == 0 ||
            ::poll(&ready, 1, static_cast<int>(left_until(deadline).count())) <= 0) {
            break;
        }
        if ((ready.revents & POLLIN) != 0) {
            read_output();
        }
    }
    return taken;
}

void PtySession::resize(int rows, int columns) {
    // The emulator first, so that what the program draws for the new size
    // lands on a screen of that size.
    screen_.resize(rows, columns);
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_xpixel = static_cast<unsigned short>(columns * options_.cell_width);
    size.ws_ypixel = static_cast<unsigned short>(rows * options_.cell_height);
    // If the size has changed, the kernel sends SIGWINCH to the terminal's foreground process
    // group.
    if (::ioctl(master_fd_.get(), TIOCSWINSZ, &size) != 0) {
        throw failure("TIOCSWINSZ");
    }
}

void PtySession::signal(int signo) {
    if (::kill(program_pid_, signo) != 0) {
        throw failure("kill");
    }
}

// Only passes the command on and returns before the shell has acted on it; wait_continued tells
// when the job runs again.
void PtySession::continue_job(bool in_foreground) {
    if (!command_fd_.valid()) {
        throw std::logic_error("fg and bg need the stand-in shell (job_control)");
    }
    const char command = in_foreground ? command_foreground : command_background;
    write_fully(command_fd_.get(), &command, 1);
}

// Hangs up the terminal, which sends SIGHUP to the session leader. Later polls leave the master
// out, and read_output returns at once.
void PtySession::close_master() { master_fd_.reset(); }

void PtySession::stop_output() {
    // Works like Ctrl-S: the terminal holds back the program's output until resume_output.
    if (::tcflow(slave_fd_.get(), TCOOFF) != 0) {
        throw failure("tcflow");
    }
}

void PtySession::resume_output() {
    if (::tcflow(slave_fd_.get(), TCOON) != 0) {
        throw failure("tcflow");
    }
}

// Goes on reading output while it waits, so that a program blocked on a full terminal can finish.
// Once the exit is known, each further call returns the same status.
std::optional<ExitStatus> PtySession::wait_exit(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (!exit_status_) {
        const auto left = left_until(deadline);
        if (left.count() == 0) {
            return std::nullopt;
        }
        poll_once(left);
    }
    return exit_status_;
}

// Relies on the shell's reports, so it needs job control. An earlier stop that has not been
// continued counts as well; wait_stops tells one stop from the next.
bool PtySession::wait_stopped(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (!stopped_ && !exit_status_) {
        const auto left = left_until(deadline);
        if (left.count() == 0) {
            return false;
        }
        poll_once(left);
    }
    return stopped_;
}

// The count runs from the start of the session: 2 waits for the second stop ever, and holds even
// if the job has since been continued.
bool PtySession::wait_stops(std::size_t count, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (stops_ < count && !exit_status_) {
        const auto left = left_until(deadline);
        if (left.count() == 0) {
            return false;
        }
        poll_once(left);
    }
    return stops_ >= count;
}

// True at once when no stop has been reported yet, so wait for the stop first. A job that ends
// while stopped gives false.
bool PtySession::wait_continued(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (stopped_ && !exit_status_) {
        const auto left = left_until(deadline);
        if (left.count() == 0) {
            return false;
        }
        poll_once(left);
    }
    return !stopped_;
}

void PtySession::type_unechoed(std::string_view bytes) {
    // The line discipline takes in what the master writes a moment later:
    // the echo stays off until the input is readable, which shows it has
    // been taken in (line editing off too, so that a part line counts).
    termios quiet = settings_at_start_;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON);
    // One byte is now enough to make the slave readable, which is what the poll below waits for.
    quiet.c_cc[VMIN] = 1;
    quiet.c_cc[VTIME] = 0;
    if (::tcsetattr(slave_fd_.get(), TCSANOW, &quiet) != 0) {
        throw failure("tcsetattr");
    }
    send(bytes);
    pollfd taken_in{slave_fd_.get(), POLLIN, 0};
    const bool ready = ::poll(&taken_in, 1, static_cast<int>(failure_timeout.count())) == 1;
    // The settings are put back first, whether or not the input arrived. TCSANOW leaves the typed
    // bytes in the queue, where TCSAFLUSH would discard them.
    if (::tcsetattr(slave_fd_.get(), TCSANOW, &settings_at_start_) != 0 || !ready) {
        throw failure("typing before the start");
    }
}

std::size_t PtySession::unread_input() const {
    // Counted with line editing off for a moment: in canonical mode the
    // count leaves out a line not yet ended.
    termios now{};
    if (::tcgetattr(slave_fd_.get(), &now) != 0) {
        throw failure("tcgetattr");
    }
    termios raw = now;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON);
    int count = 0;
    // The saved settings go back even if the count failed, before the exception. The program
    // should not be changing its settings meanwhile, as those read above are written over them.
    const bool counted = ::tcsetattr(slave_fd_.get(), TCSANOW, &raw) == 0 &&
                         ::ioctl(slave_fd_.get(), FIONREAD, &count) == 0;
    ::tcsetattr(slave_fd_.get(), TCSANOW, &now);
    if (!counted) {
        throw failure("FIONREAD");
    }
    return static_cast<std::size_t>(count);
}

std::optional<termios> PtySession::settings_now() const {
    termios settings{};
    if (::tcgetattr(slave_fd_.get(), &settings) != 0) {
        return std::nullopt;
    }
    return settings;
}

// Empty when nothing differs, so tests can compare it with "" and a failure lists every differing
// field. Values are octal, as termios flags are usually given: 8 against 0 in c_lflag reads
// "c_lflag: want 010, got 0".
std::string settings_difference(const termios& expected, const termios& actual) {
    std::string report;
    auto compare = [&report](const char* field, unsigned long want, unsigned long got) {
        if (want != got) {
            char line[96];
            std::snprintf(line, sizeof line, "%s: want %#lo, got %#lo\n", field, want, got);
            report += line;
        }
    };
    compare("c_iflag", expected.c_iflag, actual.c_iflag);
    compare("c_oflag", expected.c_oflag, actual.c_oflag);
    compare("c_cflag", expected.c_cflag, actual.c_cflag);
    compare("c_lflag", expected.c_lflag, actual.c_lflag);
    compare("input speed", cfgetispeed(&expected), cfgetispeed(&actual));
    compare("output speed", cfgetospeed(&expected), cfgetospeed(&actual));
    for (std::size_t i = 0; i < NCCS; ++i) {
        const std::string field = "c_cc[" + std::to_string(i) + "]";
        compare(field.c_str(), expected.c_cc[i], actual.c_cc[i]);
    }
    return report;
}

}  // namespace cpushow::testing
