#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console_picture.hpp"
#include "system/unique_fd.hpp"

// A Linux console booted in QEMU (TCG, -vga std): Debian's own kernel with an
// initramfs holding busybox and the program. The host talks to the guest's
// shell over the serial line (each command answered by its status) and to
// QEMU through its QMP monitor on a unix socket: keys by send-key, pictures
// of the display by screendump.
namespace cpushow::testing {

// The kernel release of the newest kernel under /boot, whose modules the
// initramfs takes; empty when there is none.
std::string installed_kernel_release();

// The initramfs for the program, made by make_initramfs.sh in a folder of its
// own, removed with it.
class Initramfs {
public:
    // Throws std::runtime_error with the script's words when it fails.
    Initramfs(const std::string& program, const std::string& kernel_release);
    ~Initramfs();
    Initramfs(const Initramfs&) = delete;
    Initramfs& operator=(const Initramfs&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path folder_;
    std::filesystem::path path_;
};

enum class ConsoleDriver {
    Vga,          // vgacon: the VGA's own text mode (nomodeset), dumps of 720x400
    Framebuffer,  // fbcon on the bochs DRM driver, dumps of 1024x768
};

struct MachineOptions {
    ConsoleDriver driver = ConsoleDriver::Vga;
    // More words for the kernel's command line ("vt.default_utf8=0").
    std::vector<std::string> kernel_arguments{};
    // How long the boot may take before it counts as failed: TCG on a busy
    // machine is slow, and this is only a guard.
    std::chrono::seconds boot_bound{120};
};

class ConsoleMachine {
public:
    // Boots and waits for the guest's shell. Throws std::runtime_error with
    // what QEMU or the guest said when it does not come up.
    ConsoleMachine(const Initramfs& initramfs, const std::string& kernel_release,
                   const MachineOptions& options);
    ~ConsoleMachine();
    ConsoleMachine(const ConsoleMachine&) = delete;
    ConsoleMachine& operator=(const ConsoleMachine&) = delete;

    // How long the boot took, to the guest's shell.
    std::chrono::milliseconds boot_time() const { return boot_time_; }

    // Runs a shell command in the guest and waits for it; its status, or
    // none when it did not end within the bound. Its output is what the
    // guest printed on the serial line meanwhile, read with `output`.
    std::optional<int> run(std::string_view command,
                           std::chrono::milliseconds bound = std::chrono::seconds(30));
    const std::vector<std::string>& output() const { return output_; }

    // Sends a shell command without waiting for it: the guest runs it in
    // its shell's foreground (no background job's ignored SIGINT), and answers
    // "cpushow-done STATUS" when it ends; until then no other command runs.
    void send(std::string_view command);

    // Waits for a line the guest prints that starts with `prefix`; the rest
    // of it, or none within the bound.
    std::optional<std::string> wait_for_line(std::string_view prefix,
                                             std::chrono::milliseconds bound);

    // Presses keys together and lets them go, as QEMU names them ("spc";
    // "ctrl", "c").
    void press(const std::vector<std::string>& keys);

    // What the display shows now.
    ConsolePicture screendump();

private:
    std::string qmp_command(const std::string& json);
    bool read_serial(std::chrono::steady_clock::time_point until);
    std::string qemu_words() const;

    std::filesystem::path folder_;
    pid_t qemu_ = -1;
    UniqueFd serial_in_;   // to the guest's ttyS0
    UniqueFd serial_out_;  // from it
    UniqueFd qmp_;
    std::string serial_pending_;
    std::vector<std::string> serial_lines_;  // lines not yet consumed
    std::vector<std::string> output_;
    std::string qmp_pending_;
    std::chrono::milliseconds boot_time_{0};
    int dumps_ = 0;
};

}  // namespace cpushow::testing
