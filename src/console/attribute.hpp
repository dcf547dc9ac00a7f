#pragma once

#include <cstdint>

namespace cpushow {

// One byte per cell: bits 0-3 foreground, bits 4-6 background, bit 7 blink.
using Attribute = std::uint8_t;

// Foreground 0-31 (16-31 are 0-15 blinking), background 0-15 of which only the
// low three bits reach an Attribute.
struct ColourPair {
    int foreground = 7;
    int background = 0;
    bool operator==(const ColourPair&) const = default;
};

constexpr Attribute attribute_of(ColourPair colours) {
    return static_cast<Attribute>((colours.background & 7) * 16 + (colours.foreground & 15) +
                                  (colours.foreground >= 16 ? 128 : 0));
}

}  // namespace cpushow
