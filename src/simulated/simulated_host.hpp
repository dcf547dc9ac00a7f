#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "console/host.hpp"

namespace cpushow {

// A host for tests: a virtual clock that moves only when the program waits,
// straight to the end of each wait (its tick boundary or the next key),
// keys scripted at virtual times, and a record of every presented screen.
// Virtual time counts timer cycles (65536 to the tick) from the start.
class SimulatedHost final : public Host {
public:
    struct Presentation {
        TextScreen screen;
        std::int64_t cycle;  // virtual time of the presentation
    };

    // start_tick: the time of day at the start, in ticks since midnight;
    // start_offset: cycles into that tick.
    explicit SimulatedHost(std::uint32_t start_tick = 0, std::int64_t start_offset = 0);

    // A key that arrives at the given virtual time (cycles since the start).
    void type_at_cycle(std::int64_t cycle, KeyPress key);
    // A key that arrives the given number of ticks after the start.
    void type_at_tick(std::int64_t tick, KeyPress key) {
        type_at_cycle(tick * cycles_per_tick, key);
    }
    void set_os_version(OsVersion version) { os_version_ = version; }
    // With no key left to come, a wait that would end only at a key, or one
    // that starts this many ticks after the last key, throws ShowStopped
    // instead of waiting forever.
    void set_idle_limit(std::int64_t ticks) { idle_limit_ticks_ = ticks; }
    // Called at the start of every wait, before time moves on.
    std::function<void(SimulatedHost&)> on_wait;

    const std::vector<Presentation>& presentations() const { return presentations_; }
    const TextScreen* last_presented() const;
    std::int64_t now() const { return now_; }
    std::int64_t elapsed_ticks() const;  // whole tick boundaries passed since the start
    int waits() const { return static_cast<int>(reasons_.size()); }
    const std::vector<WaitFor>& wait_reasons() const { return reasons_; }
    int bells() const { return bells_; }
    std::size_t keys_left() const;

    void present(const TextScreen& screen) override;
    std::optional<KeyPress> take_key() override;
    std::uint32_t clock_ticks() override;
    void wait(WaitFor reason) override;
    void ring_bell() override { ++bells_; }
    OsVersion os_version() override { return os_version_; }

private:
    struct ScriptedKey {
        std::int64_t cycle;
        KeyPress key;
    };

    std::int64_t start_cycle_;  // time of day at the start, in cycles since midnight
    std::int64_t now_ = 0;
    std::vector<ScriptedKey> script_;  // ordered by time
    std::size_t next_key_ = 0;
    OsVersion os_version_{6, 18};
    std::int64_t idle_limit_ticks_ = 100000;
    std::int64_t last_arrival_ = 0;
    std::vector<Presentation> presentations_;
    std::vector<WaitFor> reasons_;
    int bells_ = 0;
};

}  // namespace cpushow
