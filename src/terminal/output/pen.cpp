/*
 * Turns colours and pens into SGR sequences and decides which parts of a pen matter for a glyph.
 * drawing_pen picks a pen that looks_alike accepts in place of the wanted one but that stays near
 * the current one, so that pen_change, given the two, has little to write. No state is kept here:
 * the caller passes in the pen the terminal has.
 */
#include "terminal/output/pen.hpp"

namespace cpushow {

namespace {

void append_parameter(std::string& parameters, std::string_view parameter) {
    if (!parameters.empty()) {
        parameters += ';';
    }
    parameters += parameter;
}

// The SGR parameters of a colour; `base` is 30 for the foreground and 40 for the background.
void append_colour(std::string& parameters, const TerminalColour& colour, int base) {
    switch (colour.kind) {
    case TerminalColour::Kind::Default:
        append_parameter(parameters, std::to_string(base + 9));
        break;
    case TerminalColour::Kind::Direct:
        append_parameter(parameters, std::to_string(base + 8) + ";2;" +
                                         std::to_string(colour.rgb.red) + ';' +
                                         std::to_string(colour.rgb.green) + ';' +
                                         std::to_string(colour.rgb.blue));
        break;
    case TerminalColour::Kind::Indexed:
        // For the foreground, index 3 gives 33, index 11 gives 30 + 60 + 11 - 8 = 93 and index 200
        // gives 38;5;200.
        if (colour.index < 8) {
            append_parameter(parameters, std::to_string(base + colour.index));
        } else if (colour.index < 16) {
            append_parameter(parameters, std::to_string(base + 60 + colour.index - 8));
        } else {
            append_parameter(parameters,
                             std::to_string(base + 8) + ";5;" + std::to_string(colour.index));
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
        return TerminalColour::indexed(ansi_of_vga(nearest_vga(wanted)));
    case ColourDepth::Colours8:
        // The bright bit is dropped only after the nearest VGA colour is found, so a colour
        // nearest to 12 becomes 4 even if another dark one lies closer.
        return TerminalColour::indexed(ansi_of_vga(nearest_vga(wanted) & 7));
    case ColourDepth::Monochrome:
        break;
    }
    return {};
}

std::string pen_change(const std::optional<Pen>& from, const Pen& to) {
    const bool reset = !from || (from->blink && !to.blink) || (from->bold && !to.bold) ||
                       (from->reverse && !to.reverse);
    // A reset also drops the colours and the other attributes, so the comparison starts from a
    // default pen and sends again whatever `to` still needs: from bold in colour 1 to plain colour
    // 1 gives 0;31. An empty `from` forces the reset, so it is never dereferenced.
    const Pen base = reset ? Pen{} : *from;
    std::string parameters = reset ? "0" : "";
    if (to.foreground != base.foreground) {
        append_colour(parameters, to.foreground, 30);
    }
    if (to.background != base.background) {
        append_colour(parameters, to.background, 40);
    }
    if (to.bold && !base.bold) {
        append_parameter(parameters, "1");
    }
    if (to.blink && !base.blink) {
        append_parameter(parameters, "5");
    }
    if (to.reverse && !base.reverse) {
        append_parameter(parameters, "7");
    }
    // ESC[m without parameters would itself be a reset, so an unchanged pen must send nothing at
    // all.
    if (parameters.empty()) {
        return {};
    }
    return "\x1b[" + parameters + "m";
}

bool looks_alike(Coverage coverage, const Pen& a, const Pen& b) {
    // Reverse video swaps the two colours, so a blank then shows its foreground; the shortcuts
    // below hold only without it.
    if (a.reverse || b.reverse) {
        return a == b;
    }
    switch (coverage) {
    case Coverage::Blank:
        return a.background == b.background;
    case Coverage::Full:
        return a.foreground == b.foreground && a.blink == b.blink && a.bold == b.bold;
    case Coverage::Partial:
        break;
    }
    return a == b;
}

Pen drawing_pen(Coverage coverage, const Pen& wanted, const std::optional<Pen>& current) {
    if (!current || wanted.reverse || current->reverse) {
        return wanted;
    }
    // Only what can be seen is taken over. For a blank that leaves blink and bold as they are, so
    // pen_change needs no reset: with bold yellow on blue current, a blank wanted on the same blue
    // costs no bytes.
    Pen pen = *current;
    switch (coverage) {
    case Coverage::Blank:
        pen.background = wanted.background;
        return pen;
    case Coverage::Full:
        pen.foreground = wanted.foreground;
        pen.blink = wanted.blink;
        pen.bold = wanted.bold;
        return pen;
    case Coverage::Partial:
        break;
    }
    return wanted;
}

}  // namespace cpushow
