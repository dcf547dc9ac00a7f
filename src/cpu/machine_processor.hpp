#pragma once

#include <cstdint>

#include "cpu/processor_port.hpp"

namespace cpushow {

// The processor this program runs on. It holds no state: every call goes
// straight to the processor's own registers.
class MachineProcessor final : public ProcessorPort {
public:
    std::uint16_t read_flags() override;
    void write_flags(std::uint16_t flags) override;
    std::uint32_t read_eflags() override;
    void write_eflags(std::uint32_t eflags) override;
    void disable_interrupts() override;
    void enable_interrupts() override;
    std::uint32_t cpuid_leaf1_eax() override;
};

}  // namespace cpushow
