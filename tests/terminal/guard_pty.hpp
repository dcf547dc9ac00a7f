#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "system/unique_fd.hpp"

namespace cpushow {

// A pseudo-terminal of the test's own: the guard takes its slave side.
struct GuardPty {
    GuardPty() : master(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC)) {
        if (!master.valid() || ::grantpt(master.get()) != 0 || ::unlockpt(master.get()) != 0) {
            throw std::runtime_error("no pseudo-terminal");
        }
        slave.reset(::open(::ptsname(master.get()), O_RDWR | O_NOCTTY | O_CLOEXEC));
        if (!slave.valid()) {
            throw std::runtime_error("cannot open the pseudo-terminal's slave side");
        }
        // What the guard writes is read when asked, never waited on.
        ::fcntl(master.get(), F_SETFL, O_NONBLOCK);
    }
    // Everything written to the terminal since the last call.
    std::string written() const {
        std::string bytes;
        char buffer[4096];
        for (ssize_t count; (count = ::read(master.get(), buffer, sizeof buffer)) > 0;) {
            bytes.append(buffer, static_cast<std::size_t>(count));
        }
        return bytes;
    }
    UniqueFd master;
    UniqueFd slave;
};

}  // namespace cpushow
