#pragma once

#include <cstdint>

namespace cpushow {

// The registers handed to a machine service and back, in this order. The
// high and low bytes of ax, bx, cx and dx are AH/AL, BH/BL, CH/CL, DH/DL.
struct RegisterBlock {
    std::uint16_t ax = 0;
    std::uint16_t bx = 0;
    std::uint16_t cx = 0;
    std::uint16_t dx = 0;
    std::uint16_t bp = 0;
    std::uint16_t si = 0;
    std::uint16_t di = 0;
    std::uint16_t flags = 0;
    bool operator==(const RegisterBlock&) const = default;
};

constexpr std::uint8_t high_byte(std::uint16_t word) {
    return static_cast<std::uint8_t>(word >> 8);
}
constexpr std::uint8_t low_byte(std::uint16_t word) {
    return static_cast<std::uint8_t>(word & 0xFF);
}
constexpr std::uint16_t word_of(int high, int low) {
    return static_cast<std::uint16_t>(((high & 0xFF) << 8) | (low & 0xFF));
}

}  // namespace cpushow
