#pragma once

#include <cstdint>
#include <optional>

#include "console/text_screen.hpp"

namespace cpushow {

// One key press as the PC's keyboard buffer holds it: a character code, or
// code 0 and a scan code for a key that produces no character.
// A Shift, Ctrl or Alt key pressed alone is a press too, where the host can
// see one: it ends a pause but puts nothing in the buffer.
struct KeyPress {
    std::uint8_t code = 0;
    std::uint8_t scan = 0;
    bool modifier_alone = false;

    bool operator==(const KeyPress&) const = default;
};

inline constexpr KeyPress modifier_press{0, 0, true};

struct OsVersion {
    int major = 0;  // 0-255
    int minor = 0;  // 0-255
    bool operator==(const OsVersion&) const = default;
};

// The system timer: 1193180 / 65536 ticks a second, 0x1800B0 ticks a day,
// counted from midnight.
inline constexpr std::int64_t timer_hz = 1193180;
inline constexpr std::int64_t cycles_per_tick = 65536;
inline constexpr std::uint32_t ticks_per_day = 0x1800B0;

// What a wait waits for: a key press, a number of timer tick boundaries, or
// whichever of the two comes first. A wait may also end early, when the host
// has dealt with something of its own (a signal, a resize); its caller looks
// at the clock and the keys again and waits anew for what is left. Only the
// three makers below build one, so a wait always names an end.
class WaitFor {
public:
    // Until a key press, however long that takes.
    static constexpr WaitFor key_press() { return {true, std::nullopt}; }
    // Until the `ticks`-th tick boundary from now (1: the next), keys or not.
    static constexpr WaitFor tick_boundary(std::int64_t ticks) { return {false, ticks}; }
    // Until the `ticks`-th tick boundary from now or an earlier key press.
    static constexpr WaitFor tick_boundary_or_key(std::int64_t ticks) { return {true, ticks}; }

    // Whether a key press ends the wait.
    constexpr bool key() const { return key_; }
    // The tick boundary that ends it, counted from now; none: no deadline.
    constexpr std::optional<std::int64_t> ticks() const { return ticks_; }
    bool operator==(const WaitFor&) const = default;

private:
    constexpr WaitFor(bool key, std::optional<std::int64_t> ticks) : key_(key), ticks_(ticks) {}

    bool key_;
    std::optional<std::int64_t> ticks_;
};

// Everything the console needs of the world, and nothing else.
class Host {
public:
    virtual ~Host() = default;

    // Shows the screen (cells and border) as it is now.
    virtual void present(const TextScreen& screen) = 0;
    // The oldest key that has arrived and not been taken yet, if any. Never waits.
    virtual std::optional<KeyPress> take_key() = 0;
    // Whether a key is still being read in and will arrive shortly without
    // more typing (a terminal's lone Esc, which may yet start a sequence).
    // Never waits.
    virtual bool key_under_way() { return false; }
    // Timer ticks since midnight, 0 to ticks_per_day - 1.
    virtual std::uint32_t clock_ticks() = 0;
    // Sleeps until what `reason` names happens. The tick boundaries are those
    // of clock_ticks(), midnight included; with a key to end it, a key that has
    // arrived and not been taken yet ends it at once.
    virtual void wait(WaitFor reason) = 0;
    virtual void ring_bell() = 0;
    virtual OsVersion os_version() = 0;
};

// Thrown by a host from present() or wait() when the show
// cannot go on (the terminal went away, a signal asked the program to end);
// it unwinds the whole show to main, which leaves with this exit code, or
// ends by `signal` (when not 0) once the host has given the terminal back.
struct ShowStopped {
    int exit_code = 1;
    int signal = 0;
};

}  // namespace cpushow
