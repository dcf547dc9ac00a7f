/*
 * Plays a host on virtual time: wait moves the clock, and the other calls read it or record
 * against it. Scripted keys stay sorted by arrival, and an index splits those already taken from
 * those still to come. A wait jumps straight to its tick boundary or the next key, whichever it
 * asks for and comes first.
 */
#include "simulated/simulated_host.hpp"

#include <algorithm>

namespace cpushow {

// The start tick wraps at the day's end and the offset is held inside one tick, so the start is a
// valid time of day.
SimulatedHost::SimulatedHost(std::uint32_t start_tick, std::int64_t start_offset)
    : start_cycle_(std::int64_t{start_tick % ticks_per_day} * cycles_per_tick +
                   std::clamp<std::int64_t>(start_offset, 0, cycles_per_tick - 1)) {}

// The search starts at the first key not yet taken, so taken ones keep their places. A key with
// the same cycle as another goes after it, which keeps typing order.
void SimulatedHost::type_at_cycle(std::int64_t cycle, KeyPress key) {
    const auto later = std::upper_bound(
        script_.begin() + static_cast<std::ptrdiff_t>(next_key_), script_.end(), cycle,
        [](std::int64_t at, const ScriptedKey& scripted) { return at < scripted.cycle; });
    script_.insert(later, ScriptedKey{cycle, key});
    last_arrival_ = std::max(last_arrival_, cycle);
}

const TextScreen* SimulatedHost::last_presented() const {
    return presentations_.empty() ? nullptr : &presentations_.back().screen;
}

// Counts boundaries crossed, not full ticks waited: starting at offset 65535, a single cycle
// already gives 1.
std::int64_t SimulatedHost::elapsed_ticks() const {
    return (start_cycle_ + now_) / cycles_per_tick - start_cycle_ / cycles_per_tick;
}

std::size_t SimulatedHost::keys_left() const { return script_.size() - next_key_; }

void SimulatedHost::present(const TextScreen& screen) { presentations_.push_back({screen, now_}); }

std::optional<KeyPress> SimulatedHost::take_key() {
    if (next_key_ == script_.size() || script_[next_key_].cycle > now_) {
        return std::nullopt;
    }
    return script_[next_key_++].key;
}

std::uint32_t SimulatedHost::clock_ticks() {
    return static_cast<std::uint32_t>(((start_cycle_ + now_) / cycles_per_tick) % ticks_per_day);
}

void SimulatedHost::wait(WaitFor reason) {
    reasons_.push_back(reason);
    if (on_wait) {
        on_wait(*this);
    }
    // Checked after the hook, so a key it types for the current time ends a key wait at once,
    // without moving the clock.
    const bool key_waiting = next_key_ < script_.size() && script_[next_key_].cycle <= now_;
    if (reason.key() && key_waiting) {
        return;
    }
    std::optional<std::int64_t> until;
    if (reason.ticks()) {
        const std::int64_t boundaries = std::max<std::int64_t>(*reason.ticks(), 1);
        const std::int64_t absolute = start_cycle_ + now_;
        // From cycle 70000 with a start of 0, a wait of 2 ticks ends at (1 + 2) * 65536 = 196608.
        // A count below 1 is taken as 1.
        until = (absolute / cycles_per_tick + boundaries) * cycles_per_tick - start_cycle_;
    }
    // Keys already due are passed over, since jumping to one would not move time forward.
    const auto next_arrival =
        std::find_if(script_.begin() + static_cast<std::ptrdiff_t>(next_key_), script_.end(),
                     [this](const ScriptedKey& scripted) { return scripted.cycle > now_; });
    const bool key_to_come = next_arrival != script_.end();
    if (reason.key() && key_to_come && (!until || next_arrival->cycle < *until)) {
        until = next_arrival->cycle;
    }
    if (!until || (!key_to_come && now_ - last_arrival_ > idle_limit_ticks_ * cycles_per_tick)) {
        throw ShowStopped{124};  // nothing will ever end this wait
    }
    now_ = *until;
}

}  // namespace cpushow
