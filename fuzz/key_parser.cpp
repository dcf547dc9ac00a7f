// Any byte stream, fed to the key parser at once and in chunks that the input
// chooses, gives the same keys; never more keys than bytes.
//
// Input layout: byte 0 holds the options (bit 0: single-byte encoding), byte 1
// the number n of split bytes that follow; each split byte is the length of the
// next chunk (0-63, 0 an empty feed), used round after round. No split bytes,
// or only zeros, means one byte a chunk. The rest is the stream.
//
// Three parsers read the stream: one in a single feed; one in chunks, taking
// the keys only at the end as the first does, which must match it exactly
// (keys, drops and counts); one in chunks taking the keys after each chunk,
// which must give the same keys without the queue's limit. Time is synthetic:
// the chunks arrive a microsecond apart, well inside the Esc timeout, and the
// end calls expire() an hour later for all three.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#include "terminal/input/key_parser.hpp"

namespace {

using cpushow::KeyParser;
using cpushow::KeyPress;
using Clock = KeyParser::Clock;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "key parser: %s\n", what);
    std::abort();
}

void require(bool holds, const char* what) {
    if (!holds) {
        fail(what);
    }
}

std::vector<KeyPress> take_all(KeyParser& parser) {
    std::vector<KeyPress> keys;
    while (const std::optional<KeyPress> key = parser.take()) {
        keys.push_back(*key);
    }
    require(parser.queued() == 0, "keys left queued after taking them all");
    return keys;
}

class Chunks {
public:
    Chunks(std::string_view splits, std::string_view stream) : splits_(splits), rest_(stream) {
        // Only empty feeds would never get through the stream.
        const auto empty = [](char split) { return length_of(split) == 0; };
        if (std::all_of(splits_.begin(), splits_.end(), empty)) {
            splits_ = {};
        }
    }

    bool done() const { return rest_.empty(); }

    std::string_view next() {
        std::size_t length = 1;
        if (!splits_.empty()) {
            length = length_of(splits_[at_ % splits_.size()]);
            ++at_;
        }
        const std::string_view chunk = rest_.substr(0, length);
        rest_.remove_prefix(chunk.size());
        return chunk;
    }

private:
    static std::size_t length_of(char split) { return static_cast<std::uint8_t>(split) & 0x3F; }

    std::string_view splits_;
    std::string_view rest_;
    std::size_t at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto encoding =
        (data[0] & 1) != 0 ? KeyParser::Encoding::SingleByte : KeyParser::Encoding::Utf8;
    const std::size_t split_count = std::min<std::size_t>(data[1], size - 2);
    const std::string_view splits = input.substr(2, split_count);
    const std::string_view stream = input.substr(2 + split_count);

    const Clock::time_point start{std::chrono::hours(1)};
    const Clock::time_point end = start + std::chrono::hours(1);

    KeyParser whole(encoding);
    std::size_t whole_count = whole.feed(stream, start);
    whole_count += whole.expire(end);

    KeyParser held(encoding);     // chunks, keys taken at the end
    KeyParser drained(encoding);  // chunks, keys taken after each chunk
    std::size_t held_count = 0;
    std::size_t drained_count = 0;
    std::size_t fed = 0;
    std::vector<KeyPress> drained_keys;
    Chunks chunks(splits, stream);
    for (std::chrono::microseconds t{0}; !chunks.done(); ++t) {
        const std::string_view chunk = chunks.next();
        const Clock::time_point now = start + t;
        const std::size_t held_keys = held.feed(chunk, now);
        const std::size_t drained_now = drained.feed(chunk, now);
        require(held_keys == drained_now, "the same bytes completed different numbers of keys");
        held_count += held_keys;
        fed += chunk.size();
        require(held_count <= fed, "more keys than the bytes fed so far");
        drained_count += drained_now;
        // Before the timeout nothing waiting may be completed.
        require(held.expire(now) == 0, "expire completed a key before the timeout");
        require(drained.expire(now) == 0, "expire completed a key before the timeout");
        require(held.deadline().has_value() == drained.deadline().has_value(),
                "the parsers disagree on whether a key waits");
        if (held.deadline()) {
            require(*held.deadline() > now, "a waiting key's deadline has passed already");
        }
        const auto taken = take_all(drained);
        drained_keys.insert(drained_keys.end(), taken.begin(), taken.end());
    }
    require(whole.deadline().has_value() == false, "a key still waits an hour later");
    held_count += held.expire(end);
    drained_count += drained.expire(end);
    require(!held.deadline() && !drained.deadline(), "a key still waits an hour later");
    {
        const auto taken = take_all(drained);
        drained_keys.insert(drained_keys.end(), taken.begin(), taken.end());
    }

    require(whole_count <= stream.size(), "more keys than bytes");
    require(held_count == whole_count, "chunks completed a different number of keys");
    require(drained_count == whole_count, "chunks completed a different number of keys");
    require(whole.dropped() == held.dropped(), "chunks dropped a different number of keys");
    require(whole.queued() <= KeyParser::queue_capacity, "queue beyond its capacity");
    require(whole.queued() + whole.dropped() == whole_count, "a completed key went missing");

    const auto whole_keys = take_all(whole);
    const auto held_keys = take_all(held);
    require(whole_keys == held_keys, "chunks gave other keys than a single feed");
    require(drained_keys.size() + drained.dropped() == whole_count,
            "a completed key went missing from the drained parser");
    if (drained.dropped() == 0) {
        require(drained_keys.size() >= whole_keys.size() &&
                    std::equal(whole_keys.begin(), whole_keys.end(), drained_keys.begin()),
                "keys taken as they come differ from the keys taken at the end");
    }

    // An hour after the last byte the parser is back at rest: the next byte is a key.
    require(whole.feed("x", end) == 1, "a plain byte after the end is not one key");
    const auto after = whole.take();
    require(after && after->code == 'x', "a plain byte after the end is not its key");
    return 0;
}
