#include "cpu/machine_processor.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <string>

#include "cpu/processor_probe.hpp"

namespace cpushow {
namespace {

// The "cpu family" of the first processor in /proc/cpuinfo, if there is one.
std::optional<int> cpuinfo_family() {
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuinfo, line)) {
        if (line.rfind("cpu family", 0) != 0) {
            continue;
        }
        const auto colon = line.find(':');
        if (colon == std::string::npos) {
            return std::nullopt;
        }
        return std::stoi(line.substr(colon + 1));
    }
    return std::nullopt;
}

TEST(MachineProbe, TheCodeFollowsTheBaseFamilyOfProcCpuinfo) {
    const std::optional<int> family = cpuinfo_family();
    if (!family) {
        GTEST_SKIP() << "/proc/cpuinfo gives no cpu family";
    }
    // The kernel reports base + extended family; the base bits stop at 15.
    const int base_family = std::min(*family, 15);
    MachineProcessor machine;

    EXPECT_EQ(probe_processor(machine), base_family * 100 + 86);
}

TEST(MachineProbe, LeavesFlagsBits12To15AcAndIdAsItFoundThem) {
    constexpr std::uint32_t probed_bits = 0xF000 | 0x40000 | 0x200000;
    MachineProcessor machine;
    const std::uint32_t before = machine.read_eflags();

    probe_processor(machine);

    EXPECT_EQ(machine.read_eflags() & probed_bits, before & probed_bits);
}

}  // namespace
}  // namespace cpushow
