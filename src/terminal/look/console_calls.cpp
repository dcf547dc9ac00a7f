#include "terminal/look/console_calls.hpp"

#include <fcntl.h>
#include <linux/kd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <limits>

namespace cpushow {

namespace {

static_assert(sizeof(console_font::UnicodePair) == sizeof(unipair) &&
                  offsetof(unipair, unicode) == 0 && offsetof(unipair, fontpos) == 2,
              "the map's pairs as the kernel's");

// 0, or the errno of the failed call.
int answer(int result) { return result == 0 ? 0 : errno; }

}  // namespace

KernelConsole::KernelConsole(int fd) : fd_(fd) {
    if (::ttyname_r(fd, name_.data(), name_.size()) != 0) {
        name_[0] = '\0';
    }
}

int KernelConsole::read_font(console_font::Shape& shape, std::span<std::uint8_t> rows) noexcept {
    // The most glyphs and the widest the kernel takes, at the pitch of 32
    // rows that KD_FONT_OP_GET gives every glyph: the rows say which fit.
    constexpr unsigned most_glyphs = 512;
    constexpr unsigned widest = 64;
    const unsigned bytes_a_row =
        std::max<std::size_t>(rows.size() / (most_glyphs * console_font::row_pitch), 1);
    console_font_op op{};
    op.op = KD_FONT_OP_GET;
    op.width = std::min(widest, bytes_a_row * 8);
    op.height = console_font::row_pitch;
    op.charcount = most_glyphs;
    op.data = rows.data();
    if (::ioctl(fd(), KDFONTOP, &op) != 0) {
        return errno;
    }
    shape = {op.width, op.height, op.charcount};
    return 0;
}

int KernelConsole::load_font(const console_font::Shape& shape,
                             std::span<const std::uint8_t> rows) noexcept {
    const std::size_t needed =
        static_cast<std::size_t>((shape.width + 7) / 8) * console_font::row_pitch * shape.glyphs;
    if (rows.size() < needed) {
        return EINVAL;
    }
    console_font_op op{};
    op.op = KD_FONT_OP_SET;
    op.width = shape.width;
    op.height = shape.height;
    op.charcount = shape.glyphs;
    // The kernel only reads the rows it is given.
    op.data = const_cast<std::uint8_t*>(rows.data());
    return answer(::ioctl(fd(), KDFONTOP, &op));
}

int KernelConsole::read_unicode_map(std::span<console_font::UnicodePair> room,
                                    std::size_t& count) noexcept {
    unimapdesc map{};
    map.entry_ct = static_cast<unsigned short>(
        std::min<std::size_t>(room.size(), std::numeric_limits<unsigned short>::max()));
    map.entries = reinterpret_cast<unipair*>(room.data());
    const int result = answer(::ioctl(fd(), GIO_UNIMAP, &map));
    count = map.entry_ct;
    return result;
}

int KernelConsole::load_unicode_map(std::span<const console_font::UnicodePair> pairs) noexcept {
    if (pairs.size() > std::numeric_limits<unsigned short>::max()) {
        return EINVAL;
    }
    unimapinit clear{};  // no advice on the hash
    if (::ioctl(fd(), PIO_UNIMAPCLR, &clear) != 0) {
        return errno;
    }
    if (pairs.empty()) {
        return 0;
    }
    unimapdesc map{};
    map.entry_ct = static_cast<unsigned short>(pairs.size());
    // The kernel only reads the pairs it is given.
    map.entries = reinterpret_cast<unipair*>(const_cast<console_font::UnicodePair*>(pairs.data()));
    return answer(::ioctl(fd(), PIO_UNIMAP, &map));
}

int KernelConsole::read_colour_map(console_colours::ColourMap& map) noexcept {
    return answer(::ioctl(fd(), GIO_CMAP, map.data()));
}

bool KernelConsole::reopen() noexcept {
    if (name_[0] == '\0') {
        return false;
    }
    const int fd = ::open(name_.data(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    reopened_.reset(fd);
    return true;
}

int KernelConsole::write_reopened(std::string_view bytes) noexcept {
    if (!reopened_.valid()) {
        return EBADF;
    }
    // A few hundred bytes, which a console takes at once: one try, as a
    // console that takes nothing is not waited for.
    return ::write(reopened_.get(), bytes.data(), bytes.size()) ==
                   static_cast<ssize_t>(bytes.size())
               ? 0
               : errno;
}

}  // namespace cpushow
