#include "cpu/processor_probe.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "support/simulated_processor.hpp"

namespace cpushow {
namespace {

using simulation::hex;
using simulation::interrupt_flag;
using simulation::model_with_cpuid;
using simulation::model_without_cpuid;
using simulation::ProcessorModel;
using simulation::SimulatedProcessor;
using simulation::sixteen_bit_model;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

struct ProbeCase {
    ProcessorModel model;
    ProcessorCode code;
};

// Each model's rules for FLAGS bits 12-15, AC, ID and CPUID.
const ProbeCase probe_cases[] = {
    {sixteen_bit_model("i8088", 0xF000), 88},
    {sixteen_bit_model("i80286_real_mode", 0x0000), 286},
    {model_without_cpuid("i80386", false), 386},
    {model_without_cpuid("i80486_without_cpuid", true), 486},
    {model_with_cpuid("i80486_with_cpuid", 0x480), 486},
    {model_with_cpuid("pentium", 0x543), 586},
    {model_with_cpuid("family_6", 0x633), 686},
    {model_with_cpuid("family_15", 0xF29), 1586},
    // The extended family (bits 20-27) is not read.
    {model_with_cpuid("family_15_extended_family_1", 0xF42 | 0x100000), 1586},
    // Every bit but the four family bits set: only those four count.
    {model_with_cpuid("family_0", 0xFFFFF0FF), 86},
    // A user-mode program today: IOPL and bit 15 read clear but NT changes, so
    // the pattern reads back as 0100, which is mixed, and the probe goes on.
    {model_with_cpuid("user_mode_family_25", 0xA20F10, 0xB000), 1586},
};

struct EntryState {
    const char* name;
    std::uint32_t eflags;
};

const EntryState entry_states[] = {
    {"interrupts_off_bits_clear", 0x00000002},
    // AC, ID, NT, IOPL 3, DF and some arithmetic flags set.
    {"interrupts_off_bits_set", 0x00247446},
    {"interrupts_on", 0x00000202},
};

void PrintTo(const ProbeCase& c, std::ostream* out) { *out << c.model.name; }
void PrintTo(const EntryState& state, std::ostream* out) { *out << state.name; }

class ProbeOnModel : public ::testing::TestWithParam<std::tuple<ProbeCase, EntryState>> {};

TEST_P(ProbeOnModel, GivesTheClassRestoresTheFlagsAndEnablesInterrupts) {
    const auto& [probe_case, entry_state] = GetParam();
    SimulatedProcessor processor(probe_case.model, entry_state.eflags);
    const std::uint32_t entry = processor.eflags();

    EXPECT_EQ(probe_processor(processor), probe_case.code);
    // Only IF may differ from the entry value, and it is set.
    EXPECT_EQ(hex(processor.eflags()), hex(entry | interrupt_flag));
    EXPECT_THAT(processor.faults(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Models, ProbeOnModel,
                         ::testing::Combine(::testing::ValuesIn(probe_cases),
                                            ::testing::ValuesIn(entry_states)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).model.name) + "_" +
                                    std::get<1>(info.param).name;
                         });

TEST(ProbeSequence, EachExperimentRunsWithInterruptsOffAndRestoresStraightAfterTheReadBack) {
    // Interrupts on, DF and OF set: bits 0-11 must go into the trial value as read.
    SimulatedProcessor processor(model_with_cpuid("pentium", 0x543), 0x00000ED7);

    probe_processor(processor);

    EXPECT_THAT(
        processor.log(),
        ElementsAre("cli", "read16 -> 0x00000CD7", "read16 -> 0x00000CD7", "write16 0x00005CD7",
                    "read16 -> 0x00005CD7", "write16 0x00000CD7", "sti", "cli",
                    "read32 -> 0x00000CD7", "read32 -> 0x00000CD7", "write32 0x00040CD7",
                    "read32 -> 0x00040CD7", "write32 0x00000CD7", "sti", "cli",
                    "read32 -> 0x00000CD7", "read32 -> 0x00000CD7", "write32 0x00200CD7",
                    "read32 -> 0x00200CD7", "write32 0x00000CD7", "sti", "cpuid -> 0x00000543"));
}

}  // namespace
}  // namespace cpushow
