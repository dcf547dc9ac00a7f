#pragma once

#include <cstdint>

namespace cpushow {

// The few processor operations the probe is built from, so that the probe can
// run against the machine or against a simulated processor of any class.
class ProcessorPort {
public:
    virtual ~ProcessorPort() = default;

    virtual std::uint16_t read_flags() = 0;
    virtual void write_flags(std::uint16_t flags) = 0;
    // Only for processors of the 80386 class or later.
    virtual std::uint32_t read_eflags() = 0;
    virtual void write_eflags(std::uint32_t eflags) = 0;

    virtual void disable_interrupts() = 0;
    virtual void enable_interrupts() = 0;

    // EAX of CPUID leaf 1. Only for processors whose ID flag can be changed.
    virtual std::uint32_t cpuid_leaf1_eax() = 0;
};

}  // namespace cpushow
