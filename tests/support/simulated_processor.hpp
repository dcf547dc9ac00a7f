#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cpu/processor_port.hpp"

namespace cpushow::simulation {

inline constexpr std::uint32_t interrupt_flag = 0x200;     // IF, bit 9
inline constexpr std::uint32_t alignment_check = 0x40000;  // AC, bit 18
inline constexpr std::uint32_t identification = 0x200000;  // ID, bit 21

// How one class of processor treats its flags register, at the register level.
struct ProcessorModel {
    std::string_view name;
    std::uint16_t fixed_high_mask = 0;   // FLAGS bits 12-15 that no write changes
    std::uint16_t fixed_high_value = 0;  // and what they always read
    bool has_eflags = true;              // 80386 and later
    bool ac_changeable = true;
    bool id_changeable = true;
    std::optional<std::uint32_t> cpuid_eax;  // no value: the processor has no CPUID
};

// The 8086 class and the 80286: FLAGS bits 12-15 always read as high_bits.
constexpr ProcessorModel sixteen_bit_model(std::string_view name, std::uint16_t high_bits) {
    return {name, 0xF000, high_bits, false, false, false, std::nullopt};
}

// An 80386 (AC fixed) or an 80486 without CPUID (ID fixed).
constexpr ProcessorModel model_without_cpuid(std::string_view name, bool ac_changeable) {
    return {name, 0, 0, true, ac_changeable, false, std::nullopt};
}

// A processor with CPUID; fixed_high_mask gives FLAGS bits 12-15 that read clear.
constexpr ProcessorModel model_with_cpuid(std::string_view name, std::uint32_t eax,
                                          std::uint16_t fixed_high_mask = 0) {
    return {name, fixed_high_mask, 0, true, true, true, eax};
}

inline std::string hex(std::uint32_t value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%08X", value);
    return buffer;
}

// A processor of one model. It logs every operation, and it records a fault
// for each operation the real processor would not survive or the probe must
// not do: a 32-bit flags operation without EFLAGS, CPUID without CPUID, a
// flags write while interrupts are enabled, CPUID while they are disabled.
class SimulatedProcessor final : public ProcessorPort {
public:
    SimulatedProcessor(ProcessorModel model, std::uint32_t entry_eflags) : model_(model) {
        eflags_ = settle(entry_eflags);
    }

    std::uint32_t eflags() const { return eflags_; }
    bool interrupts_enabled() const { return (eflags_ & interrupt_flag) != 0; }
    const std::vector<std::string>& log() const { return log_; }
    const std::vector<std::string>& faults() const { return faults_; }

    std::uint16_t read_flags() override {
        const auto flags = static_cast<std::uint16_t>(eflags_);
        log_.push_back("read16 -> " + hex(flags));
        return flags;
    }

    void write_flags(std::uint16_t flags) override {
        log_.push_back("write16 " + hex(flags));
        check_interrupts_disabled_for_write();
        eflags_ = settle((eflags_ & 0xFFFF0000u) | flags);
    }

    std::uint32_t read_eflags() override {
        if (!model_.has_eflags) {
            fault("32-bit flags read");
            return 0;
        }
        log_.push_back("read32 -> " + hex(eflags_));
        return eflags_;
    }

    void write_eflags(std::uint32_t eflags) override {
        if (!model_.has_eflags) {
            fault("32-bit flags write");
            return;
        }
        log_.push_back("write32 " + hex(eflags));
        check_interrupts_disabled_for_write();
        eflags_ = settle(eflags);
    }

    void disable_interrupts() override {
        log_.push_back("cli");
        eflags_ &= ~interrupt_flag;
    }

    void enable_interrupts() override {
        log_.push_back("sti");
        eflags_ |= interrupt_flag;
    }

    std::uint32_t cpuid_leaf1_eax() override {
        if (!model_.cpuid_eax) {
            fault("CPUID");
            return 0;
        }
        if (!interrupts_enabled()) {
            fault("CPUID with interrupts disabled");
        }
        log_.push_back("cpuid -> " + hex(*model_.cpuid_eax));
        return *model_.cpuid_eax;
    }

private:
    // The value the register takes when `requested` is written to it.
    std::uint32_t settle(std::uint32_t requested) const {
        std::uint32_t value = model_.has_eflags ? requested : requested & 0xFFFFu;
        value = (value & ~std::uint32_t{model_.fixed_high_mask}) |
                (model_.fixed_high_value & model_.fixed_high_mask);
        if (!model_.ac_changeable) {
            value = (value & ~alignment_check) | (eflags_ & alignment_check);
        }
        if (!model_.id_changeable) {
            value = (value & ~identification) | (eflags_ & identification);
        }
        return value;
    }

    void check_interrupts_disabled_for_write() {
        if (interrupts_enabled()) {
            fault("flags write with interrupts enabled");
        }
    }

    void fault(std::string_view what) {
        faults_.push_back(std::string(what) + " on " + std::string(model_.name));
    }

    ProcessorModel model_;
    std::uint32_t eflags_ = 0;  // before the first settle: the fixed bits read clear
    std::vector<std::string> log_;
    std::vector<std::string> faults_;
};

}  // namespace cpushow::simulation
