#pragma once

#include <optional>
#include <string>
#include <vector>

#include "terminal/common/picture_facts.hpp"

namespace cpushow {

// The questions that prove a terminal draws pictures, asked inside the
// start-up fence: the kitty graphics query (a 1x1 image that is only
// checked, never stored), the number of sixel colour registers
// (XTSMGRAPHICS) and the size of a cell in pixels (CSI 16 t), for a
// terminal whose size (TIOCGWINSZ) gives none. The fence's own answer, the device attributes, says
// whether the terminal draws sixel at all.
std::vector<std::string> picture_questions();

// What the answers proved.
struct PictureAnswers {
    bool sixel = false;  // the device attributes list 4
    bool kitty = false;  // the kitty query was answered OK
    // How many colours one sixel image can have; empty where not answered.
    std::optional<int> colour_registers;
    // A cell's size in pixels, as CSI 16 t answered; unknown otherwise.
    CellPixels cell{};
    bool operator==(const PictureAnswers&) const = default;
};

// Reads the answers a StartupQuery picked out, the device attributes last.
PictureAnswers picture_answers_from(const std::vector<std::string>& answers);

}  // namespace cpushow
