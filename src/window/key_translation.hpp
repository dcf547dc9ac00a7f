#pragma once

#include <SDL2/SDL_keyboard.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "console/host.hpp"

namespace cpushow {

// What one key-down of the window means for the show.
struct KeyDown {
    enum class Kind : std::uint8_t {
        Press,             // `press` goes to the keyboard
        TextFollows,       // the key types a character: the text input that follows brings it
        ToggleFullScreen,  // F11 or Alt+Enter: the window's own, never the show's
        Interrupt,         // Ctrl-C: ends the show as the terminal's interrupt does
        Close,             // Alt+F4: closes the window, where no window manager took it
    };
    Kind kind = Kind::TextFollows;
    KeyPress press{};
    // The text input that follows this key-down (Alt or Ctrl with a letter
    // gives some) must not count again.
    bool swallow_text = false;
    bool operator==(const KeyDown&) const = default;
};

// The PC scan code of the key at an SDL scancode (the key's place on the
// keyboard, as a US layout names it), or 0.
std::uint8_t pc_scan_code(SDL_Scancode scancode);

// A key-down as the PC's keyboard gives it: a key without a character puts
// code 0 and its scan code (F1-F12, the arrows, Home, End, Insert, Delete,
// Page Up and Down, Alt with a letter); Enter, Esc, Backspace and Tab put their
// control codes and Ctrl with a letter codes 1-26; Shift, Ctrl or Alt alone is
// a modifier press; any other key leaves its character, if it types one, to
// the text input, with `press.scan` the scan code to give it.
// Ctrl-C and Alt+F4 never reach the show either.
KeyDown translate_key_down(SDL_Scancode scancode, std::uint16_t modifiers);

// Text input as key presses: each character as its code page 437 code, with
// the scan code of the key that typed it; a character the code page lacks
// as '?'.
std::vector<KeyPress> translate_text(std::string_view utf8, std::uint8_t scan);

}  // namespace cpushow
