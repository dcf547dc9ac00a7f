/*
 * Fits wanted RGB values to the terminal's colour depth, and turns the difference between two pens
 * into one escape sequence. pen_change gathers the SGR parameters in a string, which append_colour
 * extends for each colour that differs. Nothing is kept between calls, so the caller has to
 * remember the pen it passes as `from`.
 */
#include "terminal/pen.hpp"

namespace cpushow {

namespace {

// The SGR parameters of a colour; `base` is 30 for the foreground and 40 for the background.
void append_colour(std::string& parameters, const TerminalColour& colour, int base) {
    // Also separates a colour from the leading reset, which is already in the string.
    if (!parameters.empty()) {
        parameters += ';';
    }
    switch (colour.kind) {
    case TerminalColour::Kind::Default:
        parameters += std::to_string(base + 9);
        break;
    case TerminalColour::Kind::Direct:
        parameters += std::to_string(base + 8) + ";2;" + std::to_string(colour.rgb.red) + ';' +
                      std::to_string(colour.rgb.green) + ';' + std::to_string(colour.rgb.blue);
        break;
    case TerminalColour::Kind::Indexed:
        if (colour.index < 8) {
            parameters += std::to_string(base + colour.index);
        } else if (colour.index < 16) {
            // The bright half starts 60 above the normal one: foreground index 9 gives 30 + 60 + 9
            // - 8 = 91.
            parameters += std::to_string(base + 60 + colour.index - 8);
        } else {
            parameters += std::to_string(base + 8) + ";5;" + std::to_string(colour.index);
        }
        break;
    }
}

}  // namespace

TerminalColour terminal_colour(Rgb wanted, ColourDepth depth) {
    switch (depth) {
    case ColourDepth::TrueColour:
        return TerminalColour::direct(wanted);
    case ColourDepth::Colours256:
        return TerminalColour::indexed(nearest_xterm256(wanted));
    case ColourDepth::Colours16:
        break;
    }
    return TerminalColour::indexed(nearest_ansi16(wanted));
}

std::string pen_change(const std::optional<Pen>& from, const Pen& to) {
    const bool reset = !from || (from->blink && !to.blink);
    // A reset clears the colours too, so the comparison starts from the default pen and kept
    // colours are sent again: going from blinking to steady with foreground index 1 gives "0;31".
    const Pen base = reset ? Pen{} : *from;
    std::string parameters = reset ? "0" : "";
    if (to.foreground != base.foreground) {
        append_colour(parameters, to.foreground, 30);
    }
    if (to.background != base.background) {
        append_colour(parameters, to.background, 40);
    }
    if (to.blink && !base.blink) {
        parameters += parameters.empty() ? "5" : ";5";
    }
    if (parameters.empty()) {
        return {};
    }
    return "\x1b[" + parameters + "m";
}

}  // namespace cpushow
