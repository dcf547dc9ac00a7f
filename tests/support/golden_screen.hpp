#pragma once

#include <map>
#include <string>

#include "console/text_screen.hpp"

namespace cpushow::testing {

// A screen as readable text: per row a line of glyphs ("G|...|") and below it
// a line of attribute letters ("A|...|"), with a legend of the letters used.
// The glyphs are the code page 437 characters in UTF-8.
std::string golden_text(const TextScreen& screen);

// The golden text stored under tests/data/golden/<name>.txt, or "" if none.
std::string read_golden(const std::string& name);

// Writes the text where read_golden finds it (used to make a new fixture,
// which is then checked by eye before it is committed).
void write_golden(const std::string& name, const std::string& text);

// The rows where two golden texts differ, for a readable failure message.
std::string golden_difference(const std::string& expected, const std::string& actual);

}  // namespace cpushow::testing
