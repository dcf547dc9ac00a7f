/*
 * Boots a Linux guest under QEMU and lets a test drive its text console. Commands go in and lines
 * come back over the guest's serial line, which two pipes tie to QEMU's standard input and output;
 * keys and pictures of the screen go through QEMU's monitor socket (QMP). Serial bytes gather in
 * serial_pending_, become whole lines in serial_lines_, and move to output_ when a wait passes
 * over them. The ConsoleMachine constructor returns only after the guest's ready line, so commands
 * may follow at once. The Initramfs file has to exist while QEMU starts, since only its path is
 * handed over.
 */
#include "console_machine.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "system/fd_io.hpp"

namespace cpushow::testing {
namespace {

using Clock = std::chrono::steady_clock;

std::filesystem::path make_folder(const char* stem) {
    // mkdtemp writes the chosen name over the six X's, so it needs a writable string, which then
    // holds the folder's real path.
    std::string pattern =
        (std::filesystem::temp_directory_path() / (std::string(stem) + ".XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error(std::string("mkdtemp: ") + std::strerror(errno));
    }
    return pattern;
}

// A file that cannot be opened gives an empty string, so an error message can be put together even
// when no log was written.
std::string file_text(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A time already past gives 0, which makes poll look without waiting; a negative value would make
// it wait without end. With 90 seconds left the result is 60000, so a caller with a longer bound
// must check the clock itself before it takes a false from read_some for the end.
int remaining_ms(Clock::time_point until) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    return static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, 60'000));
}

// Reads what is there within the time left into `pending`; false at the
// stream's end, an error or the time's end with nothing read.
bool read_some(int fd, std::string& pending, Clock::time_point until) {
    pollfd ready{fd, POLLIN, 0};
    const int polled = ::poll(&ready, 1, remaining_ms(until));
    if (polled <= 0) {
        return false;
    }
    char buffer[4096];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got <= 0) {
        return false;
    }
    pending.append(buffer, static_cast<std::size_t>(got));
    return true;
}

// The whole lines of `pending` taken out, without their CR LF.
std::vector<std::string> take_lines(std::string& pending) {
    std::vector<std::string> lines;
    std::size_t end = 0;
    while ((end = pending.find('\n')) != std::string::npos) {
        std::string line = pending.substr(0, end);
        // An unfinished line stays for the next read: "ab\r\ncd" gives "ab" and leaves "cd".
        pending.erase(0, end + 1);
        line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
        lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace

// Gives the part after "vmlinuz-" (8 characters), the form the constructor below puts back behind
// "/boot/vmlinuz-". Empty when /boot cannot be opened or holds no such file.
std::string installed_kernel_release() {
    std::string newest;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/boot", error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("vmlinuz-", 0) == 0) {
            newest = std::max(newest, name.substr(8));
        }
    }
    return newest;
}

Initramfs::Initramfs(const std::string& program, const std::string& kernel_release)
    : folder_(make_folder("cpushow-initramfs")), path_(folder_ / "initramfs.gz") {
    const std::filesystem::path log = folder_ / "log";
    const std::string command = std::string("'") + CPUSHOW_INITRAMFS_SCRIPT + "' '" + program +
                                "' '" + kernel_release + "' '" + path_.string() + "' 2>'" +
                                log.string() + "'";
    if (std::system(command.c_str()) != 0) {
        // The log is read before its folder goes. The folder is removed here because a constructor
        // that throws never gets its destructor run.
        const std::string said = file_text(log);
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
        throw std::runtime_error("making the initramfs failed: " + said);
    }
}

Initramfs::~Initramfs() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

ConsoleMachine::ConsoleMachine(const Initramfs& initramfs, const std::string& kernel_release,
                               const MachineOptions& options)
    : folder_(make_folder("cpushow-console")) {
    // Taken before QEMU is launched, so both the boot bound and boot_time_ include QEMU's own
    // start.
    const auto started = Clock::now();
    const std::filesystem::path socket = folder_ / "qmp.sock";
    // A quiet kernel on the serial line, so that tty1 shows only what the
    // guest draws there.
    std::string append = "console=ttyS0 quiet loglevel=1 panic=-1";
    // With nomodeset the kernel's mode-setting drivers leave the display alone, so the console
    // stays in VGA text mode.
    append += options.driver == ConsoleDriver::Vga ? " nomodeset" : " cpushow.fbcon=1";
    for (const std::string& word : options.kernel_arguments) {
        append += " " + word;
    }
    // -nodefaults leaves only the devices named here, and wait=off lets the guest boot before
    // anyone connects to the monitor. A kernel panic reboots at once (panic=-1), which -no-reboot
    // turns into QEMU's exit, so wait_for_line can notice it instead of waiting out its bound.
    std::vector<std::string> arguments = {
        "qemu-system-x86_64", "-nodefaults", "-no-user-config", "-accel", "tcg", "-m", "512",
        "-smp", "1", "-vga", "std",
        // The display's EDID prefers 1024x768 (QEMU's own default is
        // 1280x800), the mode the bochs driver then sets for fbcon.
        "-global", "VGA.xres=1024", "-global", "VGA.yres=768", "-display", "none", "-kernel",
        "/boot/vmlinuz-" + kernel_release, "-initrd", initramfs.path().string(), "-append", append,
        "-serial", "stdio", "-qmp", "unix:" + socket.string() + ",server=on,wait=off",
        "-no-reboot"};

    int to_guest[2];
    int from_guest[2];
    // Close-on-exec keeps the parent's pipe ends out of QEMU; the copies dup2 makes in the child
    // lose the flag and survive as its descriptors 0 and 1.
    if (::pipe2(to_guest, O_CLOEXEC) != 0 || ::pipe2(from_guest, O_CLOEXEC) != 0) {
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    }
    serial_in_.reset(to_guest[1]);
    serial_out_.reset(from_guest[0]);
    const UniqueFd child_in(to_guest[0]);
    const UniqueFd child_out(from_guest[1]);
    const std::string log = (folder_ / "qemu.log").string();
    // These pointers lead into the strings of `arguments`, which must stay unchanged until the
    // exec. The list is built before the fork so that the child has nothing to allocate.
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    const pid_t parent = ::getpid();
    qemu_ = ::fork();
    if (qemu_ < 0) {
        throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    }
    if (qemu_ == 0) {
        const int err = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(child_in.get(), 0);
        ::dup2(child_out.get(), 1);
        ::dup2(err >= 0 ? err : child_out.get(), 2);
        // Its own process group: a Ctrl-C at the test's terminal is the test's.
        ::setpgid(0, 0);
        // Ended with the test, even one killed for its time, never left
        // running its guest.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // Had the parent died between the fork and the prctl, the death signal would never come; a
        // changed parent pid shows that case.
        if (::getppid() != parent) {
            ::_exit(127);
        }
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }

    const auto give_up = started + options.boot_bound;
    // QEMU makes the monitor's socket as it starts.
    while (!qmp_.valid()) {
        // waitpid gives 0 while QEMU runs and its pid once it has exited, so a failed exec ends
        // this loop early rather than at the bound.
        if (Clock::now() > give_up || ::waitpid(qemu_, nullptr, WNOHANG) == qemu_) {
            qemu_ = -1;
            throw std::runtime_error("QEMU did not start: " + qemu_words());
        }
        // Each try gets a fresh socket, since the state of one whose connect failed is not
        // specified.
        UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The address is zero-filled, so copying at most one byte less than the field holds keeps
        // the path terminated.
        std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
        if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            qmp_ = std::move(fd);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    // QMP takes no other command until this one has ended its negotiation.
    qmp_command(R"({"execute":"qmp_capabilities"})");
    if (!wait_for_line("cpushow-ready", std::chrono::duration_cast<std::chrono::milliseconds>(
                                            give_up - Clock::now()))) {
        throw std::runtime_error("the guest's shell did not come up within the bound: " +
                                 qemu_words());
    }
    boot_time_ = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
}

ConsoleMachine::~ConsoleMachine() {
    // After QEMU has been reaped qemu_ is -1, and kill with -1 would signal every process this
    // user may signal.
    if (qemu_ > 0) {
        ::kill(qemu_, SIGKILL);
        ::waitpid(qemu_, nullptr, 0);
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

std::string ConsoleMachine::qemu_words() const {
    std::string words = file_text(folder_ / "qemu.log");
    for (const std::string& line : output_) {
        words += "\n  guest: " + line;
    }
    return words;
}

// True means that bytes came, not that a line is complete; callers look in serial_lines_ and call
// again.
bool ConsoleMachine::read_serial(Clock::time_point until) {
    if (!read_some(serial_out_.get(), serial_pending_, until)) {
        return false;
    }
    for (std::string& line : take_lines(serial_pending_)) {
        serial_lines_.push_back(std::move(line));
    }
    return true;
}

// Returns what follows the prefix: for "cpushow-done ", the line "noise cpushow-done 3" gives "3".
// Lines after the match stay queued for the next wait. Queued lines are searched before the clock
// is read, so a marker already received is found even with no time left.
std::optional<std::string> ConsoleMachine::wait_for_line(std::string_view prefix,
                                                         std::chrono::milliseconds bound) {
    const auto until = Clock::now() + bound;
    while (true) {
        while (!serial_lines_.empty()) {
            std::string line = std::move(serial_lines_.front());
            serial_lines_.erase(serial_lines_.begin());
            // The kernel may print on the same line: the marker may follow.
            const std::size_t at = line.find(prefix);
            if (at != std::string::npos) {
                return line.substr(at + prefix.size());
            }
            output_.push_back(std::move(line));
        }
        // A false from read_serial may mean the time's end, the stream's end or the one-minute cap
        // of a single poll. The clock and then QEMU's state tell them apart; if neither ends the
        // wait, it goes round again.
        if (Clock::now() >= until || !read_serial(until)) {
            if (Clock::now() >= until) {
                return std::nullopt;
            }
            if (::waitpid(qemu_, nullptr, WNOHANG) == qemu_) {
                // The pid is free for reuse once reaped, so it is forgotten here lest the
                // destructor kill a stranger.
                qemu_ = -1;
                return std::nullopt;
            }
        }
    }
}

// Relies on the guest's shell printing "cpushow-done " and the exit status after the command.
// Clearing output_ first keeps lines passed over by earlier waits out of this command's output.
// Empty when the bound passes or QEMU exits.
std::optional<int> ConsoleMachine::run(std::string_view command, std::chrono::milliseconds bound) {
    output_.clear();
    send(command);
    const std::optional<std::string> status = wait_for_line("cpushow-done ", bound);
    if (!status) {
        return std::nullopt;
    }
    return std::atoi(status->c_str());
}

void ConsoleMachine::send(std::string_view command) {
    std::string line(command);
    line += '\n';
    if (!write_all(serial_in_.get(), line)) {
        throw std::runtime_error("the guest's serial line is closed");
    }
}

std::string ConsoleMachine::qmp_command(const std::string& json) {
    if (!write_all(qmp_.get(), json + "\n")) {
        throw std::runtime_error("QEMU's monitor is closed");
    }
    // One minute covers the whole exchange, however many events come in between, and does not
    // exceed the cap in remaining_ms, so no poll is cut short of it.
    const auto until = Clock::now() + std::chrono::seconds(60);
    while (true) {
        for (std::string& line : take_lines(qmp_pending_)) {
            // Answers are not matched to commands by an id, so only one command may be under way
            // at a time.
            if (line.find("\"return\"") != std::string::npos) {
                return line;
            }
            if (line.find("\"error\"") != std::string::npos) {
                std::string message = "QEMU refused " + json;
                throw std::runtime_error(message.append(": ").append(line));
            }
            // The greeting and events ("event") are not answers.
        }
        if (!read_some(qmp_.get(), qmp_pending_, until)) {
            throw std::runtime_error("QEMU's monitor did not answer " + json);
        }
    }
}

// The keys go in one send-key command and so are pressed together as a chord: {"ctrl", "c"} is
// Ctrl-C, not two strokes in turn.
void ConsoleMachine::press(const std::vector<std::string>& keys) {
    std::string json = R"({"execute":"send-key","arguments":{"keys":[)";
    for (std::size_t i = 0; i < keys.size(); ++i) {
        json += (i == 0 ? "" : ",") + std::string(R"({"type":"qcode","data":")") + keys[i] + "\"}";
    }
    json += "]}}";
    qmp_command(json);
}

ConsolePicture ConsoleMachine::screendump() {
    // QEMU writes the file itself, and the counter gives each dump a name of its own, so a file
    // whose removal failed is not mistaken for a later picture.
    const std::filesystem::path path = folder_ / ("dump-" + std::to_string(dumps_++) + ".ppm");
    qmp_command(R"({"execute":"screendump","arguments":{"filename":")" + path.string() + "\"}}");
    ConsolePicture picture = read_ppm(path);
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    return picture;
}

}  // namespace cpushow::testing
