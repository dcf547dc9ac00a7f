/*
 * Builds the bytes that make a terminal reveal its decoding by how far one glyph moves the cursor,
 * and judges the report that comes back.
 */
#include "terminal/input/encoding_probe.hpp"

#include "terminal/input/cursor_report.hpp"

namespace cpushow {

namespace {

constexpr std::string_view second_row = "\x1b[2H";               // CUP to row 2, column 1
constexpr std::string_view cursor_position_request = "\x1b[6n";  // DSR 6: CPR
constexpr std::string_view two_byte_glyph = "\xc3\xa9";          // U+00E9, e with acute
constexpr std::string_view cells_drawn = "  ";                   // as many cells as it can take
// Must name the row second_row moves to, or every answer is refused.
constexpr int probe_row = 2;

}  // namespace

std::string encoding_probe() {
    std::string probe(second_row);
    probe += two_byte_glyph;
    // Asked before the blanks, which would move the cursor on and spoil the measure.
    probe += cursor_position_request;
    probe += second_row;
    probe += cells_drawn;
    return probe;
}

std::optional<DecodedEncoding> decoded_encoding(std::string_view answer) {
    const std::optional<ReportedPosition> at = cursor_report(answer);
    if (!at || at->row != probe_row) {
        return std::nullopt;
    }
    if (at->column == 2) {
        return DecodedEncoding::Utf8;
    }
    // Two bytes shown as two cells: 1 + 2 = column 3.
    if (at->column == 1 + static_cast<int>(two_byte_glyph.size())) {
        return DecodedEncoding::SingleBytes;
    }
    return std::nullopt;
}

}  // namespace cpushow
