#include "terminal/common/terminal_facts.hpp"

namespace cpushow {

namespace {

// The shortest terminal the show is drawn in: rows 1-24, the prompt's row left out.
constexpr int shortest_rows = 24;

}  // namespace

AlternateCharacters alternate_characters_from(std::string_view acsc) {
    AlternateCharacters characters{};
    for (std::size_t at = 0; at + 1 < acsc.size(); at += 2) {
        const auto letter = static_cast<unsigned char>(acsc[at]);
        const auto byte = static_cast<unsigned char>(acsc[at + 1]);
        // Only printable bytes: anything else could act as a control.
        if (letter < characters.size() && byte > 0x20 && byte < 0x7F) {
            characters[letter] = static_cast<char>(byte);
        }
    }
    return characters;
}

Placement placement_for(TerminalSize size) {
    if (size.columns < screen_columns || size.rows < shortest_rows) {
        return {false, 0, 0, 0};
    }
    const int rows = size.rows >= screen_rows ? screen_rows : shortest_rows;
    return {true, (size.rows - rows) / 2, (size.columns - screen_columns) / 2, rows};
}

}  // namespace cpushow
