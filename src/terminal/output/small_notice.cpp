#include "terminal/output/small_notice.hpp"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string_view>

namespace cpushow {

namespace {

// `text` wrapped at its spaces into lines of at most `width` characters;
// nothing when a word is wider than that.
std::optional<std::vector<std::string>> wrapped(std::string_view text, std::size_t width) {
    std::vector<std::string> lines;
    std::string line;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find(' '), text.size());
        const std::string_view word = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        if (word.size() > width) {
            return std::nullopt;
        }
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            lines.push_back(std::move(line));
            line.clear();
        }
        if (!line.empty()) {
            line += ' ';
        }
        line += word;
    }
    if (!line.empty()) {
        lines.push_back(std::move(line));
    }
    return lines;
}

// Each paragraph of `wording` wrapped on lines of its own; nothing when a
// word does not fit the width.
std::optional<std::vector<std::string>> wrapped(const std::vector<std::string>& wording,
                                                std::size_t width) {
    std::vector<std::string> lines;
    for (const std::string& paragraph : wording) {
        auto part = wrapped(paragraph, width);
        if (!part) {
            return std::nullopt;
        }
        lines.insert(lines.end(), part->begin(), part->end());
    }
    return lines;
}

}  // namespace

std::vector<std::string> small_terminal_notice(TerminalSize size) {
    const std::string is =
        std::to_string(std::max(size.columns, 0)) + "x" + std::to_string(std::max(size.rows, 0));
    // Longest first: every one says what is needed, what there is, and the way out.
    const std::vector<std::vector<std::string>> wordings = {
        {"cpushow needs an 80x24 terminal", "this one is " + is,
         "make it larger, or press Ctrl-C to quit"},
        {"cpushow needs 80x24, this is " + is, "make it larger, or Ctrl-C to quit"},
        {"needs 80x24, is " + is + "; Ctrl-C quits"},
    };
    const auto rows = static_cast<std::size_t>(std::max(size.rows, 1));
    const auto columns = static_cast<std::size_t>(std::max(size.columns, 1));
    for (const auto& wording : wordings) {
        if (auto lines = wrapped(wording, columns); lines && lines->size() <= rows) {
            return *std::move(lines);
        }
    }
    // Nothing fits whole: as much of the shortest as the terminal holds,
    // its words cut in pieces where they are wider than it.
    std::string pieces;
    std::string_view rest = wordings.back().front();
    while (!rest.empty()) {
        const std::size_t end = std::min(rest.find(' '), rest.size());
        for (std::size_t at = 0; at < end; at += columns) {
            pieces += (pieces.empty() ? "" : " ") +
                      std::string(rest.substr(at, std::min(columns, end - at)));
        }
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    std::vector<std::string> lines = wrapped(pieces, columns).value_or(std::vector<std::string>{});
    lines.resize(std::min(lines.size(), rows));
    return lines;
}

}  // namespace cpushow
