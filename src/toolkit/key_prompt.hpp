#pragma once

#include <string_view>

#include "console/console.hpp"

namespace cpushow {

inline constexpr std::string_view key_prompt_text = "  PRESS: A Key to Continue...  ";
inline constexpr int key_prompt_row = 24;

// Shows the prompt in light cyan on black on row 24, waits for a key (one typed ahead
// counts), empties the keyboard buffer, then writes the row's characters back
// in the colours of its first cell and returns the cursor to where it
// reported itself. Those colours stay current.
void key_prompt(Console& console);

}  // namespace cpushow
