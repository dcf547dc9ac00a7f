#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "system/unique_fd.hpp"
#include "terminal/look/console_colours.hpp"
#include "terminal/look/console_font.hpp"

namespace cpushow {

// The calls a Linux virtual console takes for its font, its Unicode map and
// its colour map. Each answers 0 or the errno it failed with, and is
// async-signal-safe: a crash's handler gives the console back through them.
class ConsoleCalls {
public:
    virtual ~ConsoleCalls() = default;

    // KDFONTOP get: the font's shape, and its rows into `rows` (32 a glyph);
    // ENOSPC where they do not fit.
    [[nodiscard]] virtual int read_font(console_font::Shape& shape,
                                        std::span<std::uint8_t> rows) noexcept = 0;
    // KDFONTOP set.
    [[nodiscard]] virtual int load_font(const console_font::Shape& shape,
                                        std::span<const std::uint8_t> rows) noexcept = 0;
    // GIO_UNIMAP: the pairs into `room`, and how many there are; ENOMEM
    // where they do not fit.
    [[nodiscard]] virtual int read_unicode_map(std::span<console_font::UnicodePair> room,
                                               std::size_t& count) noexcept = 0;
    // PIO_UNIMAPCLR, then PIO_UNIMAP: the map becomes these pairs alone.
    [[nodiscard]] virtual int load_unicode_map(
        std::span<const console_font::UnicodePair> pairs) noexcept = 0;
    // GIO_CMAP: the colours ESC ] R puts back.
    [[nodiscard]] virtual int read_colour_map(console_colours::ColourMap& map) noexcept = 0;
    // After the console hung up (EIO): opens it again by name for what is
    // still to be put back. False where it cannot.
    [[nodiscard]] virtual bool reopen() noexcept = 0;
    // Writes to the console opened again (what the hung-up descriptor can no
    // longer take): 0 or the errno.
    [[nodiscard]] virtual int write_reopened(std::string_view bytes) noexcept = 0;
};

// The calls as ioctls on the console's descriptor.
class KernelConsole final : public ConsoleCalls {
public:
    // `fd` stays the caller's; its name is kept for reopen().
    explicit KernelConsole(int fd);

    int read_font(console_font::Shape& shape, std::span<std::uint8_t> rows) noexcept override;
    int load_font(const console_font::Shape& shape,
                  std::span<const std::uint8_t> rows) noexcept override;
    int read_unicode_map(std::span<console_font::UnicodePair> room,
                         std::size_t& count) noexcept override;
    int load_unicode_map(std::span<const console_font::UnicodePair> pairs) noexcept override;
    int read_colour_map(console_colours::ColourMap& map) noexcept override;
    bool reopen() noexcept override;
    int write_reopened(std::string_view bytes) noexcept override;

private:
    int fd() const { return reopened_.valid() ? reopened_.get() : fd_; }

    int fd_;
    std::array<char, 64> name_{};  // empty where it has none
    UniqueFd reopened_;
};

}  // namespace cpushow
