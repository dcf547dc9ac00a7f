// The terminal database, through the terminfo library alone (no curses
// screen). Its header defines a macro for every capability's long name, so
// it comes last and nothing follows it but this file's one function.
#include <string>

#include "terminal/description/terminal_options.hpp"

#include <curses.h>
#include <term.h>

namespace cpushow {

namespace {

bool has_string(const char* name) {
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-const-cast): the library's old signature
    char* value = tigetstr(const_cast<char*>(name));
    // NOLINTNEXTLINE(performance-no-int-to-ptr): (char*)-1 is the library's "not a string"
    return value != nullptr && value != reinterpret_cast<char*>(-1);
}

std::string string_of(const char* name) {
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-const-cast)
    char* value = tigetstr(const_cast<char*>(name));
    // NOLINTNEXTLINE(performance-no-int-to-ptr)
    if (value == nullptr || value == reinterpret_cast<char*>(-1)) {
        return {};
    }
    return value;
}

bool flag(const char* name) {
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-const-cast)
    return tigetflag(const_cast<char*>(name)) > 0;
}

int number(const char* name) {
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-const-cast)
    const int value = tigetnum(const_cast<char*>(name));
    return value >= 0 ? value : -1;
}

}  // namespace

TerminalDescription read_terminal_description(const std::string& name) {
    TerminalDescription description;
    if (name.empty()) {
        return description;
    }
    int error = 0;
    // The description is only read: its file descriptor is never written to.
    if (setupterm(name.c_str(), -1, &error) != OK) {
        return description;
    }
    description.found = true;
    description.cursor_addressing = has_string("cup");
    description.hardcopy = flag("hc");
    description.colours = number("colors");
    description.direct_colour = flag("RGB");
    description.repeat = has_string("rep");
    description.erase_characters = has_string("ech");
    description.erase_line = has_string("el");
    description.background_erase = flag("bce");
    if (has_string("smacs") && has_string("rmacs")) {
        description.alternate_characters = string_of("acsc");
    }
    description.initialize_colour = string_of("initc");
    del_curterm(cur_term);
    return description;
}

}  // namespace cpushow
