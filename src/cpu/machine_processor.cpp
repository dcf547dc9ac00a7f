#include "cpu/machine_processor.hpp"

#include <cpuid.h>

namespace cpushow {

// While the probe has AC (EFLAGS bit 18) set, Linux checks alignment in user
// mode, so nothing between a write and the restore may touch memory unaligned.
// The experiments only make calls through the port in that window.

#if defined(__x86_64__)

// The compiler may keep data in the 128 bytes below the stack pointer, so each
// push first steps over that red zone. lea leaves the flags alone.

std::uint16_t MachineProcessor::read_flags() {
    std::uint16_t flags;
    asm volatile(
        "lea -128(%%rsp), %%rsp\n\t"
        "pushfw\n\t"
        "popw %0\n\t"
        "lea 128(%%rsp), %%rsp"
        : "=r"(flags)
        :
        : "memory");
    return flags;
}

void MachineProcessor::write_flags(std::uint16_t flags) {
    asm volatile(
        "lea -128(%%rsp), %%rsp\n\t"
        "pushw %0\n\t"
        "popfw\n\t"
        "lea 128(%%rsp), %%rsp"
        :
        : "r"(flags)
        : "cc", "memory");
}

std::uint32_t MachineProcessor::read_eflags() {
    std::uint64_t rflags;
    asm volatile(
        "lea -128(%%rsp), %%rsp\n\t"
        "pushfq\n\t"
        "popq %0\n\t"
        "lea 128(%%rsp), %%rsp"
        : "=r"(rflags)
        :
        : "memory");
    return static_cast<std::uint32_t>(rflags);
}

void MachineProcessor::write_eflags(std::uint32_t eflags) {
    // The upper half of RFLAGS is reserved and reads as zero.
    const std::uint64_t rflags = eflags;
    asm volatile(
        "lea -128(%%rsp), %%rsp\n\t"
        "pushq %0\n\t"
        "popfq\n\t"
        "lea 128(%%rsp), %%rsp"
        :
        : "r"(rflags)
        : "cc", "memory");
}

#elif defined(__i386__)

std::uint16_t MachineProcessor::read_flags() {
    std::uint16_t flags;
    asm volatile(
        "pushfw\n\t"
        "popw %0"
        : "=r"(flags)
        :
        : "memory");
    return flags;
}

void MachineProcessor::write_flags(std::uint16_t flags) {
    asm volatile(
        "pushw %0\n\t"
        "popfw"
        :
        : "r"(flags)
        : "cc", "memory");
}

std::uint32_t MachineProcessor::read_eflags() {
    std::uint32_t eflags;
    asm volatile(
        "pushfl\n\t"
        "popl %0"
        : "=r"(eflags)
        :
        : "memory");
    return eflags;
}

void MachineProcessor::write_eflags(std::uint32_t eflags) {
    asm volatile(
        "pushl %0\n\t"
        "popfl"
        :
        : "r"(eflags)
        : "cc", "memory");
}

#else
#error "MachineProcessor needs an x86 processor"
#endif

// A user-mode program may not execute CLI or STI (both fault when IOPL is
// below 3), and a write of FLAGS leaves IF as it was, so these two do nothing.
// Nothing else runs on this thread during an experiment anyway.
void MachineProcessor::disable_interrupts() {}

void MachineProcessor::enable_interrupts() {}

std::uint32_t MachineProcessor::cpuid_leaf1_eax() {
    unsigned int eax = 0;
    unsigned int ebx = 0;
    unsigned int ecx = 0;
    unsigned int edx = 0;
    __cpuid(1, eax, ebx, ecx, edx);
    return eax;
}

}  // namespace cpushow
