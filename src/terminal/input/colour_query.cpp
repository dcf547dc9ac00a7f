#include "terminal/input/colour_query.hpp"

#include <array>
#include <charconv>

namespace cpushow {

namespace {

constexpr std::string_view answer_start = "\x1bP1$r";
constexpr std::string_view answer_end = "m\x1b\\";

constexpr std::string_view ask_rendition = "\x1bP$qm\x1b\\";  // DECRQSS: the SGR in force

// A rendition's colours as an answer says them; absent where not set.
struct Rendition {
    std::optional<std::array<int, 3>> foreground_rgb;
    std::optional<std::array<int, 3>> background_rgb;
    std::optional<int> foreground_index;
    bool bright_white = false;            // 97
    bool bright_blue_background = false;  // 104
};

// One parameter, or -1 where it is empty; nothing where it is no number.
std::optional<int> number_of(std::string_view text) {
    if (text.empty()) {
        return -1;
    }
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// The parameters as the semicolon form gives them: a colon-separated group
// (38:2::1:2:3, 38:2:1:2:3, 38:5:100) becomes the numbers 38;2;1;2;3 or 38;5;100.
std::optional<std::vector<int>> flat_parameters(std::string_view inner) {
    std::vector<int> flat;
    while (true) {
        const std::size_t end = std::min(inner.find(';'), inner.size());
        std::string_view group = inner.substr(0, end);
        std::vector<int> parts;
        while (true) {
            const std::size_t colon = std::min(group.find(':'), group.size());
            const std::optional<int> part = number_of(group.substr(0, colon));
            if (!part) {
                return std::nullopt;
            }
            parts.push_back(*part);
            if (colon == group.size()) {
                break;
            }
            group.remove_prefix(colon + 1);
        }
        // 38:2:<colour space>:r:g:b, the colour space empty: the one of xterm's form.
        constexpr std::size_t with_colour_space = 6;
        if (parts.size() == with_colour_space && parts[1] == 2) {
            parts.erase(parts.begin() + 2);
        }
        flat.insert(flat.end(), parts.begin(), parts.end());
        if (end == inner.size()) {
            return flat;
        }
        inner.remove_prefix(end + 1);
    }
}

std::optional<Rendition> rendition_of(std::string_view answer) {
    if (!answer.starts_with(answer_start) || !answer.ends_with(answer_end) ||
        answer.size() < answer_start.size() + answer_end.size()) {
        return std::nullopt;
    }
    const std::optional<std::vector<int>> parameters = flat_parameters(answer.substr(
        answer_start.size(), answer.size() - answer_start.size() - answer_end.size()));
    if (!parameters) {
        return std::nullopt;
    }
    const std::vector<int>& p = *parameters;
    Rendition rendition;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const bool extended = p[i] == 38 || p[i] == 48;
        if (extended && i + 4 < p.size() && p[i + 1] == 2) {
            const std::array<int, 3> rgb{p[i + 2], p[i + 3], p[i + 4]};
            (p[i] == 38 ? rendition.foreground_rgb : rendition.background_rgb) = rgb;
            i += 4;
        } else if (extended && i + 2 < p.size() && p[i + 1] == 5) {
            if (p[i] == 38) {
                rendition.foreground_index = p[i + 2];
            }
            i += 2;
        } else if (p[i] == 97) {
            rendition.bright_white = true;
        } else if (p[i] == 104) {
            rendition.bright_blue_background = true;
        }
    }
    return rendition;
}

}  // namespace

std::vector<std::string> colour_questions() {
    const std::string ask(ask_rendition);
    return {
        "\x1b[0;38;2;1;2;3;48;2;4;5;6m" + ask,  // 24 bits, foreground and background
        "\x1b[0;38;5;100m" + ask,               // 256 colours
        // The bright sixteen; then the plain pen, whatever the terminal made of these.
        "\x1b[0;97;104m" + ask + "\x1b[0m",
    };
}

std::optional<ColourDepth> proved_colours(std::string_view answer) {
    const std::optional<Rendition> rendition = rendition_of(answer);
    if (!rendition) {
        return std::nullopt;
    }
    if (rendition->foreground_rgb == std::array{1, 2, 3} &&
        rendition->background_rgb == std::array{4, 5, 6}) {
        return ColourDepth::TrueColour;
    }
    if (rendition->foreground_index == 100) {
        return ColourDepth::Colours256;
    }
    if (rendition->bright_white && rendition->bright_blue_background) {
        return ColourDepth::Colours16;
    }
    return std::nullopt;
}

ColourDepth richer_colours(ColourDepth a, ColourDepth b) {
    // The enum runs from the most colours to none.
    return static_cast<int>(a) <= static_cast<int>(b) ? a : b;
}

}  // namespace cpushow
