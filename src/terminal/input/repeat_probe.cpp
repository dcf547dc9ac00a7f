#include "terminal/input/repeat_probe.hpp"

#include "terminal/input/cursor_report.hpp"

namespace cpushow {

namespace {

constexpr std::string_view home = "\x1b[H";                      // CUP to the top-left cell
constexpr std::string_view repeat_twice = "\x1b[2b";             // REP 2
constexpr std::string_view cursor_position_request = "\x1b[6n";  // DSR 6: CPR
constexpr std::string_view box_line = "\xe2\x95\x90";            // U+2550, the double line
constexpr std::string_view cells_drawn = "    ";                 // more than the probe draws
// The column (1-based) the cursor reaches where the repeat works.
constexpr int proving_column = 4;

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
    return cursor_report(answer) == ReportedPosition{1, proving_column};
}

}  // namespace cpushow
