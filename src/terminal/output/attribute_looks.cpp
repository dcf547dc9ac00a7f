/*
 * Works out ahead how each of the 256 attribute bytes looks, in a table indexed by the byte
 * itself. Monochrome goes through monochrome_look one attribute at a time; the colour depths
 * convert the sixteen VGA colours once and combine them. border_pen makes a single pen, apart from
 * the table.
 */
#include "terminal/output/attribute_looks.hpp"

namespace cpushow {

namespace {

constexpr int intensity = 8;

AttributeLook monochrome_look(Attribute attribute) {
    // Without the intensity bit, 08h counts as black on black and 78h as black on light grey.
    const int foreground = foreground_of(attribute) & 0x07;
    const int background = background_of(attribute);
    const bool blink = blinks(attribute);
    if (foreground == 0 && background == 7) {
        return {{{}, {}, blink, false, true}, false};
    }
    if (foreground == 0 && background == 0) {
        return {{}, true};
    }
    return {{{}, {}, blink, (attribute & intensity) != 0, false}, false};
}

}  // namespace

std::array<AttributeLook, 256> attribute_looks(ColourDepth depth) {
    std::array<AttributeLook, 256> looks{};
    if (depth == ColourDepth::Monochrome) {
        for (std::size_t attribute = 0; attribute < looks.size(); ++attribute) {
            looks[attribute] = monochrome_look(static_cast<Attribute>(attribute));
        }
        return looks;
    }
    std::array<TerminalColour, 16> colours{};
    for (std::size_t vga = 0; vga < colours.size(); ++vga) {
        colours[vga] = terminal_colour(vga_palette[vga], depth);
    }
    for (std::size_t attribute = 0; attribute < looks.size(); ++attribute) {
        const auto decoded = static_cast<Attribute>(attribute);
        const auto foreground = static_cast<std::size_t>(foreground_of(decoded));
        const auto background = static_cast<std::size_t>(background_of(decoded));
        AttributeLook& look = looks[attribute];
        look.pen = {colours[foreground], colours[background], blinks(decoded)};
        // Set after the pen is assigned as a whole, which would otherwise reset it.
        look.pen.bold = depth == ColourDepth::Colours8 && (foreground & intensity) != 0;
        // Compares VGA numbers, not converted colours: with 8 colours, 08h can have the same
        // colour twice, yet bold sets the glyph apart and it is not hidden.
        look.hidden = foreground == background;
    }
    return looks;
}

Pen border_pen(int border, ColourDepth depth) {
    if (depth == ColourDepth::Monochrome) {
        return {};
    }
    const TerminalColour colour = terminal_colour(border_rgb(border), depth);
    return {colour, colour, false};
}

}  // namespace cpushow
