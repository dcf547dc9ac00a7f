/*
 * Turns a text screen into readable text, keeps such texts as files in the golden directory under
 * CPUSHOW_TEST_DATA, and lists where two of them differ. Each screen row becomes a G line with its
 * glyphs and an A line with one letter per cell, which the legend at the top maps to an attribute.
 * The stored files depend on this exact layout.
 */
#include "support/golden_screen.hpp"

#include <fstream>
#include <sstream>
#include <vector>

#include "display/cp437.hpp"
#include "support/text_lines.hpp"

namespace cpushow::testing {

namespace {

std::string path_of(const std::string& name) {
    return std::string(CPUSHOW_TEST_DATA) + "/golden/" + name + ".txt";
}

}  // namespace

std::string golden_text(const TextScreen& screen) {
    // Letters in the order the attributes first appear, reading the screen.
    constexpr std::string_view letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::map<Attribute, char> letter_of;
    std::string legend = "legend:";
    std::string rows;
    for (int row = 1; row <= screen_rows; ++row) {
        std::string glyphs = "G|";
        std::string attributes = "A|";
        for (int column = 1; column <= screen_columns; ++column) {
            const Cell& cell = screen.at(row, column);
            glyphs += cp437::utf8_glyph(cell.code);
            auto found = letter_of.find(cell.attribute);
            if (found == letter_of.end()) {
                // The map's size before the insertion is the new letter's index, so the first
                // attribute gets a. After 52 attributes the rest share a question mark and only
                // the legend tells their values.
                const char letter =
                    letter_of.size() < letters.size() ? letters[letter_of.size()] : '?';
                found = letter_of.emplace(cell.attribute, letter).first;
                char entry[16];
                std::snprintf(entry, sizeof entry, " %c=%02X", letter, cell.attribute);
                legend += entry;
            }
            attributes += found->second;
        }
        // The closing bar keeps blanks at the end of a row visible.
        rows += glyphs + "|\n" + attributes + "|\n";
    }
    char border[32];
    std::snprintf(border, sizeof border, "border: %d\n", screen.border());
    return legend + "\n" + border + rows;
}

std::string read_golden(const std::string& name) {
    // Binary mode keeps line ends as stored, so the comparison is exact.
    std::ifstream in(path_of(name), std::ios::binary);
    std::ostringstream text;
    // A file that cannot be opened adds nothing, which leaves the result empty.
    text << in.rdbuf();
    return text.str();
}

void write_golden(const std::string& name, const std::string& text) {
    std::ofstream(path_of(name), std::ios::binary) << text;
}

std::string golden_difference(const std::string& expected, const std::string& actual) {
    const auto want = lines_of(expected);
    const auto got = lines_of(actual);
    std::string report;
    // Runs to the longer text's end, so surplus lines are reported against <missing>.
    for (std::size_t i = 0; i < std::max(want.size(), got.size()); ++i) {
        const std::string w = i < want.size() ? want[i] : "<missing>";
        const std::string g = i < got.size() ? got[i] : "<missing>";
        if (w != g) {
            report += "line " + std::to_string(i + 1) + "\n  want " + w + "\n  got  " + g + "\n";
        }
    }
    return report;
}

}  // namespace cpushow::testing
