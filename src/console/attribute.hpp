#pragma once

#include <cstdint>

namespace cpushow {

// One byte per cell: bits 0-3 foreground, bits 4-6 background, bit 7 blink.
using Attribute = std::uint8_t;

inline constexpr Attribute plain_attribute = 0x07;  // light grey on black

constexpr int foreground_of(Attribute attribute) { return attribute & 0x0F; }
constexpr int background_of(Attribute attribute) { return (attribute >> 4) & 0x07; }
constexpr bool blinks(Attribute attribute) { return (attribute & 0x80) != 0; }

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

// The blink bit comes back as +16 on the foreground, so every foreground 0-31
// on background 0-7 survives a round trip through an Attribute.
constexpr ColourPair decode_attribute(Attribute attribute) {
    return ColourPair{foreground_of(attribute) + (blinks(attribute) ? 16 : 0),
                      background_of(attribute)};
}

}  // namespace cpushow
