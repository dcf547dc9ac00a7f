/*
 * Turns a key-down into what the show's keyboard gets, in two stages. The key's place and its
 * modifiers are looked at first: combinations the window keeps for itself are picked out, then
 * keys whose code is known at once. A key left over reports only its scan code, which the caller
 * holds and passes on with the text input that follows, so that character and scan code meet in
 * the text conversion. Nothing is remembered here between the two calls.
 */
#include "window/key_translation.hpp"

#include <array>

#include "display/cp437.hpp"

namespace cpushow {
namespace {

struct ScanEntry {
    SDL_Scancode scancode;
    std::uint8_t scan;
};

// The PC's set 1 scan codes of the keys on a US keyboard, with F11 and F12
// as the BIOS reports them (85h, 86h).
constexpr std::array<ScanEntry, 74> scan_table = {{
    {SDL_SCANCODE_ESCAPE, 0x01},
    {SDL_SCANCODE_1, 0x02},
    {SDL_SCANCODE_2, 0x03},
    {SDL_SCANCODE_3, 0x04},
    {SDL_SCANCODE_4, 0x05},
    {SDL_SCANCODE_5, 0x06},
    {SDL_SCANCODE_6, 0x07},
    {SDL_SCANCODE_7, 0x08},
    {SDL_SCANCODE_8, 0x09},
    {SDL_SCANCODE_9, 0x0A},
    {SDL_SCANCODE_0, 0x0B},
    {SDL_SCANCODE_MINUS, 0x0C},
    {SDL_SCANCODE_EQUALS, 0x0D},
    {SDL_SCANCODE_BACKSPACE, 0x0E},
    {SDL_SCANCODE_TAB, 0x0F},
    {SDL_SCANCODE_Q, 0x10},
    {SDL_SCANCODE_W, 0x11},
    {SDL_SCANCODE_E, 0x12},
    {SDL_SCANCODE_R, 0x13},
    {SDL_SCANCODE_T, 0x14},
    {SDL_SCANCODE_Y, 0x15},
    {SDL_SCANCODE_U, 0x16},
    {SDL_SCANCODE_I, 0x17},
    {SDL_SCANCODE_O, 0x18},
    {SDL_SCANCODE_P, 0x19},
    {SDL_SCANCODE_LEFTBRACKET, 0x1A},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B},
    {SDL_SCANCODE_RETURN, 0x1C},
    {SDL_SCANCODE_A, 0x1E},
    {SDL_SCANCODE_S, 0x1F},
    {SDL_SCANCODE_D, 0x20},
    {SDL_SCANCODE_F, 0x21},
    {SDL_SCANCODE_G, 0x22},
    {SDL_SCANCODE_H, 0x23},
    {SDL_SCANCODE_J, 0x24},
    {SDL_SCANCODE_K, 0x25},
    {SDL_SCANCODE_L, 0x26},
    {SDL_SCANCODE_SEMICOLON, 0x27},
    {SDL_SCANCODE_APOSTROPHE, 0x28},
    {SDL_SCANCODE_GRAVE, 0x29},
    {SDL_SCANCODE_BACKSLASH, 0x2B},
    {SDL_SCANCODE_Z, 0x2C},
    {SDL_SCANCODE_X, 0x2D},
    {SDL_SCANCODE_C, 0x2E},
    {SDL_SCANCODE_V, 0x2F},
    {SDL_SCANCODE_B, 0x30},
    {SDL_SCANCODE_N, 0x31},
    {SDL_SCANCODE_M, 0x32},
    {SDL_SCANCODE_COMMA, 0x33},
    {SDL_SCANCODE_PERIOD, 0x34},
    {SDL_SCANCODE_SLASH, 0x35},
    {SDL_SCANCODE_SPACE, 0x39},
    {SDL_SCANCODE_F1, 0x3B},
    {SDL_SCANCODE_F2, 0x3C},
    {SDL_SCANCODE_F3, 0x3D},
    {SDL_SCANCODE_F4, 0x3E},
    {SDL_SCANCODE_F5, 0x3F},
    {SDL_SCANCODE_F6, 0x40},
    {SDL_SCANCODE_F7, 0x41},
    {SDL_SCANCODE_F8, 0x42},
    {SDL_SCANCODE_F9, 0x43},
    {SDL_SCANCODE_F10, 0x44},
    {SDL_SCANCODE_HOME, 0x47},
    {SDL_SCANCODE_UP, 0x48},
    {SDL_SCANCODE_PAGEUP, 0x49},
    {SDL_SCANCODE_LEFT, 0x4B},
    {SDL_SCANCODE_RIGHT, 0x4D},
    {SDL_SCANCODE_END, 0x4F},
    {SDL_SCANCODE_DOWN, 0x50},
    {SDL_SCANCODE_PAGEDOWN, 0x51},
    {SDL_SCANCODE_INSERT, 0x52},
    {SDL_SCANCODE_DELETE, 0x53},
    {SDL_SCANCODE_F11, 0x85},
    {SDL_SCANCODE_F12, 0x86},
}};

// Only Shift, Ctrl and Alt count; another key without a character, such as Caps Lock, ends up as
// TextFollows with scan code 0.
constexpr bool is_modifier(SDL_Scancode scancode) {
    switch (scancode) {
    case SDL_SCANCODE_LSHIFT:
    case SDL_SCANCODE_RSHIFT:
    case SDL_SCANCODE_LCTRL:
    case SDL_SCANCODE_RCTRL:
    case SDL_SCANCODE_LALT:
    case SDL_SCANCODE_RALT:
        return true;
    default:
        return false;
    }
}

// Keys that give code 0 and their scan code, whatever the modifiers.
constexpr bool has_no_character(SDL_Scancode scancode) {
    // Both ranges rest on the order of SDL's scancodes: Insert, Home, Page Up, Delete, End, Page
    // Down and the four arrows lie together, with Up last.
    return (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12) ||
           (scancode >= SDL_SCANCODE_INSERT && scancode <= SDL_SCANCODE_UP);
}

// SDL numbers the letters A to Z without a gap, which the Ctrl codes below rely on too.
constexpr bool is_letter(SDL_Scancode scancode) {
    return scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z;
}

// The control code a key gives by itself, where it gives one and no text.
constexpr std::uint8_t control_code(SDL_Scancode scancode) {
    switch (scancode) {
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
        return 13;
    case SDL_SCANCODE_ESCAPE:
        return 27;
    case SDL_SCANCODE_BACKSPACE:
        return 8;
    case SDL_SCANCODE_TAB:
        return 9;
    default:
        return 0;
    }
}

}  // namespace

// A key outside the table gives 0, except the keypad's Enter, which shares the main Enter's code.
std::uint8_t pc_scan_code(SDL_Scancode scancode) {
    for (const ScanEntry& entry : scan_table) {
        if (entry.scancode == scancode) {
            return entry.scan;
        }
    }
    if (scancode == SDL_SCANCODE_KP_ENTER) {
        return 0x1C;
    }
    return 0;
}

// The order of the tests decides: each combination must be caught before the broader rule that
// would also take it.
KeyDown translate_key_down(SDL_Scancode scancode, std::uint16_t modifiers) {
    // Left Alt only: on many layouts the right one is AltGr, which types characters.
    const bool alt = (modifiers & KMOD_LALT) != 0;
    const bool ctrl = (modifiers & KMOD_CTRL) != 0;
    const bool enter = scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER;
    // Comes before the control codes, where Alt+Enter would be a plain 13.
    if (scancode == SDL_SCANCODE_F11 || (alt && enter)) {
        return {KeyDown::Kind::ToggleFullScreen, {}, true};
    }
    // Comes before Ctrl with a letter, which would make this a press of code 3. With left Alt held
    // as well it is no interrupt, but an Alt letter.
    if (ctrl && !alt && scancode == SDL_SCANCODE_C) {
        return {KeyDown::Kind::Interrupt, {}, true};
    }
    // Comes before the keys without a character, where F4 would be a press of code 0 and scan code
    // 3Eh. Right Alt with F4 still gives that press.
    if (alt && scancode == SDL_SCANCODE_F4) {
        return {KeyDown::Kind::Close, {}, true};
    }
    if (is_modifier(scancode)) {
        return {KeyDown::Kind::Press, modifier_press, false};
    }
    const std::uint8_t scan = pc_scan_code(scancode);
    if (has_no_character(scancode)) {
        return {KeyDown::Kind::Press, {0, scan}, false};
    }
    // Alt is tested before Ctrl, so with both held a letter gives code 0.
    if (is_letter(scancode) && alt) {
        return {KeyDown::Kind::Press, {0, scan}, true};
    }
    if (is_letter(scancode) && ctrl) {
        // Counted from A's scancode: D lies 3 after A, so Ctrl-D gives code 4 with scan code 20h.
        // The key's place decides, not the letter the layout puts there.
        const auto code = static_cast<std::uint8_t>(scancode - SDL_SCANCODE_A + 1);
        return {KeyDown::Kind::Press, {code, scan}, true};
    }
    // Shift and Ctrl make no difference here: Shift+Tab is code 9 with scan code 0Fh, like Tab
    // alone.
    if (const std::uint8_t code = control_code(scancode); code != 0) {
        return {KeyDown::Kind::Press, {code, scan}, false};
    }
    // The 0 is no press to queue; only the scan code is used, once the text arrives.
    return {KeyDown::Kind::TextFollows, {0, scan}, false};
}

std::vector<KeyPress> translate_text(std::string_view utf8, std::uint8_t scan) {
    std::vector<KeyPress> presses;
    std::size_t at = 0;
    while (at < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[at]);
        // The lead byte tells how many bytes the character takes, and the mask on the next line
        // keeps its value bits. For C3h A9h the length is 2 and the mask 1Fh, leaving 3; the loop
        // makes that 3 * 64 + 29h = E9h, the letter e with an acute accent.
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        char32_t point = length == 1 ? lead : lead & (0x7FU >> length);
        // The second condition keeps a sequence cut off at the end of the text from being read
        // past it.
        for (std::size_t i = 1; i < length && at + i < utf8.size(); ++i) {
            point = point << 6 | (static_cast<unsigned char>(utf8[at + i]) & 0x3FU);
        }
        at += length;
        const auto code = cp437::code_of(point);
        // Every character of one text input gets the same scan code, as one key typed them all.
        presses.push_back({code.value_or('?'), scan});
    }
    return presses;
}

}  // namespace cpushow
