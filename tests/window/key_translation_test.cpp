/*
 * Checks the two steps that turn window input into PC key presses, each from a table of cases.
 * translate_key_down takes a scancode and modifiers and tells whether the key is a press, belongs
 * to the window or will be followed by text. translate_text takes such text with the scan code of
 * its key and gives the presses.
 */
#include "window/key_translation.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cpushow {
namespace {

// Each key-down as the PC's keyboard gives it to the show, or as the
// window's own (full screen, interrupt, close), never both.
TEST(KeyTranslation, KeyDownsGiveThePcsCodesOrStayTheWindows) {
    struct Case {
        const char* name;
        SDL_Scancode scancode;
        std::uint16_t modifiers;
        // The last member is true for the window's own keys and for a letter pressed with left Alt
        // or Ctrl; it is false for plain keys, lone modifiers and keys whose text follows.
        KeyDown wanted;
    };
    using Kind = KeyDown::Kind;
    // Keys without a character have code 0 and are told apart by the scan code, which runs on from
    // F1 at 0x3B: F4 is 0x3E and F10 is 0x44. Ctrl with a letter gives the letter's place in the
    // alphabet, so Ctrl+D is 4, while Ctrl+C is an interrupt and gives no press.
    const std::vector<Case> cases = {
        {"F11", SDL_SCANCODE_F11, KMOD_NONE, {Kind::ToggleFullScreen, {}, true}},
        {"Shift+F11", SDL_SCANCODE_F11, KMOD_LSHIFT, {Kind::ToggleFullScreen, {}, true}},
        {"Alt+Enter", SDL_SCANCODE_RETURN, KMOD_LALT, {Kind::ToggleFullScreen, {}, true}},
        {"Alt+keypad Enter", SDL_SCANCODE_KP_ENTER, KMOD_LALT, {Kind::ToggleFullScreen, {}, true}},
        // AltGr is the right Alt on many layouts: Enter with it stays Enter.
        {"AltGr+Enter", SDL_SCANCODE_RETURN, KMOD_RALT, {Kind::Press, {13, 0x1C}, false}},
        {"Enter", SDL_SCANCODE_RETURN, KMOD_NONE, {Kind::Press, {13, 0x1C}, false}},
        {"Esc", SDL_SCANCODE_ESCAPE, KMOD_NONE, {Kind::Press, {27, 0x01}, false}},
        {"Backspace", SDL_SCANCODE_BACKSPACE, KMOD_NONE, {Kind::Press, {8, 0x0E}, false}},
        {"Tab", SDL_SCANCODE_TAB, KMOD_NONE, {Kind::Press, {9, 0x0F}, false}},
        {"F1", SDL_SCANCODE_F1, KMOD_NONE, {Kind::Press, {0, 0x3B}, false}},
        {"F10", SDL_SCANCODE_F10, KMOD_NONE, {Kind::Press, {0, 0x44}, false}},
        {"F12", SDL_SCANCODE_F12, KMOD_NONE, {Kind::Press, {0, 0x86}, false}},
        {"Up", SDL_SCANCODE_UP, KMOD_NONE, {Kind::Press, {0, 0x48}, false}},
        {"Home", SDL_SCANCODE_HOME, KMOD_NONE, {Kind::Press, {0, 0x47}, false}},
        {"Page Down", SDL_SCANCODE_PAGEDOWN, KMOD_NONE, {Kind::Press, {0, 0x51}, false}},
        {"Delete", SDL_SCANCODE_DELETE, KMOD_NONE, {Kind::Press, {0, 0x53}, false}},
        {"Alt+X", SDL_SCANCODE_X, KMOD_LALT, {Kind::Press, {0, 0x2D}, true}},
        {"Ctrl+C", SDL_SCANCODE_C, KMOD_LCTRL, {Kind::Interrupt, {}, true}},
        {"right Ctrl+Shift+C",
         SDL_SCANCODE_C,
         KMOD_RCTRL | KMOD_LSHIFT,
         {Kind::Interrupt, {}, true}},
        {"Ctrl+D", SDL_SCANCODE_D, KMOD_LCTRL, {Kind::Press, {4, 0x20}, true}},
        {"Alt+F4", SDL_SCANCODE_F4, KMOD_LALT, {Kind::Close, {}, true}},
        {"Ctrl+Alt+F4", SDL_SCANCODE_F4, KMOD_LALT | KMOD_LCTRL, {Kind::Close, {}, true}},
        {"F4", SDL_SCANCODE_F4, KMOD_NONE, {Kind::Press, {0, 0x3E}, false}},
        {"left Shift alone",
         SDL_SCANCODE_LSHIFT,
         KMOD_LSHIFT,
         {Kind::Press, modifier_press, false}},
        {"right Ctrl alone", SDL_SCANCODE_RCTRL, KMOD_RCTRL, {Kind::Press, modifier_press, false}},
        {"left Alt alone", SDL_SCANCODE_LALT, KMOD_LALT, {Kind::Press, modifier_press, false}},
        // Characters come from the text input, in the desktop's layout.
        {"a", SDL_SCANCODE_A, KMOD_NONE, {Kind::TextFollows, {0, 0x1E}, false}},
        {"Shift+1", SDL_SCANCODE_1, KMOD_LSHIFT, {Kind::TextFollows, {0, 0x02}, false}},
        {"space", SDL_SCANCODE_SPACE, KMOD_NONE, {Kind::TextFollows, {0, 0x39}, false}},
    };
    // EXPECT rather than ASSERT, so one wrong key does not hide the rest.
    for (const Case& test : cases) {
        const KeyDown got = translate_key_down(test.scancode, test.modifiers);
        EXPECT_EQ(got, test.wanted)
            << test.name << ": kind " << static_cast<int>(got.kind) << ", code "
            << int(got.press.code) << ", scan " << int(got.press.scan);
    }
}

// Text input in UTF-8 becomes code page 437 codes, one press a character,
// each with the scan code of the key that typed it.
TEST(KeyTranslation, TextInputBecomesCodePage437Codes) {
    struct Case {
        const char* name;
        std::string utf8;
        std::vector<KeyPress> wanted;
    };
    // C3 A9 decodes to U+00E9, which is 0x82 in code page 437, and E2 96 91 to U+2591, which is
    // 0xB0. The euro sign has no code there and becomes a question mark. In the last case both
    // letters take 0x1E, since one scan code is passed for the whole text.
    const std::vector<Case> cases = {
        {"ASCII", "a", {{'a', 0x1E}}},
        {"two bytes", "\xC3\xA9", {{0x82, 0x1E}}},                // é
        {"three bytes", "\xE2\x96\x91", {{0xB0, 0x1E}}},          // ░
        {"not in the code page", "\xE2\x82\xAC", {{'?', 0x1E}}},  // €
        {"several at once", "ab", {{'a', 0x1E}, {'b', 0x1E}}},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(translate_text(test.utf8, 0x1E), test.wanted) << test.name;
    }
}

}  // namespace
}  // namespace cpushow
