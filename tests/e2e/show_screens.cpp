/*
 * Reads expected 80x25 screens from text files into ShowScreen values and compares them, cell by
 * cell, with what a terminal emulator shows. Expected colours come from tables kept here, picked
 * by colour depth, and a cell outside the centred screen is checked against the border colour
 * instead. The comparisons return text that is empty on a match, so faults can be joined into one
 * report and a caller need only test for emptiness. The same cell comparison decides whether the
 * key prompt is visible, and the wait for the next prompt is built on that. Screens that carry the
 * simulated machine's label or version must go through use_this_machine before they are compared.
 */
#include "e2e/show_screens.hpp"

#include <sys/utsname.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "console/text.hpp"
#include "display/cp437.hpp"
#include "support/terminal_oracle.hpp"
#include "system/os_version.hpp"
#include "toolkit/placement.hpp"

namespace cpushow::testing {

namespace {

// The blanks at both ends belong to the prompt and are compared too, so a match needs all 31
// cells, columns 26 to 56.
constexpr std::string_view prompt_text = "  PRESS: A Key to Continue...  ";
constexpr int prompt_row = 24;
constexpr int prompt_column = 26;
constexpr std::uint8_t prompt_attribute = 0x0B;

// What the simulated show printed where this machine prints its own.
constexpr std::string_view golden_label = "80486";
constexpr int label_row = 12;
constexpr int label_box_first = 37;  // the processor box's interior, columns 37-45
constexpr int label_box_width = 9;
constexpr std::string_view golden_version = "6.22";
constexpr int version_row = 22;
constexpr int version_column = 10;
constexpr int version_box_last = 17;

// Only builds the exception; the caller has to throw it.
std::runtime_error malformed(const std::string& name, const std::string& what) {
    return std::runtime_error("golden screen " + name + ": " + what);
}

// The code page 437 code shown as this glyph; blanks read as 32.
std::optional<std::uint8_t> code_of_glyph(char32_t glyph) {
    // Answered before the search, so a blank is 32 even if the table shows a lower code as a blank
    // as well. For other glyphs the lowest matching code wins.
    if (glyph == U' ') {
        return 32;
    }
    for (std::size_t code = 0; code < cp437::unicode.size(); ++code) {
        if (cp437::unicode[code] == glyph) {
            return static_cast<std::uint8_t>(code);
        }
    }
    return std::nullopt;
}

// Length in bytes of a UTF-8 sequence, judged from its first byte alone: 0xE2, which starts the
// full block, masks to 0xE0 and gives 3. Nothing is validated here: a byte that fits no earlier
// test, a stray continuation byte included, counts as 4.
std::size_t utf8_size(unsigned char lead) {
    if (lead < 0x80) {
        return 1;
    }
    if ((lead & 0xE0) == 0xC0) {
        return 2;
    }
    if ((lead & 0xF0) == 0xE0) {
        return 3;
    }
    return 4;
}

// The text between the bars of a "G|...|" or "A|...|" line. The result is a view into `line`,
// which must outlive it. Three characters are the least a line can have, and "G||" gives an empty
// body; 80 attribute letters make a line of 83.
std::string_view body_of(const std::string& line, char kind, const std::string& name) {
    if (line.size() < 3 || line[0] != kind || line[1] != '|' || line.back() != '|') {
        throw malformed(name, std::string("expected a ") + kind + "|...| line, got " + line);
    }
    return std::string_view(line).substr(2, line.size() - 3);
}

// A colour as the terminal should show it: a direct RGB value (index -1) or
// a palette index, and with 16 colours also the RGB value it reads back as.
struct ExpectedColour {
    int index = -1;
    std::optional<Rgb> rgb;
};

// The nearest xterm-256 colours (cube and grey ramp) of the VGA text colours,
// and the ANSI colours of their names (brown is yellow, light grey white);
// worked out once by hand, so that a fault in the program's own colour
// search shows here.
constexpr std::array<int, 16> xterm256_of_vga = {16,  19, 34, 37, 124, 127, 130, 248,
                                                 240, 63, 83, 87, 203, 207, 227, 231};
// VGA numbers have blue in bit 0 and red in bit 2, ANSI numbers the other way round, so the two
// bits change places: blue 1 becomes 4, red 4 becomes 1, and green 2 stays.
constexpr std::array<int, 16> ansi_of_vga_colour = {0, 4,  2,  6,  1, 5,  3,  7,
                                                    8, 12, 10, 14, 9, 13, 11, 15};

// The border values the show sets, as EGA and VGA show them, their nearest
// colours in 256 colours and the ANSI colour of their nearest name.
struct BorderColour {
    int value;
    Rgb rgb;
    int xterm256;
    int ansi;
};
// Border values are not text colours: 14 is 2 + 4 + 8, which gives green 170, red 170 and 85 of
// blue, so its entry differs from that of text colour 14 in the tables above. A value the show
// starts to use needs a row here, or each margin cell is reported.
constexpr BorderColour border_colours[] = {
    {0, {0, 0, 0}, 16, 0},    {2, {0, 170, 0}, 34, 2},      {3, {0, 170, 170}, 37, 6},
    {4, {170, 0, 0}, 124, 1}, {14, {170, 170, 85}, 143, 7},
};

// With 16 colours the RGB value is that of xterm's default palette, which
// the screens of these tests show; with 8 a bright colour is its dark
// namesake, in bold.
ExpectedColour text_colour(int vga, ColourDepth depth) {
    const Rgb rgb = vga_palette[static_cast<std::size_t>(vga)];
    switch (depth) {
    case ColourDepth::TrueColour:
        return {-1, rgb};
    case ColourDepth::Colours256:
        // No RGB value is given, so only the palette index is compared at this depth.
        return {xterm256_of_vga[static_cast<std::size_t>(vga)], std::nullopt};
    case ColourDepth::Colours16: {
        const int ansi = ansi_of_vga_colour[static_cast<std::size_t>(vga)];
        return {ansi, xterm_default_palette[static_cast<std::size_t>(ansi)]};
    }
    case ColourDepth::Colours8: {
        // Dropping bit 3 maps a bright colour to its dark one: light cyan 11 becomes 3, which is
        // ANSI 6. The brightness is not lost, as cell_difference checks bold separately.
        const int ansi = ansi_of_vga_colour[static_cast<std::size_t>(vga & 7)];
        return {ansi, xterm_default_palette[static_cast<std::size_t>(ansi)]};
    }
    case ColourDepth::Monochrome:
        break;
    }
    // Monochrome asks for no RGB value, but the index must still be -1, so a palette colour in
    // such a terminal is reported.
    return {-1, std::nullopt};
}

// The colour expected around the screen. Unlike text_colour, it gives no RGB value with 16
// colours, so there the index alone decides.
std::optional<ExpectedColour> border_colour(int value, ColourDepth depth) {
    for (const BorderColour& border : border_colours) {
        if (border.value != value) {
            continue;
        }
        switch (depth) {
        case ColourDepth::TrueColour:
            return ExpectedColour{-1, border.rgb};
        case ColourDepth::Colours256:
            return ExpectedColour{border.xterm256, std::nullopt};
        case ColourDepth::Colours16:
            return ExpectedColour{border.ansi, std::nullopt};
        case ColourDepth::Colours8:
            return ExpectedColour{border.ansi & 7, std::nullopt};
        case ColourDepth::Monochrome:
            return ExpectedColour{-1, std::nullopt};
        }
    }
    // A value missing from the table gives no colour, which colour_difference reports as a fault
    // rather than letting it pass.
    return std::nullopt;
}

std::string rgb_text(Rgb rgb) {
    return "(" + std::to_string(rgb.red) + "," + std::to_string(rgb.green) + "," +
           std::to_string(rgb.blue) + ")";
}

// Names a colour for a report, such as "index 34" or "(0,170,0)", or both with a space between. An
// index of -1 is left out, so the monochrome expectation reads as empty text.
std::string colour_text(int index, std::optional<Rgb> rgb) {
    std::string text = index >= 0 ? "index " + std::to_string(index) : std::string();
    if (rgb) {
        text += (text.empty() ? "" : " ") + rgb_text(*rgb);
    }
    return text;
}

// Whether a colour the terminal shows is the one expected. With 16 colours
// the RGB value is that of a screen that shows xterm's default palette
// (VtermScreen::use_palette).
std::string colour_difference(const char* which, Rgb shown, int shown_index,
                              const std::optional<ExpectedColour>& wanted) {
    if (!wanted) {
        return std::string(which) + ": no expectation for this colour; ";
    }
    // The index must match even where an RGB value is expected: the right shade reached through a
    // palette index is still a difference when a direct colour is wanted.
    if (shown_index == wanted->index && (!wanted->rgb || shown == *wanted->rgb)) {
        return {};
    }
    return std::string(which) + " " + colour_text(shown_index, shown) + " instead of " +
           colour_text(wanted->index, wanted->rgb) + "; ";
}

std::string glyph_text(char32_t glyph) {
    const cp437::Utf8Glyph utf8 = cp437::encode_utf8(glyph);
    return "'" + std::string(utf8.view()) + "'";
}

// A cell of an untouched 1x1 terminal, made once and kept. It shows which default colours the
// emulator reports, so that notice_difference needs no fixed values for them.
const VtermScreen::CellView& default_cell() {
    static const VtermScreen::CellView cell = [] {
        VtermScreen fresh(1, 1);
        return fresh.cell(0, 0);
    }();
    return cell;
}

}  // namespace

// Each byte of `text` is stored as one code page 437 code, so UTF-8 beyond ASCII would spread over
// several cells. Text does not wrap: at() checks its bounds, and running past column 80 throws
// std::out_of_range with the earlier cells already written.
void ShowScreen::put(int row, int column, std::string_view text, std::uint8_t attribute) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        at(row, column + static_cast<int>(i)) = {static_cast<std::uint8_t>(text[i]), attribute};
    }
}

TextScreen::Cells cells_of(const ShowScreen& screen) {
    TextScreen::Cells cells{};
    for (int row = 1; row <= screen_rows; ++row) {
        for (int column = 1; column <= screen_columns; ++column) {
            const ShowCell& cell = screen.at(row, column);
            // Turns 1-based places into one running index: with 80 columns, row 2 column 1 lands
            // at 80.
            cells[static_cast<std::size_t>((row - 1) * screen_columns + column - 1)] = {
                cell.code, cell.attribute};
        }
    }
    return cells;
}

ShowScreen load_golden_screen(const std::string& name) {
    std::ifstream in(std::string(CPUSHOW_TEST_DATA) + "/golden/" + name + ".txt", std::ios::binary);
    if (!in) {
        throw malformed(name, "cannot be read");
    }
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    // A legend line, a border line, and a glyph line and an attribute line for each of the 25
    // rows. Checking the count first keeps the indexing below within `lines`.
    if (lines.size() != 2 + 2 * 25) {
        throw malformed(name, "expected 52 lines, got " + std::to_string(lines.size()));
    }

    std::map<char, std::uint8_t> attribute_of;
    std::istringstream legend(lines[0]);
    std::string word;
    legend >> word;
    if (word != "legend:") {
        throw malformed(name, "no legend");
    }
    while (legend >> word) {
        // An entry is a letter, an equals sign and two hexadecimal digits: "a=1F" maps the letter
        // a to 31. If a letter comes twice, the later entry holds.
        if (word.size() != 4 || word[1] != '=') {
            throw malformed(name, "bad legend entry " + word);
        }
        attribute_of[word[0]] = static_cast<std::uint8_t>(std::stoi(word.substr(2), nullptr, 16));
    }

    ShowScreen screen;
    if (std::sscanf(lines[1].c_str(), "border: %d", &screen.border) != 1) {
        throw malformed(name, "no border line");
    }
    for (int row = 1; row <= 25; ++row) {
        const std::string_view glyphs =
            body_of(lines[static_cast<std::size_t>(2 * row)], 'G', name);
        const std::string_view letters =
            body_of(lines[static_cast<std::size_t>(2 * row + 1)], 'A', name);
        // Attribute letters take one byte each, so their count can be checked at once. Glyphs take
        // a varying number of bytes and have to be counted while they are decoded.
        if (letters.size() != 80) {
            throw malformed(name, "row " + std::to_string(row) + " has no 80 attributes");
        }
        // A byte offset into the glyph line, which runs ahead of `column` as soon as a glyph takes
        // more than one byte.
        std::size_t at = 0;
        for (int column = 1; column <= 80; ++column) {
            if (at >= glyphs.size()) {
                throw malformed(name, "row " + std::to_string(row) + " has fewer than 80 glyphs");
            }
            const std::size_t size = utf8_size(static_cast<unsigned char>(glyphs[at]));
            const char32_t glyph = decode_single_utf8(glyphs.substr(at, size));
            at += size;
            const auto code = code_of_glyph(glyph);
            const auto attribute = attribute_of.find(letters[static_cast<std::size_t>(column - 1)]);
            if (!code || attribute == attribute_of.end()) {
                throw malformed(name, "row " + std::to_string(row) + " column " +
                                          std::to_string(column) + " is not a known cell");
            }
            screen.at(row, column) = {*code, attribute->second};
        }
        // After 80 glyphs the offset must be exactly at the end; bytes left over mean that the row
        // is too long.
        if (at != glyphs.size()) {
            throw malformed(name, "row " + std::to_string(row) + " has more than 80 glyphs");
        }
    }
    return screen;
}

// Uses the first "cpu family" line it meets, so further processors are not looked at. A machine
// whose /proc/cpuinfo has no such line gets an empty label.
std::string this_machine_label() {
    std::ifstream cpuinfo("/proc/cpuinfo");
    for (std::string line; std::getline(cpuinfo, line);) {
        if (line.rfind("cpu family", 0) != 0) {
            continue;
        }
        const auto colon = line.find(':');
        if (colon == std::string::npos) {
            return {};
        }
        // The kernel gives base + extended family; the flags and CPUID probe
        // reads the base family, whose bits stop at 15.
        const int base_family = std::min(std::stoi(line.substr(colon + 1)), 15);
        // Family 4 gives 486 and so "80486"; family 6 gives "80686"; a family above 15 is cut to
        // 15 and gives 1586, so "801586".
        return "80" + std::to_string(base_family * 100 + 86);
    }
    return {};
}

std::string this_machine_version() {
    utsname names{};
    if (::uname(&names) != 0) {
        return {};
    }
    const OsVersion version = as_dos_version(parse_kernel_release(names.release));
    // The version is made a single-precision number before it becomes text: major 6 and minor 18
    // give 618 over 100, shown as 6.18. Leading blanks go, so that the first digit stands in the
    // field's first column.
    return strip_leading_blanks(
        single_to_text(nearest_single(version.major * 100 + version.minor, 100)));
}

// Each replacement is made only where the golden text is found at its place, so a screen without
// the label or the version passes through unchanged and the function can be called on any of them.
void use_this_machine(ShowScreen& screen) {
    auto text_at = [&screen](int row, int column, std::size_t length) {
        std::string text;
        for (std::size_t i = 0; i < length; ++i) {
            text += static_cast<char>(screen.at(row, column + static_cast<int>(i)).code);
        }
        return text;
    };
    const int golden_label_column = centre_column(golden_label);
    if (text_at(label_row, golden_label_column, golden_label.size()) == golden_label) {
        const std::string label = this_machine_label();
        const std::uint8_t attribute = screen.at(label_row, label_box_first).attribute;
        // The whole interior is blanked first, because a label of another length is centred
        // elsewhere and would leave digits of the golden one beside it. The attribute comes from
        // the box itself, so the colours stay.
        screen.put(label_row, label_box_first, std::string(label_box_width, ' '), attribute);
        screen.put(label_row, centre_column(label), label, attribute);
    }
    if (text_at(version_row, version_column, golden_version.size()) == golden_version) {
        const std::string version = this_machine_version();
        const std::uint8_t attribute = screen.at(version_row, version_column).attribute;
        // Clears columns 10 to 17, eight cells, so that a shorter version leaves nothing of "6.22"
        // behind. An empty version leaves the field blank.
        screen.put(version_row, version_column,
                   std::string(version_box_last - version_column + 1, ' '), attribute);
        screen.put(version_row, version_column, version, attribute);
    }
}

ShowScreen golden_for_this_machine(const std::string& name) {
    ShowScreen screen = load_golden_screen(name);
    use_this_machine(screen);
    return screen;
}

// Division drops the remainder, so the odd row or column goes below or to the right: 30 rows leave
// 2 above and 3 below. With 24 rows the top is 0 and screen row 25 is not shown. Smaller sizes
// would give negative offsets, so callers must keep to the minimum.
Origin origin_for(int terminal_rows, int terminal_columns) {
    const int rows = terminal_rows >= 25 ? 25 : 24;
    return {(terminal_rows - rows) / 2, (terminal_columns - 80) / 2, rows};
}

char32_t glyph_of(std::uint8_t code, const Presentation& presentation) {
    if (presentation.glyphs == GlyphSet::Utf8) {
        return cp437::unicode[code];
    }
    return ascii_terminal_glyph(code, alternate_characters_from(presentation.line_drawing));
}

// Only what can be seen is compared: a blank shows its background alone, a
// glyph in its own background colour shows as a blank, and a steady full
// block is a cell of its colour: a blank on it, or (where that colour cannot
// be a background, as a bright one in 8 colours) a reverse-video blank; a
// blinking full block shows its foreground and blink.
std::string cell_difference(const VtermScreen::CellView& shown, const ShowCell& wanted,
                            const Presentation& presentation) {
    std::string report;
    const int foreground = foreground_of(wanted.attribute);
    const int background = background_of(wanted.attribute);
    const bool blink = blinks(wanted.attribute);
    // Bold stands for brightness only with 8 colours; at the other depths a bold glyph is a fault.
    const bool bold = presentation.depth == ColourDepth::Colours8 && foreground >= 8;
    const bool hidden = foreground == background;
    // A steady full block is looked for as a coloured blank. Reverse video is expected exactly
    // when `bold` is set: in 8 colours a light cyan block must be a bold, reversed blank in ANSI
    // 6, while a dark cyan one is a plain blank with that colour as its background.
    if (!hidden && wanted.code == 219 && !blink) {
        if (shown.glyph != U' ') {
            report += "glyph " + glyph_text(shown.glyph) + " instead of a blank for a block; ";
        }
        if (shown.reverse != bold) {
            report += shown.reverse ? "reverse video; " : "not in reverse video; ";
        }
        // In reverse video the colour that fills the cell is the one held as its foreground.
        const auto& colour = shown.reverse ? shown.foreground : shown.background;
        const int index = shown.reverse ? shown.foreground_index : shown.background_index;
        report +=
            colour_difference("block", colour, index, text_colour(foreground, presentation.depth));
        if (bold && !shown.bold) {
            report += "not bold; ";
        }
        return report;
    }
    const char32_t glyph = hidden ? U' ' : glyph_of(wanted.code, presentation);
    if (shown.glyph != glyph) {
        report += "glyph " + glyph_text(shown.glyph) + " instead of " + glyph_text(glyph) + "; ";
    }
    // Foreground, bold and blink cannot be seen on a blank, so the checks below skip them. A
    // hidden glyph counts as a blank here too.
    const bool blank = glyph == U' ';
    // Only a blinking block gets this far with this glyph. It covers the cell, so its background
    // is not compared; if the terminal's glyph set shows another character for it, the background
    // is checked as usual.
    const bool full_block = glyph == U'█';
    if (!blank) {
        report += colour_difference("foreground", shown.foreground, shown.foreground_index,
                                    text_colour(foreground, presentation.depth));
        if (shown.bold != bold) {
            report += bold ? "not bold; " : "bold; ";
        }
    }
    if (!full_block) {
        report += colour_difference("background", shown.background, shown.background_index,
                                    text_colour(background, presentation.depth));
    }
    if (!blank && shown.blink != blink) {
        report += blink ? "not blinking; " : "blinking; ";
    }
    return report;
}

std::string screen_difference(const VtermScreen& terminal, const ShowScreen& wanted,
                              const Presentation& presentation, int limit) {
    const Origin origin = origin_for(terminal.rows(), terminal.columns());
    const auto border = border_colour(wanted.border, presentation.depth);
    std::string report;
    int differing = 0;
    for (int row = 0; row < terminal.rows(); ++row) {
        for (int column = 0; column < terminal.columns(); ++column) {
            const auto shown = terminal.cell(row, column);
            // From 0-based terminal places to 1-based screen places: on 50 rows the top is 12, so
            // terminal row 12 is screen row 1. Results outside the screen's range mark a margin
            // cell.
            const int screen_row = row - origin.top + 1;
            const int screen_column = column - origin.left + 1;
            std::string difference;
            std::string place = "terminal " + std::to_string(row) + "," + std::to_string(column);
            if (screen_row >= 1 && screen_row <= origin.rows && screen_column >= 1 &&
                screen_column <= 80) {
                difference =
                    cell_difference(shown, wanted.at(screen_row, screen_column), presentation);
                place += " (screen " + std::to_string(screen_row) + "," +
                         std::to_string(screen_column) + ")";
            } else {
                if (shown.glyph != U' ') {
                    difference += "glyph " + glyph_text(shown.glyph) + " in the margin; ";
                }
                difference +=
                    colour_difference("border", shown.background, shown.background_index, border);
            }
            if (!difference.empty()) {
                // Counting goes on past the limit while listing stops, so the closing line can
                // give the full number of differing cells.
                if (++differing <= limit) {
                    report += place + ": " + difference + "\n";
                }
            }
        }
    }
    if (differing > limit) {
        report += "... " + std::to_string(differing) + " cells differ in all\n";
    }
    return report;
}

bool prompt_visible(const VtermScreen& terminal, const Presentation& presentation) {
    // Below this size origin_for does not hold, so the answer is false before any cell is read.
    if (terminal.rows() < 24 || terminal.columns() < 80) {
        return false;
    }
    const Origin origin = origin_for(terminal.rows(), terminal.columns());
    // On 24 rows and on 25 the top is 0 and the prompt is on terminal row 23; this is why it can
    // still be seen where screen row 25 is cut off.
    const int row = origin.top + prompt_row - 1;
    for (std::size_t i = 0; i < prompt_text.size(); ++i) {
        const ShowCell wanted{static_cast<std::uint8_t>(prompt_text[i]), prompt_attribute};
        const int column = origin.left + prompt_column - 1 + static_cast<int>(i);
        if (!cell_difference(terminal.cell(row, column), wanted, presentation).empty()) {
            return false;
        }
    }
    return true;
}

bool wait_for_next_prompt(PtySession& session, const Presentation& presentation,
                          std::chrono::milliseconds timeout) {
    // One deadline covers both waits, so together they are meant to take no longer than `timeout`.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    auto shown = [&presentation](const VtermScreen& terminal) {
        return prompt_visible(terminal, presentation);
    };
    // Without this first wait, a prompt that has already been answered but is still on the screen
    // would be taken for the next one. It follows that the key must be sent before this is called,
    // or the old prompt stays and the wait fails.
    if (!session.wait_until([&shown](const VtermScreen& terminal) { return !shown(terminal); },
                            timeout)) {
        return false;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // If the first wait used up the time, what is left may be negative and is raised to 0. With
    // 5000 ms in all and 1200 ms spent, 3800 ms remain.
    return session.wait_until(shown, std::max(left, std::chrono::milliseconds{0}));
}

std::string notice_difference(const VtermScreen& terminal) {
    const int rows = terminal.rows();
    const int columns = terminal.columns();
    // Starts as a full screen of blanks into which the notice is laid, so that a stray character
    // outside the notice is found by the same row comparison.
    std::vector<std::string> wanted(static_cast<std::size_t>(rows),
                                    std::string(static_cast<std::size_t>(columns), ' '));
    const auto lines = small_terminal_notice({rows, columns});
    // A terminal with fewer rows than the notice has lines is expected to show only the first of
    // them, from row 0.
    const int shown = std::min(rows, static_cast<int>(lines.size()));
    const int top = (rows - shown) / 2;
    for (int line = 0; line < shown; ++line) {
        // Cutting the line to the terminal's width keeps `left` from going negative. A line of 20
        // characters on 60 columns starts at column 20, and replacing as many blanks as it has
        // characters keeps the row's width.
        const std::string text =
            lines[static_cast<std::size_t>(line)].substr(0, static_cast<std::size_t>(columns));
        const int left = (columns - static_cast<int>(text.size())) / 2;
        wanted[static_cast<std::size_t>(top + line)].replace(static_cast<std::size_t>(left),
                                                             text.size(), text);
    }
    std::string report;
    const auto& plain = default_cell();
    for (int row = 0; row < rows; ++row) {
        const std::string shown_text = terminal.row_text(row);
        if (shown_text != wanted[static_cast<std::size_t>(row)]) {
            report += "row " + std::to_string(row) + ": \"" + shown_text + "\" instead of \"" +
                      wanted[static_cast<std::size_t>(row)] + "\"\n";
        }
        for (int column = 0; column < columns; ++column) {
            const auto cell = terminal.cell(row, column);
            if (cell.foreground != plain.foreground || cell.background != plain.background ||
                cell.foreground_index != plain.foreground_index ||
                cell.background_index != plain.background_index || cell.blink) {
                report += "row " + std::to_string(row) + " column " + std::to_string(column) +
                          " is not in the terminal's default colours\n";
                // One report per row is enough; a row wholly in wrong colours would otherwise fill
                // the report with a line for each column.
                break;
            }
        }
    }
    return report;
}

}  // namespace cpushow::testing
