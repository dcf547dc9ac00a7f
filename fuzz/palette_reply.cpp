// The palette answers the terminal sends are read whatever they hold: an
// entry read from an answer is one of the sixteen, and written back in the
// answer's own form it reads as the same entry; answers put into a palette
// change only the entries they give.
//
// Input: the answers, separated by NUL bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/input/palette_query.hpp"

namespace {

using namespace cpushow;

void require(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "palette reply: %s\n", what);
        std::abort();
    }
}

std::string hex4(int channel) {
    char text[5];
    std::snprintf(text, sizeof text, "%02x%02x", channel, channel);
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> answers;
    for (std::size_t from = 0; from <= input.size();) {
        const std::size_t nul = std::min(input.find('\0', from), input.size());
        answers.emplace_back(input.substr(from, nul - from));
        from = nul + 1;
    }
    AnsiPalette assumed{};
    for (std::size_t i = 0; i < assumed.size(); ++i) {
        const auto level = static_cast<std::uint8_t>(i * 16 + 1);
        assumed[i] = Rgb{level, level, level};
    }
    AnsiPalette expected = assumed;
    for (const std::string& answer : answers) {
        const auto entry = palette_answer(answer);
        if (!entry) {
            continue;
        }
        require(entry->ansi >= 0 && entry->ansi < 16, "an entry beyond the sixteen");
        expected[static_cast<std::size_t>(entry->ansi)] = entry->colour;
        const std::string again =
            "\x1b]4;" + std::to_string(entry->ansi) + ";rgb:" + hex4(entry->colour.red) + "/" +
            hex4(entry->colour.green) + "/" + hex4(entry->colour.blue) + "\x1b\\";
        require(palette_answer(again) == entry, "an entry written back reads differently");
    }
    require(palette_from_answers(answers, assumed) == expected,
            "the palette is not the assumed one with the answered entries put in");
    return 0;
}
