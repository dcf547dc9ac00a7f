#pragma once

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "terminal/look/console_calls.hpp"

namespace cpushow {

// A virtual console as its font calls see it: its font, Unicode map and
// colour map, the calls asked of it in order, and calls made to fail.
struct FakeConsoleState {
    console_font::Shape shape{};
    std::vector<std::uint8_t> rows;
    std::vector<console_font::UnicodePair> pairs;
    console_colours::ColourMap colours{};
    std::vector<std::string> calls;
    std::map<std::string, int> failing;  // a call's name: the errno it fails with, once
    bool hung_up = false;                // every call fails with EIO until reopened
    bool reopens = true;
    std::string written;  // what was written to the console opened again
    int report_fd = -1;   // where each call's name is written, a line each (for a child process)

    // A 512-glyph console-setup font of 8x16 with a map of its own, and the
    // kernel's colours: what a Debian console has after boot.
    static FakeConsoleState with_a_users_font() {
        FakeConsoleState console;
        console.shape = {8, 16, 512};
        console.rows.resize(512 * console_font::row_pitch);
        for (std::size_t i = 0; i < console.rows.size(); ++i) {
            console.rows[i] = static_cast<std::uint8_t>(i * 7 + 3);
        }
        for (std::uint16_t glyph = 0; glyph < 300; ++glyph) {
            console.pairs.push_back({static_cast<std::uint16_t>(0x400 + glyph), glyph});
        }
        for (std::size_t i = 0; i < console.colours.size(); ++i) {
            console.colours[i] = static_cast<std::uint8_t>(i * 5);
        }
        return console;
    }
};

class FakeConsole final : public ConsoleCalls {
public:
    explicit FakeConsole(FakeConsoleState& state) : state_(state) {}

    int read_font(console_font::Shape& shape, std::span<std::uint8_t> rows) noexcept override {
        if (const int error = call("read_font"); error != 0) {
            return error;
        }
        if (rows.size() < state_.rows.size()) {
            return ENOSPC;
        }
        std::copy(state_.rows.begin(), state_.rows.end(), rows.begin());
        shape = state_.shape;
        return 0;
    }
    int load_font(const console_font::Shape& shape,
                  std::span<const std::uint8_t> rows) noexcept override {
        if (const int error = call("load_font"); error != 0) {
            return error;
        }
        state_.shape = shape;
        state_.rows.assign(
            rows.begin(),
            rows.begin() + static_cast<std::ptrdiff_t>(shape.glyphs * console_font::row_pitch));
        return 0;
    }
    int read_unicode_map(std::span<console_font::UnicodePair> room,
                         std::size_t& count) noexcept override {
        if (const int error = call("read_unicode_map"); error != 0) {
            return error;
        }
        count = state_.pairs.size();
        if (room.size() < count) {
            return ENOMEM;
        }
        std::copy(state_.pairs.begin(), state_.pairs.end(), room.begin());
        return 0;
    }
    int load_unicode_map(std::span<const console_font::UnicodePair> pairs) noexcept override {
        if (const int error = call("load_unicode_map"); error != 0) {
            return error;
        }
        state_.pairs.assign(pairs.begin(), pairs.end());
        return 0;
    }
    int read_colour_map(console_colours::ColourMap& map) noexcept override {
        if (const int error = call("read_colour_map"); error != 0) {
            return error;
        }
        map = state_.colours;
        return 0;
    }
    bool reopen() noexcept override {
        static_cast<void>(call("reopen"));
        if (state_.reopens) {
            state_.hung_up = false;
        }
        return state_.reopens;
    }
    int write_reopened(std::string_view bytes) noexcept override {
        if (const int error = call("write_reopened"); error != 0) {
            return error;
        }
        state_.written.append(bytes);
        return 0;
    }

private:
    // Records the call: 0, or the errno it fails with.
    int call(const char* name) noexcept {
        state_.calls.emplace_back(name);
        if (state_.report_fd >= 0) {
            [[maybe_unused]] const ssize_t written =
                ::write(state_.report_fd, name, std::strlen(name));
            [[maybe_unused]] const ssize_t end = ::write(state_.report_fd, "\n", 1);
        }
        if (state_.hung_up && std::string_view(name) != "reopen" &&
            std::string_view(name) != "write_reopened") {
            return EIO;
        }
        const auto failing = state_.failing.find(name);
        if (failing == state_.failing.end()) {
            return 0;
        }
        const int error = failing->second;
        state_.failing.erase(failing);
        return error;
    }

    FakeConsoleState& state_;
};

}  // namespace cpushow
