#pragma once

#include <string_view>

#include "console/host.hpp"

namespace cpushow {

// The major and minor numbers at the front of a kernel release such as
// "6.18.44-generic", each clamped to 0-255; a part that is missing is 0.
OsVersion parse_kernel_release(std::string_view release);

// A kernel version as the DOS version the show reports, whose minor number
// counts hundredths: a one-digit minor counts tenths (6.1 becomes 6.10, shown
// "6.1"; 6.8 shows "6.8"), and one from 10 up stands as it is (6.18 shows
// "6.18", 5.10 shows "5.1"). Hundredths stop at 99: a minor of 100 or more
// is 99 (5.100 shows "5.99"), where it would otherwise carry into the major.
OsVersion as_dos_version(OsVersion kernel);

// The running kernel's version, from uname(2), as the DOS version the show
// reports (as_dos_version).
OsVersion kernel_version();

}  // namespace cpushow
