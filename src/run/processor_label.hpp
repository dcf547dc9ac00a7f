#pragma once

#include "console/text.hpp"
#include "cpu/processor_probe.hpp"

namespace cpushow {

// "80" and the digits of the code: 386 gives "80386", 1586 gives "801586".
Text processor_label(ProcessorCode code);

}  // namespace cpushow
