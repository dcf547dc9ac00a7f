#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/common/terminal_facts.hpp"

namespace cpushow {

// What the terminal's sixteen ANSI colours look like, asked of the terminal
// itself (OSC 4 with "?" for each entry), for choosing sixteen-colour output
// by what it shows rather than by number.

// The sixteen questions, entries 0 to 15, each ended by ST.
std::vector<std::string> palette_questions();

// One answered entry: OSC 4 ; n ; rgb:R/G/B ended by BEL or ST, each channel
// one to four hex digits. Empty for anything else.
struct PaletteEntry {
    int ansi = 0;
    Rgb colour{};
    bool operator==(const PaletteEntry&) const = default;
};
std::optional<PaletteEntry> palette_answer(std::string_view answer);

// `assumed` with every entry the answers give put in; other answers are ignored.
AnsiPalette palette_from_answers(const std::vector<std::string>& answers,
                                 const AnsiPalette& assumed);

}  // namespace cpushow
