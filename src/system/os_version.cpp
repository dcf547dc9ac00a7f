#include "system/os_version.hpp"

#include <sys/utsname.h>

#include <algorithm>

namespace cpushow {

namespace {

// Reads the decimal number at the front of `text` and moves past it; 0 when
// there is none. Large numbers saturate instead of overflowing.
int take_number(std::string_view& text) {
    int value = 0;
    std::size_t i = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = std::min(value * 10 + (text[i] - '0'), 100000);
    }
    text.remove_prefix(i);
    return value;
}

}  // namespace

OsVersion parse_kernel_release(std::string_view release) {
    const int major = take_number(release);
    int minor = 0;
    if (!release.empty() && release.front() == '.') {
        release.remove_prefix(1);
        minor = take_number(release);
    }
    return {std::clamp(major, 0, 255), std::clamp(minor, 0, 255)};
}

OsVersion as_dos_version(OsVersion kernel) {
    constexpr int tenths = 10;
    constexpr int most_hundredths = 99;
    return {kernel.major, kernel.minor < tenths ? kernel.minor * tenths
                                                : std::min(kernel.minor, most_hundredths)};
}

OsVersion kernel_version() {
    utsname names{};
    if (uname(&names) != 0) {
        return {};
    }
    return as_dos_version(parse_kernel_release(names.release));
}

}  // namespace cpushow
