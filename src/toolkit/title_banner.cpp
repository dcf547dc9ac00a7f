/*
 * Cuts the picture of kind letters into runs of equal colours and prints them one after another
 * from the top left. Working out the runs is kept apart from drawing them, and the drawing looks
 * the character codes up again from each run's row and column. Both start from light grey on
 * black, and the runs must be printed in order, as each continues where the one before left the
 * cursor.
 */
#include "toolkit/title_banner.hpp"

#include "console/text.hpp"

namespace cpushow {

std::vector<BannerRun> banner_runs() {
    std::vector<BannerRun> runs;
    Colour foreground = Colour::LightGrey;  // the colours of the clear
    Colour background = Colour::Black;
    for (int row = banner_first_row; row <= banner_last_row; ++row) {
        const std::string_view letters =
            banner_picture[static_cast<std::size_t>(row - banner_first_row)];
        for (std::size_t column = 0; column < letters.size();) {
            const BannerCellKind& kind = banner_cell_kind(letters[column]);
            std::size_t end = column + 1;
            while (end < letters.size()) {
                const BannerCellKind& next = banner_cell_kind(letters[end]);
                // Colours are compared, not letters: the sSs on row 5 is one run of three cells,
                // though its codes differ.
                if (next.foreground != kind.foreground || next.background != kind.background) {
                    break;
                }
                ++end;
            }
            // Current colours carry over from row to row, so a k that opens a row after a closing
            // k sets none.
            const bool change = kind.foreground != foreground || kind.background != background;
            runs.push_back({row, static_cast<int>(column) + 1, static_cast<int>(end - column),
                            kind.foreground, kind.background, change});
            foreground = kind.foreground;
            background = kind.background;
            column = end;
        }
    }
    return runs;
}

void draw_title_banner(Console& console) {
    console_set_colours(console, Colour::LightGrey, Colour::Black);
    console_clear(console);
    console_set_cursor(console, banner_first_row, 1);
    for (const BannerRun& run : banner_runs()) {
        if (run.sets_colours) {
            console_set_colours(console, run.foreground, run.background);
        }
        const std::string_view letters =
            banner_picture[static_cast<std::size_t>(run.row - banner_first_row)];
        Text cells;
        for (int i = 0; i < run.length; ++i) {
            cells += one_character(
                banner_cell_kind(letters[static_cast<std::size_t>(run.column - 1 + i)]).code);
        }
        console_print(console, cells);
    }
}

}  // namespace cpushow
