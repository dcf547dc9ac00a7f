#pragma once

namespace cpushow {

// Shows `message` in the desktop's message box, titled with the program's
// name, and returns when it is closed; at once when no box can be shown.
void show_failure_box(const char* message);

}  // namespace cpushow
