/*
 * Reads a cursor report strictly: its frame is checked and cut off, then the text on each side of
 * the first semicolon must be a whole number, so ESC [ 2 ; 3 R gives row 2, column 3.
 */
#include "terminal/input/cursor_report.hpp"

#include <charconv>

namespace cpushow {

namespace {

// A number of one to four digits, or -1.
int number_of(std::string_view digits) {
    int value = -1;
    if (digits.empty() || digits.size() > 4) {
        return -1;
    }
    const auto [end, error] = std::from_chars(digits.begin(), digits.end(), value);
    // Parsing stops without error at the first non-digit, so only the end test refuses 12x.
    return error == std::errc{} && end == digits.end() ? value : -1;
}

}  // namespace

std::optional<ReportedPosition> cursor_report(std::string_view answer) {
    constexpr std::string_view start = "\x1b[";
    if (!answer.starts_with(start) || !answer.ends_with('R')) {
        return std::nullopt;
    }
    answer.remove_prefix(start.size());
    answer.remove_suffix(1);
    const std::size_t separator = answer.find(';');
    if (separator == std::string_view::npos) {
        return std::nullopt;
    }
    const int row = number_of(answer.substr(0, separator));
    // A second semicolon stays in this part and fails it.
    const int column = number_of(answer.substr(separator + 1));
    if (row < 0 || column < 0) {
        return std::nullopt;
    }
    return ReportedPosition{row, column};
}

}  // namespace cpushow
