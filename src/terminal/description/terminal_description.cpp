// The terminal database, through the terminfo library alone (no curses
// screen). Its header defines a macro for every capability's long name, so
// it comes last and nothing follows it but this file's one function.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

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

// The folders the terminal library looks for descriptions in, in its order.
std::vector<std::filesystem::path> description_folders() {
    std::vector<std::filesystem::path> folders;
    const auto variable = [](const char* name) {
        const char* value = std::getenv(name);
        return std::string_view(value == nullptr ? "" : value);
    };
    const std::vector<std::filesystem::path> system = {"/etc/terminfo", "/lib/terminfo",
                                                       "/usr/share/terminfo"};
    if (!variable("TERMINFO").empty()) {
        folders.emplace_back(variable("TERMINFO"));
    }
    if (!variable("HOME").empty()) {
        folders.push_back(std::filesystem::path(variable("HOME")) / ".terminfo");
    }
    std::string_view dirs = variable("TERMINFO_DIRS");
    while (!dirs.empty()) {
        const std::size_t colon = dirs.find(':');
        const std::string_view dir = dirs.substr(0, colon);
        if (dir.empty()) {
            folders.insert(folders.end(), system.begin(), system.end());
        } else {
            folders.emplace_back(dir);
        }
        dirs = colon == std::string_view::npos ? std::string_view{} : dirs.substr(colon + 1);
    }
    folders.insert(folders.end(), system.begin(), system.end());
    return folders;
}

// Whether the database holds a description of `name`: the library answers
// a generic type (gn, such as "unknown") as it answers a name it has not got.
bool has_description(const std::string& name) {
    if (name.find('/') != std::string::npos) {
        return false;
    }
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(name.front()));
    for (const auto& folder : description_folders()) {
        std::error_code error;
        if (std::filesystem::exists(folder / name.substr(0, 1) / name, error) ||
            std::filesystem::exists(folder / hex / name, error)) {
            return true;
        }
    }
    return false;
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
        // A hard-copy terminal's description is read and kept all the same.
        if (cur_term != nullptr) {
            del_curterm(cur_term);
        }
        // 1: a hard-copy terminal (or a generic type with cup after all),
        // which the library will not drive; 0 and a description: a generic type.
        description.found = error == 1 || (error == 0 && has_description(name));
        description.hardcopy = error == 1;
        description.generic = error == 0 && description.found;
        return description;
    }
    description.found = true;
    description.cursor_addressing = has_string("cup");
    // CSI as ESC [ or as its 8-bit code.
    const std::string cup = string_of("cup");
    description.ansi_cursor_addressing = cup.starts_with("\x1b[") || cup.starts_with("\x9b");
    description.hardcopy = flag("hc");
    description.generic = flag("gn");
    description.colours = number("colors");
    description.direct_colour = flag("RGB");
    description.repeat = has_string("rep");
    description.erase_characters = has_string("ech");
    description.erase_line = has_string("el");
    description.background_erase = flag("bce");
    if (has_string("smacs") && has_string("rmacs")) {
        description.alternate_characters = string_of("acsc");
        description.alternates_ready = string_of("enacs");
        description.alternates_on = string_of("smacs");
        description.alternates_off = string_of("rmacs");
    }
    del_curterm(cur_term);
    return description;
}

}  // namespace cpushow
