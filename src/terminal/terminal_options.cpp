/*
 * Derives colour depth and glyph set from the environment and locale, leaving the descriptors at
 * their defaults.
 */
#include "terminal/terminal_options.hpp"

#include <langinfo.h>

#include <clocale>
#include <cstdlib>
#include <cstring>

namespace cpushow {

namespace {

std::string_view environment(const char* name) {
    const char* value = std::getenv(name);
    // A string_view must not be built from a null pointer, so an unset variable becomes an empty
    // view.
    return value == nullptr ? std::string_view{} : std::string_view{value};
}

bool locale_is_utf8() {
    // A C program starts in the "C" locale, so without this call nl_langinfo would not report the
    // user's character set.
    std::setlocale(LC_CTYPE, "");
    const char* codeset = nl_langinfo(CODESET);
    return codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
}

}  // namespace

ColourDepth colour_depth_from(std::string_view colorterm, std::string_view term) {
    if (colorterm == "truecolor" || colorterm == "24bit") {
        return ColourDepth::TrueColour;
    }
    if (term.find("256color") != std::string_view::npos) {
        return ColourDepth::Colours256;
    }
    return ColourDepth::Colours16;
}

TerminalOptions terminal_options_from_environment() {
    TerminalOptions options;
    options.depth = colour_depth_from(environment("COLORTERM"), environment("TERM"));
    options.glyphs = locale_is_utf8() ? GlyphSet::Utf8 : GlyphSet::Ascii;
    return options;
}

}  // namespace cpushow
