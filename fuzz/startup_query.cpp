// The start-up filter takes answers out of what the terminal sends, whatever
// the bytes and however they are cut into reads.
//
// Input layout: byte 0 holds the options (bit 0: a palette question, which
// makes OSC answers expected; bit 1: a cursor position question), byte 1 the
// number n of split bytes that follow, each the length of the next chunk
// (0-63, used round after round; none or only zeros: one byte a chunk). The
// rest is the stream.
//
// Two filters read the stream: one in a single feed, one in chunks a
// microsecond apart (well inside the hold timeout). Both must hand back the
// same typed bytes and the same answers; the typed bytes are the stream's own
// bytes in order; nothing is held an hour later.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/input/startup_query.hpp"

namespace {

using cpushow::StartupQuery;
using Clock = StartupQuery::Clock;

void require(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "startup query: %s\n", what);
        std::abort();
    }
}

std::vector<std::string> questions_for(std::uint8_t options) {
    std::vector<std::string> questions{"\x1b[?u"};
    if ((options & 1) != 0) {
        questions.emplace_back("\x1b]4;1;?\x1b\\");
    }
    if ((options & 2) != 0) {
        questions.emplace_back("\x1b[6n");
    }
    return questions;
}

// Whether `part` is `whole` with some bytes left out, the rest in order.
bool is_subsequence(std::string_view part, std::string_view whole) {
    std::size_t at = 0;
    for (const char byte : whole) {
        if (at < part.size() && part[at] == byte) {
            ++at;
        }
    }
    return at == part.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t split_count = std::min<std::size_t>(data[1], size - 2);
    std::string_view splits = input.substr(2, split_count);
    const std::string_view stream = input.substr(2 + split_count);
    if (std::all_of(splits.begin(), splits.end(), [](char s) { return (s & 0x3F) == 0; })) {
        splits = {};
    }
    const Clock::time_point start{std::chrono::hours(1)};
    const Clock::time_point end = start + std::chrono::hours(1);

    StartupQuery whole(questions_for(data[0]));
    std::string whole_typed(whole.feed(stream, start));
    whole_typed += whole.expire(end);

    StartupQuery chunked(questions_for(data[0]));
    std::string chunked_typed;
    std::string_view rest = stream;
    std::size_t round = 0;
    for (std::chrono::microseconds t{0}; !rest.empty(); ++t) {
        const std::size_t length =
            splits.empty() ? 1 : static_cast<std::uint8_t>(splits[round++ % splits.size()]) & 0x3F;
        const std::string_view chunk = rest.substr(0, length);
        rest.remove_prefix(chunk.size());
        chunked_typed += chunked.feed(chunk, start + t);
        require(chunked.expire(start + t).empty(), "held bytes handed back before the timeout");
        if (const auto deadline = chunked.deadline()) {
            require(*deadline > start + t, "a deadline that has passed already");
        }
    }
    chunked_typed += chunked.expire(end);

    require(!whole.deadline() && !chunked.deadline(), "bytes still held an hour later");
    require(whole_typed == chunked_typed, "chunks gave other typed bytes than a single feed");
    require(whole.answers() == chunked.answers(), "chunks gave other answers than a single feed");
    require(whole.answered() == chunked.answered(), "chunks answered the fence differently");
    require(is_subsequence(whole_typed, stream), "typed bytes that were not sent, or out of order");
    std::size_t answered_bytes = 0;
    for (const std::string& answer : whole.answers()) {
        require(!answer.empty() && answer.size() <= StartupQuery::max_answer_bytes,
                "an answer empty or beyond its bound");
        require(answer.front() == '\x1b', "an answer that does not begin with Esc");
        answered_bytes += answer.size();
    }
    require(whole.answers().size() <= StartupQuery::max_answers, "answers beyond their bound");
    require(whole_typed.size() + answered_bytes <= stream.size(), "more bytes out than in");
    return 0;
}
