#pragma once

#include <string_view>

#include "console/host.hpp"

namespace cpushow {

// The major and minor numbers at the front of a kernel release such as
// "6.18.44-generic", each clamped to 0-255; a part that is missing is 0.
OsVersion parse_kernel_release(std::string_view release);

// The running kernel's version, from uname(2).
OsVersion kernel_version();

}  // namespace cpushow
