#pragma once

#include <optional>
#include <string_view>

namespace cpushow {

// Where a cursor position report (CPR, CSI row ; column R) says the cursor
// is, 1-based as the terminal counts.
struct ReportedPosition {
    int row = 1;
    int column = 1;
    bool operator==(const ReportedPosition&) const = default;
};

// The position `answer` reports, or nothing where it is not a cursor report
// of two numbers of one to four digits.
std::optional<ReportedPosition> cursor_report(std::string_view answer);

}  // namespace cpushow
