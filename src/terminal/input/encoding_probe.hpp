#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace cpushow {

// How the terminal decodes what it is sent.
enum class DecodedEncoding { Utf8, SingleBytes };

// Whether the terminal decodes UTF-8, put to the test at start: the locale
// says what programs write, but the terminal keeps a setting of its own (the
// Linux console's UTF-8 mode is a switch of the console's).
//
// The probe writes, at the first cell of the second row, one glyph of two
// bytes in UTF-8 (U+00E9, whose bytes stay clear of the C1 controls a
// terminal decoding single bytes could act on), then asks for the cursor's
// position (CPR): a terminal that decodes UTF-8 is at column 2, one that
// shows each byte at 3. It then writes blanks over what it drew. Its row
// keeps its answer apart from the repeat probe's (repeat_probe), on the first.
//
// It needs autowrap off (terminal_modes::enter), so that it never scrolls.
std::string encoding_probe();

// What `answer` proves of the encoding: nothing where it is not the probe's
// cursor report.
std::optional<DecodedEncoding> decoded_encoding(std::string_view answer);

}  // namespace cpushow
