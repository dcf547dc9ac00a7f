/*
 * Connects the generic clock wait to the console's timer and idle call.
 */
#include "toolkit/step_wait.hpp"

namespace cpushow {

void step_wait(Console& console) {
    wait_for_clock_step([&] { return console_timer(console); },
                        [&] { console_idle(console, WaitFor::tick_boundary(1)); });
}

}  // namespace cpushow
