#include "terminal/input/picture_query.hpp"

#include <charconv>
#include <string_view>

#include "terminal/common/picture_facts.hpp"

namespace cpushow {

namespace {

// The numbers of a CSI answer between its opening and its final byte.
std::vector<int> parameters_of(std::string_view inner) {
    std::vector<int> numbers;
    while (true) {
        const std::size_t end = std::min(inner.find(';'), inner.size());
        int number = -1;
        std::from_chars(inner.data(), inner.data() + end, number);
        numbers.push_back(number);
        if (end == inner.size()) {
            return numbers;
        }
        inner.remove_prefix(end + 1);
    }
}

// CSI ? parameters final: its parameters, or none when it is another answer.
std::optional<std::vector<int>> private_csi(std::string_view answer, char final) {
    constexpr std::string_view start = "\x1b[?";
    if (!answer.starts_with(start) || !answer.ends_with(final) ||
        answer.size() < start.size() + 1) {
        return std::nullopt;
    }
    return parameters_of(answer.substr(start.size(), answer.size() - start.size() - 1));
}

}  // namespace

std::vector<std::string> picture_questions() {
    return {
        // a=q: checked and answered, never kept; a 1x1 RGB pixel of zeros.
        "\x1b_Gi=" + std::to_string(kitty_query_id) + ",a=q,s=1,v=1,f=24;AAAA\x1b\\",
        // XTSMGRAPHICS: read (1) the number of colour registers (1).
        "\x1b[?1;1S",
        // The size of a cell in pixels, answered CSI 6 ; height ; width t.
        "\x1b[16t",
    };
}

PictureAnswers picture_answers_from(const std::vector<std::string>& answers) {
    PictureAnswers found;
    const std::string kitty_ok = "\x1b_Gi=" + std::to_string(kitty_query_id) + ";OK\x1b\\";
    for (const std::string& answer : answers) {
        if (answer == kitty_ok) {
            found.kitty = true;
        } else if (const auto registers = private_csi(answer, 'S')) {
            // CSI ? 1 ; 0 ; count S: colour registers (1), success (0).
            if (registers->size() == 3 && (*registers)[0] == 1 && (*registers)[1] == 0 &&
                (*registers)[2] > 0) {
                found.colour_registers = (*registers)[2];
            }
        } else if (answer.starts_with("\x1b[6;") && answer.ends_with('t')) {
            const std::vector<int> size = parameters_of(answer.substr(2, answer.size() - 3));
            if (size.size() == 3 && size[1] > 0 && size[2] > 0) {
                found.cell = {size[2], size[1]};
            }
        } else if (const auto attributes = private_csi(answer, 'c')) {
            // The first number is the terminal's class; the rest its features.
            for (std::size_t i = 1; i < attributes->size(); ++i) {
                found.sixel = found.sixel || (*attributes)[i] == 4;
            }
        }
    }
    return found;
}

}  // namespace cpushow
