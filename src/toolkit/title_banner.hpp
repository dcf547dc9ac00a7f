#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "console/console.hpp"

namespace cpushow {

// One kind of cell of the banner picture.
struct BannerCellKind {
    char letter;
    std::uint8_t code;
    Colour foreground;
    Colour background;
};

inline constexpr std::array<BannerCellKind, 10> banner_cell_kinds{{
    {'k', blank_code, Colour::LightGrey, Colour::Black},  // black
    {'B', 219, Colour::Blue, Colour::LightGrey},          // blue
    {'S', 15, Colour::White, Colour::Blue},               // white star on blue
    {'s', blank_code, Colour::White, Colour::Blue},       // blue
    {'R', 219, Colour::Red, Colour::LightGrey},           // red
    {'W', 219, Colour::White, Colour::LightGrey},         // white
    {'H', 220, Colour::White, Colour::Red},               // red over white
    {'h', 220, Colour::White, Colour::Blue},              // blue over white
    {'T', 223, Colour::Red, Colour::Black},               // red over black
    {'x', blank_code, Colour::Red, Colour::Black},        // black
}};

inline constexpr int banner_first_row = 4;
inline constexpr int banner_last_row = 23;

// Rows 4 to 23, one kind letter per column 1 to 80; every other row is all k.
inline constexpr std::array<std::string_view, 20> banner_picture{{
    "kBSBBBsBSBBBBBSBBBBBSBBBBBSBBBBBSBBBBRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRk",
    "kBBBsSsBBBBSBBBBBSBBBBBSBBBBBSBBBBBSBHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHk",
    "kBSBsBsBSBBBBBSBBBBBSBBBBBSBBBBBSBBBBWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWk",
    "kBBBBSsBBBBSBBBBBSBBBBBSBBBBBSBBBBBSBRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRk",
    "kBSBsBsBSBBBBBSBBBBBSBBBBBSBBBBBSBBBBHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHk",
    "kBBBsSsBBBBSBBBBBSBBBBBSBBBBBSBBBBBSBWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWk",
    "kBSBsBsBSBBBBBSBBBBBSBBBBBSBBBBBSBBBBRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRk",
    "kBBBsSsBBBBSBBBBBSBBBBBSBBBBBSBBBBBSBHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHk",
    "kBSBsBsBSBBBBBSBBBBBSBBBBBSBBBBBSBBBBWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWk",
    "kBBBBSsBBBBSBBBBBSBBBBBSBBBBBSBBBBBSBRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRk",
    "khhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHk",
    "kWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWk",
    "kRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRk",
    "kHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHk",
    "kWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWk",
    "kRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRk",
    "kHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHk",
    "kWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWk",
    "kRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRk",
    "kTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTx",
}};

// The kind of a letter of the picture; k for a letter that is none.
constexpr const BannerCellKind& banner_cell_kind(char letter) {
    for (const BannerCellKind& kind : banner_cell_kinds) {
        if (kind.letter == letter) {
            return kind;
        }
    }
    return banner_cell_kinds[0];
}

// One print of the banner: cells of equal colours on one row. A run never
// crosses a row end; the next row starts through the console's pending wrap.
struct BannerRun {
    int row;
    int column;
    int length;
    Colour foreground;
    Colour background;
    bool sets_colours;  // false when the colours are already current
};

// The prints that draw the picture, in order, after a clear in light grey on black.
std::vector<BannerRun> banner_runs();

// Clears the screen in light grey on black and draws the flag on rows 4 to 23
// from (4, 1) in one stream of prints, setting colours only where they change.
// Leaves red on black current and the cursor behind column 80 of row 23.
void draw_title_banner(Console& console);

}  // namespace cpushow
