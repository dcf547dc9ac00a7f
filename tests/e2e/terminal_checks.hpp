#pragma once

#include <string>

#include "e2e/pty_session.hpp"

namespace cpushow::testing {

// What is wrong with the terminal as the program has left it, one line per
// fault; empty when it is as the program found it: the same settings
// (termios), the main screen back with what it showed before the start and
// the cursor where it was, the cursor shown, no synchronised update held
// open and each one ended exactly once, every keyboard flag pushed popped again, plain colours (SGR
// reset) and autowrap on. The modes are checked both in the emulator and in the bytes written;
// plain colours and autowrap are probed by writing to the emulator itself (not to the program),
// restoring the cursor and the rows the probe used.
std::string given_back_faults(PtySession& session);

}  // namespace cpushow::testing
