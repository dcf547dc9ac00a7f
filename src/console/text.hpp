#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cpushow {

// A byte string of code page 437 characters.
using Text = std::string;

inline constexpr std::size_t max_text_length = 32767;

// The text-building operations. Counts below zero give an empty text, and no
// result grows beyond max_text_length (the rest is cut off).
std::size_t text_length(std::string_view text);
Text first_characters(std::string_view text, int count);
Text spaces(int count);
Text copies_of_code(int count, int code);                // code outside 0-255: empty text
Text copies_of_first(int count, std::string_view text);  // empty text: empty result
Text one_character(int code);                            // code outside 0-255: empty text
Text strip_leading_blanks(std::string_view text);
Text integer_to_text(std::int16_t value);
// Seven significant digits, halves rounded up; infinities give " Inf" and "-Inf", NaN " NaN".
Text single_to_text(float value);
Text concatenate(std::string_view first, std::string_view second);

// The single-precision value nearest to numerator / denominator (denominator > 0),
// ties to even: the exact rounding behind the clock reading and the DOS version.
// A negative denominator divides just as well; zero gives a signed infinity, or NaN for 0 / 0.
float nearest_single(std::int64_t numerator, std::int64_t denominator);

}  // namespace cpushow
