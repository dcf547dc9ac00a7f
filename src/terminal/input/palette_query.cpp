/*
 * Writes the OSC 4 questions for the sixteen ANSI colours and reads the replies back into a
 * palette. palette_from_answers tries each reply with palette_answer, which peels it from both
 * ends: the fixed start, the terminator, the entry number, then the three channels. The first
 * piece that does not fit rejects the whole reply, so unrelated answers may stand in the same
 * list. Nothing is kept between calls.
 */
#include "terminal/input/palette_query.hpp"

#include <charconv>

namespace cpushow {

namespace {

constexpr std::string_view osc_start = "\x1b]4;";
constexpr std::string_view string_terminator = "\x1b\\";
constexpr int ansi_colours = 16;

// A channel of one to four hex digits, scaled from its own range to 0-255.
std::optional<std::uint8_t> channel(std::string_view digits) {
    if (digits.empty() || digits.size() > 4) {
        return std::nullopt;
    }
    unsigned value = 0;
    const auto [end, error] = std::from_chars(digits.begin(), digits.end(), value, 16);
    if (error != std::errc{} || end != digits.end()) {
        return std::nullopt;
    }
    // The largest value that many digits can hold, so f, ff and ffff all become 255. Adding half
    // of it rounds to nearest: the digit 8 gives (8 * 255 + 7) / 15 = 136. Four digits at most
    // keep the product within 32 bits.
    const unsigned top = (1U << (4 * digits.size())) - 1;
    return static_cast<std::uint8_t>((value * 255 + top / 2) / top);
}

// Splits off the text up to `separator`; empty when there is none.
std::optional<std::string_view> take_until(std::string_view& text, char separator) {
    const std::size_t at = text.find(separator);
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view part = text.substr(0, at);
    text.remove_prefix(at + 1);
    return part;
}

}  // namespace

std::vector<std::string> palette_questions() {
    std::vector<std::string> questions;
    questions.reserve(ansi_colours);
    for (int ansi = 0; ansi < ansi_colours; ++ansi) {
        questions.push_back(std::string(osc_start) + std::to_string(ansi) + ";?" +
                            std::string(string_terminator));
    }
    return questions;
}

std::optional<PaletteEntry> palette_answer(std::string_view answer) {
    if (!answer.starts_with(osc_start)) {
        return std::nullopt;
    }
    answer.remove_prefix(osc_start.size());
    if (answer.ends_with('\a')) {
        answer.remove_suffix(1);
    } else if (answer.ends_with(string_terminator)) {
        answer.remove_suffix(string_terminator.size());
    } else {
        return std::nullopt;
    }
    const auto number = take_until(answer, ';');
    if (!number || !answer.starts_with("rgb:")) {
        return std::nullopt;
    }
    int ansi = -1;
    const auto [end, error] = std::from_chars(number->begin(), number->end(), ansi);
    // from_chars accepts a minus sign and stops at the first odd character, so both the range and
    // the end are checked; palette_from_answers indexes with this number unchecked.
    if (error != std::errc{} || end != number->end() || ansi < 0 || ansi >= ansi_colours) {
        return std::nullopt;
    }
    answer.remove_prefix(4);
    const auto red_digits = take_until(answer, '/');
    const auto green_digits = take_until(answer, '/');
    if (!red_digits || !green_digits) {
        return std::nullopt;
    }
    const auto red = channel(*red_digits);
    const auto green = channel(*green_digits);
    // Two slashes are gone by now, so a third one would land in the blue digits and fail there.
    const auto blue = channel(answer);
    if (!red || !green || !blue) {
        return std::nullopt;
    }
    return PaletteEntry{ansi, {*red, *green, *blue}};
}

AnsiPalette palette_from_answers(const std::vector<std::string>& answers,
                                 const AnsiPalette& assumed) {
    AnsiPalette palette = assumed;
    for (const std::string& answer : answers) {
        if (const auto entry = palette_answer(answer)) {
            // A later answer for the same entry wins.
            palette[static_cast<std::size_t>(entry->ansi)] = entry->colour;
        }
    }
    return palette;
}

}  // namespace cpushow
