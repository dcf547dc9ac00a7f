#include "terminal/input/repeat_probe.hpp"

#include <charconv>

namespace cpushow {

namespace {

constexpr std::string_view home = "\x1b[H";                      // CUP to the top-left cell
constexpr std::string_view repeat_twice = "\x1b[2b";             // REP 2
constexpr std::string_view cursor_position_request = "\x1b[6n";  // DSR 6: CPR
constexpr std::string_view box_line = "\xe2\x95\x90";            // U+2550, the double line
constexpr std::string_view cells_drawn = "    ";                 // more than the probe draws
// The column (1-based) the cursor reaches where the repeat works.
constexpr int proving_column = 4;

// A number of one to four digits, or -1.
int number_of(std::string_view digits) {
    int value = -1;
    if (digits.empty() || digits.size() > 4) {
        return -1;
    }
    const auto [end, error] = std::from_chars(digits.begin(), digits.end(), value);
    return error == std::errc{} && end == digits.end() ? value : -1;
}

}  // namespace

std::string repeat_probe(GlyphSet glyphs) {
    std::string probe(home);
    probe += glyphs == GlyphSet::Utf8 ? box_line : std::string_view("x");
    probe += repeat_twice;
    probe += cursor_position_request;
    probe += home;
    probe += cells_drawn;
    return probe;
}

bool proves_repeat(std::string_view answer) {
    constexpr std::string_view start = "\x1b[";
    if (!answer.starts_with(start) || !answer.ends_with('R')) {
        return false;
    }
    answer.remove_prefix(start.size());
    answer.remove_suffix(1);
    const std::size_t separator = answer.find(';');
    if (separator == std::string_view::npos) {
        return false;
    }
    return number_of(answer.substr(0, separator)) == 1 &&
           number_of(answer.substr(separator + 1)) == proving_column;
}

}  // namespace cpushow
