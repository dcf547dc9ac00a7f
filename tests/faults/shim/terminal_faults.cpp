// Preloaded into the program under test (LD_PRELOAD) to make its terminal
// misbehave as CPUSHOW_FAULTS says: a comma-separated list of
//
//   eintr:N        every Nth write to a terminal fails with EINTR, writing nothing
//   eagain:N       every Nth write to a terminal fails with EAGAIN, writing nothing
//   short:N        every Nth write to a terminal writes only part of its bytes
//   term-short:N   the Nth write to a terminal is cut short by a SIGTERM that
//                  arrives while it waits, as on a terminal that drains slowly
//   term-eintr:N   the Nth write to a terminal is interrupted by a SIGTERM that
//                  arrives before its first byte: it fails with EINTR, writing nothing
//   read-eintr:N   every Nth read from a terminal fails with EINTR
//   read-eagain:N  every Nth read from a terminal fails with EAGAIN
//   read-eof:N     from the Nth read from a terminal on, the terminal is hung up:
//                  reads find the end of input and polls report POLLHUP
//   read-eio:N     the Nth read from a terminal, and every one after, fails with EIO
//   read-ctrl-c:N  a Ctrl-C comes just before the Nth read from a terminal: the
//                  input the poll saw is discarded and SIGINT handled, as the
//                  line discipline does when the key arrives between the two
//   set-eintr:N    the Nth change of a terminal's settings fails with EINTR
//   set-eintr-from:N  the Nth change of a terminal's settings, and every one
//                  after, fails with EINTR
//   hold-hangup    SIGHUP stays blocked, so a hang-up shows only through the terminal itself
//   nonblocking    the terminal is left non-blocking (O_NONBLOCK), as an earlier
//                  program may leave it, so that a full terminal gives real EAGAINs
//
// Calls are counted per kind (writes, reads, changes of settings) over every
// terminal descriptor; when two rules fall on the same call, the first listed
// wins. A rule the library cannot hold (more than sixteen) or cannot read
// (an unknown name, a number that is not a whole positive number) ends the
// program at once with exit code 125 and a message. Descriptors
// that are not terminals (the signal pipe) are never touched, so the signal
// handlers' writes pass straight through.
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace {

enum class Fault {
    Eintr,
    Eagain,
    Short,
    TermShort,
    TermEintr,
    ReadEintr,
    ReadEagain,
    ReadEof,
    ReadEio,
    ReadCtrlC,
    SetEintr,
    HoldHangup,
    Nonblocking,
};

enum class Calls {
    Writes,
    Reads,
    SettingsChanges,
    None
};  // what a fault falls on; None: done at the start
enum class When { EveryNth, NthOnly, FromNthOn };

struct FaultKind {
    const char* name;
    Fault fault;
    Calls calls;
    When when;
};

constexpr FaultKind fault_kinds[] = {
    {"eintr", Fault::Eintr, Calls::Writes, When::EveryNth},
    {"eagain", Fault::Eagain, Calls::Writes, When::EveryNth},
    {"short", Fault::Short, Calls::Writes, When::EveryNth},
    {"term-short", Fault::TermShort, Calls::Writes, When::NthOnly},
    {"term-eintr", Fault::TermEintr, Calls::Writes, When::NthOnly},
    {"read-eintr", Fault::ReadEintr, Calls::Reads, When::EveryNth},
    {"read-eagain", Fault::ReadEagain, Calls::Reads, When::EveryNth},
    {"read-eof", Fault::ReadEof, Calls::Reads, When::FromNthOn},
    {"read-eio", Fault::ReadEio, Calls::Reads, When::FromNthOn},
    {"read-ctrl-c", Fault::ReadCtrlC, Calls::Reads, When::NthOnly},
    {"set-eintr", Fault::SetEintr, Calls::SettingsChanges, When::NthOnly},
    {"set-eintr-from", Fault::SetEintr, Calls::SettingsChanges, When::FromNthOn},
    {"hold-hangup", Fault::HoldHangup, Calls::None, When::NthOnly},
    {"nonblocking", Fault::Nonblocking, Calls::None, When::NthOnly},
};

struct Rule {
    const FaultKind* kind;
    unsigned long n;
};

using WriteCall = ssize_t (*)(int, const void*, size_t);
using ReadCall = ssize_t (*)(int, void*, size_t);
using SetCall = int (*)(int, int, const termios*);
using PollCall = int (*)(pollfd*, nfds_t, int);
using PpollCall = int (*)(pollfd*, nfds_t, const timespec*, const sigset_t*);

// The whole state of the shim: what the environment asked for and how many
// calls it has seen. One program, one thread: plain counters do.
struct Plan {
    Rule rules[16]{};
    int count = 0;
    unsigned long writes = 0;
    unsigned long reads = 0;
    unsigned long settings_changes = 0;
    bool hung_up = false;  // a read-eof rule has fallen
    WriteCall next_write = nullptr;
    ReadCall next_read = nullptr;
    SetCall next_tcsetattr = nullptr;
    PollCall next_poll = nullptr;
    PpollCall next_ppoll = nullptr;
};

Plan plan;

[[noreturn]] void refuse(const char* complaint) {
    plan.next_write(STDERR_FILENO, complaint, std::strlen(complaint));
    std::_Exit(125);
}

// Reads the whole of [begin, end) as a number from 1 up; 0 if it is not one.
unsigned long parse_count(const char* begin, const char* end) {
    constexpr unsigned long largest = 1'000'000'000;
    unsigned long n = 0;
    for (const char* c = begin; c != end; ++c) {
        if (*c < '0' || *c > '9' || n > largest) {
            return 0;
        }
        n = n * 10 + static_cast<unsigned long>(*c - '0');
    }
    return n;
}

// Parses "name" or "name:N" from [begin, end), or refuses it.
Rule parse_rule(const char* begin, const char* end) {
    const char* colon = static_cast<const char*>(std::memchr(begin, ':', end - begin));
    const char* name_end = colon != nullptr ? colon : end;
    for (const FaultKind& kind : fault_kinds) {
        const size_t length = std::strlen(kind.name);
        if (static_cast<size_t>(name_end - begin) == length &&
            std::strncmp(begin, kind.name, length) == 0) {
            const unsigned long n = colon != nullptr ? parse_count(colon + 1, end) : 1;
            if (n == 0) {
                refuse("terminal_faults: a count in CPUSHOW_FAULTS is not a number from 1 up\n");
            }
            return {&kind, n};
        }
    }
    refuse("terminal_faults: unknown fault in CPUSHOW_FAULTS\n");
}

void apply_at_start(Fault fault) {
    if (fault == Fault::HoldHangup) {
        sigset_t hangup;
        sigemptyset(&hangup);
        sigaddset(&hangup, SIGHUP);
        sigprocmask(SIG_BLOCK, &hangup, nullptr);
    } else if (fault == Fault::Nonblocking) {
        fcntl(STDOUT_FILENO, F_SETFL, fcntl(STDOUT_FILENO, F_GETFL) | O_NONBLOCK);
    }
}

__attribute__((constructor)) void load_plan() {
    plan.next_write = reinterpret_cast<WriteCall>(dlsym(RTLD_NEXT, "write"));
    plan.next_read = reinterpret_cast<ReadCall>(dlsym(RTLD_NEXT, "read"));
    plan.next_tcsetattr = reinterpret_cast<SetCall>(dlsym(RTLD_NEXT, "tcsetattr"));
    plan.next_poll = reinterpret_cast<PollCall>(dlsym(RTLD_NEXT, "poll"));
    plan.next_ppoll = reinterpret_cast<PpollCall>(dlsym(RTLD_NEXT, "ppoll"));
    const char* text = std::getenv("CPUSHOW_FAULTS");
    if (text == nullptr) {
        return;
    }
    while (*text != '\0') {
        const char* end = std::strchr(text, ',');
        if (end == nullptr) {
            end = text + std::strlen(text);
        }
        const Rule rule = parse_rule(text, end);
        if (rule.kind->calls == Calls::None) {
            apply_at_start(rule.kind->fault);
        } else if (plan.count == static_cast<int>(std::size(plan.rules))) {
            refuse("terminal_faults: more rules in CPUSHOW_FAULTS than the sixteen it holds\n");
        } else {
            plan.rules[plan.count++] = rule;
        }
        text = *end == ',' ? end + 1 : end;
    }
}

// The fault that falls on call `call` (1-based) of these calls, if any.
const FaultKind* fault_for(unsigned long call, Calls calls) {
    for (int i = 0; i < plan.count; ++i) {
        const Rule& rule = plan.rules[i];
        if (rule.kind->calls != calls) {
            continue;
        }
        const bool falls = rule.kind->when == When::EveryNth  ? call % rule.n == 0
                           : rule.kind->when == When::NthOnly ? call == rule.n
                                                              : call >= rule.n;
        if (falls) {
            return rule.kind;
        }
    }
    return nullptr;
}

bool is_terminal(int fd) {
    const int saved_errno = errno;
    const bool terminal = isatty(fd) != 0;
    errno = saved_errno;
    return terminal;
}

}  // namespace

extern "C" ssize_t write(int fd, const void* data, size_t size) {
    if (plan.count == 0 || !is_terminal(fd)) {
        return plan.next_write(fd, data, size);
    }
    const unsigned long call = ++plan.writes;
    const FaultKind* kind = fault_for(call, Calls::Writes);
    if (kind == nullptr) {
        return plan.next_write(fd, data, size);
    }
    switch (kind->fault) {
    case Fault::Eintr:
        errno = EINTR;
        return -1;
    case Fault::Eagain:
        errno = EAGAIN;
        return -1;
    case Fault::TermShort:
        kill(getpid(), SIGTERM);  // its handler runs before kill returns
        break;
    case Fault::TermEintr:
        kill(getpid(), SIGTERM);
        errno = EINTR;
        return -1;
    default:
        break;
    }
    if (size < 2) {
        return plan.next_write(fd, data, size);
    }
    // A prefix whose length wanders with the call, so that cuts fall inside
    // escape sequences and UTF-8 sequences alike.
    const size_t part = 1 + (call * 2654435761UL) % (size - 1);
    return plan.next_write(fd, data, part);
}

extern "C" ssize_t read(int fd, void* data, size_t size) {
    if (plan.count == 0 || !is_terminal(fd)) {
        return plan.next_read(fd, data, size);
    }
    const FaultKind* kind = fault_for(++plan.reads, Calls::Reads);
    if (kind == nullptr && !plan.hung_up) {
        return plan.next_read(fd, data, size);
    }
    if (kind == nullptr) {
        return 0;  // hung up
    }
    switch (kind->fault) {
    case Fault::ReadEintr:
        errno = EINTR;
        return -1;
    case Fault::ReadEagain:
        errno = EAGAIN;
        return -1;
    case Fault::ReadEio:
        errno = EIO;
        return -1;
    case Fault::ReadCtrlC:
        tcflush(fd, TCIFLUSH);
        kill(getpid(), SIGINT);  // its handler runs before kill returns
        return plan.next_read(fd, data, size);
    default:
        plan.hung_up = true;  // ReadEof
        return 0;
    }
}

extern "C" int tcsetattr(int fd, int when, const termios* settings) {
    if (plan.count == 0 || !is_terminal(fd)) {
        return plan.next_tcsetattr(fd, when, settings);
    }
    if (fault_for(++plan.settings_changes, Calls::SettingsChanges) != nullptr) {
        errno = EINTR;
        return -1;
    }
    return plan.next_tcsetattr(fd, when, settings);
}

namespace {

// After a hang-up every terminal among `fds` polls as hung up, at once.
int hung_up_poll(pollfd* fds, nfds_t count, int ready) {
    if (ready < 0) {
        return ready;
    }
    for (nfds_t i = 0; i < count; ++i) {
        if (is_terminal(fds[i].fd)) {
            if (fds[i].revents == 0) {
                ++ready;
            }
            fds[i].revents = static_cast<short>(POLLIN | POLLOUT | POLLHUP);
        }
    }
    return ready;
}

}  // namespace

extern "C" int poll(pollfd* fds, nfds_t count, int timeout) {
    if (!plan.hung_up) {
        return plan.next_poll(fds, count, timeout);
    }
    return hung_up_poll(fds, count, plan.next_poll(fds, count, 0));
}

extern "C" int ppoll(pollfd* fds, nfds_t count, const timespec* timeout, const sigset_t* mask) {
    if (!plan.hung_up) {
        return plan.next_ppoll(fds, count, timeout, mask);
    }
    const timespec now{};
    return hung_up_poll(fds, count, plan.next_ppoll(fds, count, &now, mask));
}
