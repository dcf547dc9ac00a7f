#include "cpu/processor_probe.hpp"

namespace cpushow {

namespace {

constexpr std::uint16_t high_flags = 0xF000;  // bits 12-15: IOPL, NT and bit 15
constexpr std::uint16_t low_flags = 0x0FFF;
constexpr std::uint16_t high_flags_trial = 0x5000;       // bits 15-12 written as 0101
constexpr std::uint32_t alignment_check_flag = 0x40000;  // AC, bit 18: 80486 and later
constexpr std::uint32_t identification_flag = 0x200000;  // ID, bit 21: CPUID present
constexpr std::uint32_t family_field = 0xF00;            // CPUID leaf 1 EAX bits 8-11

// Writes 0101 into FLAGS bits 12-15 and gives those bits as they read back.
// The 8086 class keeps them all set, the 80286 in real mode all clear.
std::uint16_t high_flags_read_back(ProcessorPort& processor) {
    processor.disable_interrupts();
    const std::uint16_t saved = processor.read_flags();
    const auto trial =
        static_cast<std::uint16_t>((processor.read_flags() & low_flags) | high_flags_trial);
    processor.write_flags(trial);
    const std::uint16_t read_back = processor.read_flags();
    // The saved value has interrupts disabled; they are enabled explicitly after it.
    processor.write_flags(saved);
    processor.enable_interrupts();
    return read_back & high_flags;
}

// Inverts one EFLAGS bit and tells whether the processor let it change.
bool eflags_bit_changes(ProcessorPort& processor, std::uint32_t bit) {
    processor.disable_interrupts();
    const std::uint32_t saved = processor.read_eflags();
    const std::uint32_t before = processor.read_eflags();
    processor.write_eflags(before ^ bit);
    const std::uint32_t read_back = processor.read_eflags();
    processor.write_eflags(saved);
    processor.enable_interrupts();
    return (read_back & bit) != (before & bit);
}

}  // namespace

// The order of the tests keeps the probe safe: the 32-bit flags operations run
// only once the 8086 class and the 80286 are ruled out, and CPUID only once
// the ID flag has shown that the processor has it.
ProcessorCode probe_processor(ProcessorPort& processor) {
    const std::uint16_t high = high_flags_read_back(processor);
    if (high == high_flags) {
        return 88;
    }
    if (high == 0) {
        return 286;
    }
    if (!eflags_bit_changes(processor, alignment_check_flag)) {
        return 386;
    }
    if (!eflags_bit_changes(processor, identification_flag)) {
        return 486;
    }
    // Only the four base family bits count; the extended family is not read.
    const auto family = static_cast<int>((processor.cpuid_leaf1_eax() & family_field) >> 8);
    return static_cast<ProcessorCode>(family * 100 + 86);
}

}  // namespace cpushow
