#pragma once

#include <cstdint>

#include "cpu/processor_port.hpp"

namespace cpushow {

// The processor class: 88, 286, 386, 486, 586, or 100 * CPUID family + 86 for
// any other family (86, 186, ..., 1586).
using ProcessorCode = std::int16_t;

// Tells the class from which flags bits can be changed and, where the
// processor has it, from the CPUID family. Every register it changes is back
// as it was on return, except that interrupts are enabled.
ProcessorCode probe_processor(ProcessorPort& processor);

}  // namespace cpushow
