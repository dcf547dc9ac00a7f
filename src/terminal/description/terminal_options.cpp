#include "terminal/description/terminal_options.hpp"

#include <langinfo.h>
#include <linux/kd.h>
#include <sys/ioctl.h>

#include <clocale>
#include <cstdlib>
#include <cstring>

namespace cpushow {

namespace {

constexpr int direct_colour_count = 1 << 24;

std::string_view environment(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string_view{} : std::string_view{value};
}

bool locale_is_utf8() {
    // A program starts in the "C" locale; without this call nl_langinfo would not report the
    // user's codeset.
    std::setlocale(LC_CTYPE, "");
    const char* codeset = nl_langinfo(CODESET);
    return codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
}

// Only a virtual console answers KDGETMODE (text or graphics).
bool is_virtual_console(int fd) {
    int mode = 0;
    return ioctl(fd, KDGETMODE, &mode) == 0;
}

// A description's string without its delays ($<5>, $<2/>), which only a
// terminal on a slow line needed.
std::string without_padding(std::string_view sequence) {
    std::string bytes;
    for (std::size_t at = 0; at < sequence.size(); ++at) {
        if (sequence.substr(at).starts_with("$<")) {
            const std::size_t end = sequence.find('>', at);
            if (end != std::string_view::npos) {
                at = end;
                continue;
            }
        }
        bytes += sequence[at];
    }
    return bytes;
}

}  // namespace

ColourDepth colour_depth_from(std::string_view colorterm, int colours, bool direct_colour) {
    // COLORTERM can only raise the depth: "truecolor" wins even over a description with 8 colours,
    // while any other value leaves the choice to the description.
    if (colorterm == "truecolor" || colorterm == "24bit" || direct_colour ||
        colours >= direct_colour_count) {
        return ColourDepth::TrueColour;
    }
    if (colours >= 256) {
        return ColourDepth::Colours256;
    }
    // Counts between the steps round down, so 88 colours are treated as 16; below 8, the -1 of a
    // missing number included, sixteen are assumed.
    if (colours >= 8 && colours < 16) {
        return ColourDepth::Colours8;
    }
    // Sixteen, or none said: the sixteen that nearly every terminal has.
    return ColourDepth::Colours16;
}

TerminalOptions terminal_options_for(std::string_view name, const TerminalDescription& description,
                                     const TerminalEnvironment& environment) {
    TerminalOptions options;
    options.linux_console = name.substr(0, 5) == "linux";
    options.virtual_console = options.linux_console && environment.virtual_console;
    options.glyphs = environment.utf8 ? GlyphSet::Utf8 : GlyphSet::Ascii;
    if (!description.found) {
        options.depth = colour_depth_from(environment.colorterm, 16, false);
        options.capabilities.erase_line = true;
    } else if (!description.cursor_addressing || description.hardcopy || description.generic) {
        options.refusal = "the terminal '" + std::string(name) +
                          "' cannot place its cursor, which the show needs";
        return options;
    } else if (!description.ansi_cursor_addressing) {
        // Every sequence the show sends is ANSI's; one that places the cursor
        // otherwise would be shown them as text.
        options.refusal = "the terminal '" + std::string(name) +
                          "' does not take ANSI control sequences, which the show needs";
        return options;
    } else {
        // No colours at all said: a monochrome terminal (vt100, vt220), whose
        // blanks on coloured backgrounds would vanish.
        const bool colourless = description.colours < 0 && !description.direct_colour;
        options.depth = colourless ? ColourDepth::Monochrome
                                   : colour_depth_from(environment.colorterm, description.colours,
                                                       description.direct_colour);
        TerminalCapabilities& can = options.capabilities;
        can.repeat = description.repeat;
        can.erase_characters = description.erase_characters;
        can.erase_line = description.erase_line;
        can.background_erase = description.background_erase;
        can.alternates = alternate_characters_from(description.alternate_characters);
        if (!description.alternate_characters.empty()) {
            can.alternates_ready = without_padding(description.alternates_ready);
            can.alternates_on = without_padding(description.alternates_on);
            can.alternates_off = without_padding(description.alternates_off);
        }
    }
    // The console's colours are eight by name, its bright eight only as bold
    // foregrounds: linux-16color's 90-97 are bold and 30-37 there, and a bright
    // or 256-colour background (100-107, 48;5, 48;2) shows light grey.
    if (options.linux_console) {
        options.depth = ColourDepth::Colours8;
    }
    if (environment.no_color) {
        options.depth = ColourDepth::Monochrome;
    }
    return options;
}

TerminalOptions terminal_options_from_environment() {
    const std::string name{environment("TERM")};
    TerminalEnvironment said;
    said.colorterm = environment("COLORTERM");
    said.no_color = !environment("NO_COLOR").empty();
    said.utf8 = locale_is_utf8();
    said.virtual_console = is_virtual_console(TerminalOptions{}.out_fd);
    return terminal_options_for(name, read_terminal_description(name), said);
}

}  // namespace cpushow
