#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "console/host.hpp"

namespace cpushow::bench {

// What the terminal floor plays: the show's bytes and its waits, in order.
// Each step is a kind letter and what it needs: 'w', a size and that many
// bytes to write; 'k', a wait for a key alone; 't' and 'b', a tick count
// for a wait until that tick boundary, 'b' with a key to end it sooner.
struct FloorStep {
    enum class Kind { Write, Wait };
    Kind kind = Kind::Write;
    std::string_view bytes;
    WaitFor reason = WaitFor::key_press();
};

// The key the benchmark presses at each prompt.
inline constexpr char floor_key = ' ';

inline void add_write_step(std::string& script, std::string_view bytes) {
    const std::uint64_t size = bytes.size();
    script += 'w';
    script.append(reinterpret_cast<const char*>(&size), sizeof size);
    script += bytes;
}

inline void add_wait_step(std::string& script, WaitFor reason) {
    if (!reason.ticks()) {
        script += 'k';
        return;
    }
    const std::int64_t ticks = *reason.ticks();
    script += reason.key() ? 'b' : 't';
    script.append(reinterpret_cast<const char*>(&ticks), sizeof ticks);
}

// Takes the first step off `script`; false at its end or at a step that is
// cut short or unknown (and then `script` is left where that step begins).
inline bool next_floor_step(std::string_view& script, FloorStep& step) {
    if (script.empty()) {
        return false;
    }
    const char kind = script.front();
    std::string_view rest = script.substr(1);
    if (kind == 'k') {
        step = {FloorStep::Kind::Wait, {}, WaitFor::key_press()};
        script = rest;
        return true;
    }
    std::uint64_t number = 0;
    if (rest.size() < sizeof number) {
        return false;
    }
    std::memcpy(&number, rest.data(), sizeof number);
    rest.remove_prefix(sizeof number);
    const auto ticks = static_cast<std::int64_t>(number);
    switch (kind) {
    case 'w':
        if (rest.size() < number) {
            return false;
        }
        step = {FloorStep::Kind::Write, rest.substr(0, number), WaitFor::key_press()};
        rest.remove_prefix(number);
        break;
    case 't':
        step = {FloorStep::Kind::Wait, {}, WaitFor::tick_boundary(ticks)};
        break;
    case 'b':
        step = {FloorStep::Kind::Wait, {}, WaitFor::tick_boundary_or_key(ticks)};
        break;
    default:
        return false;
    }
    script = rest;
    return true;
}

}  // namespace cpushow::bench
