#pragma once

#include "console/console.hpp"
#include "cpu/processor_port.hpp"

namespace cpushow {

// The whole show, from taking over the screen to leaving it cleared in the
// colours it was found in. Returns the exit code, 0.
int run_program(Console& console, ProcessorPort& processor);

}  // namespace cpushow
