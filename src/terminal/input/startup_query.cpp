/*
 * Splits one stream of terminal input into the user's typing and the terminal's replies, one byte
 * at a time. feed() runs each byte through step(), which either passes it on as typed or collects
 * it in held_ while state_ tracks what the sequence may still become. A held sequence leaves by
 * finish_answer(), which ends it as a reply, or by give_back(), which returns it as typing; both
 * clear held_ and go back to Ground. The caller writes request() first, then uses deadline() to
 * know when to call expire().
 */
#include "terminal/input/startup_query.hpp"

#include <algorithm>
#include <utility>

namespace cpushow {

namespace {

constexpr char esc = '\x1b';
constexpr char bel = '\a';

// Parameters (0x30 to 0x3F) and intermediates (0x20 to 0x2F) share one test, as their order is not
// checked.
constexpr bool is_parameter_or_intermediate(unsigned char byte) {
    return byte >= 0x20 && byte <= 0x3F;
}
constexpr bool is_final(unsigned char byte) { return byte >= 0x40 && byte <= 0x7E; }

}  // namespace

// The flags read questions_, not the parameter, which has been moved from; this needs questions_
// declared before them.
StartupQuery::StartupQuery(std::vector<std::string> questions)
    : questions_(std::move(questions)),
      osc_answers_(std::any_of(questions_.begin(), questions_.end(),
                               [](const std::string& q) { return q.starts_with("\x1b]"); })),
      cursor_answers_(
          std::any_of(questions_.begin(), questions_.end(),
                      [](const std::string& q) { return q.find("\x1b[6n") != std::string::npos; })),
      apc_answers_(std::any_of(questions_.begin(), questions_.end(),
                               [](const std::string& q) { return q.starts_with("\x1b_"); })),
      window_answers_(std::any_of(
          questions_.begin(), questions_.end(),
          [](const std::string& q) { return q.starts_with("\x1b[") && q.ends_with('t'); })),
      dcs_answers_(std::any_of(questions_.begin(), questions_.end(), [](const std::string& q) {
          return q.find("\x1bP") != std::string::npos;
      })) {}

std::string StartupQuery::request() const {
    std::string bytes;
    for (const std::string& question : questions_) {
        bytes += question;
    }
    bytes += device_attributes_request;
    return bytes;
}

std::string_view StartupQuery::feed(std::string_view bytes, Clock::time_point now) {
    if (answered_ && held_.empty()) {
        // This view is the caller's own buffer, not typed_.
        return bytes;
    }
    typed_.clear();
    for (const char byte : bytes) {
        step(byte, typed_);
    }
    // An empty read must not put off the deadline of held bytes.
    if (!bytes.empty()) {
        last_byte_ = now;
    }
    return typed_;
}

std::string_view StartupQuery::expire(Clock::time_point now) {
    typed_.clear();
    if (!held_.empty() && now - last_byte_ >= hold_timeout) {
        give_back(typed_);
    }
    return typed_;
}

std::optional<StartupQuery::Clock::time_point> StartupQuery::deadline() const {
    if (held_.empty()) {
        return std::nullopt;
    }
    return last_byte_ + hold_timeout;
}

void StartupQuery::give_back(std::string& typed) {
    typed += held_;
    held_.clear();
    state_ = State::Ground;
    too_long_ = false;
}

void StartupQuery::finish_answer() {
    if (!too_long_ && answers_.size() < max_answers) {
        answers_.push_back(held_);
    }
    // Terminals answer in order, so the fence's answer comes last.
    if (!too_long_ && held_.size() > 2 && held_[2] == '?' && held_.back() == 'c') {
        // ESC [ ? 6 2 ; 4 c has ? at index 2 and ends in c; this is noted even when answers_ is
        // full.
        answered_ = true;
    }
    held_.clear();
    state_ = State::Ground;
    too_long_ = false;
}

void StartupQuery::step(char byte, std::string& typed) {
    const auto code = static_cast<unsigned char>(byte);
    auto hold = [&] {
        if (held_.size() < max_answer_bytes) {
            held_ += byte;
        } else {
            // The state goes on advancing, so the end of a 300-byte reply is still found though
            // only 256 bytes were kept.
            too_long_ = true;  // no key sends it: dropped whole, not typed
        }
    };
    // Not an answer after all: what was held was typed, and this byte starts afresh.
    auto not_an_answer = [&] {
        // Giving back first keeps the typed order and resets to Ground, which never calls this
        // again, so the recursion is one level deep. After Esc Esc, the first is typed and the
        // second held.
        give_back(typed);
        step(byte, typed);
    };
    switch (state_) {
    case State::Ground:
        // Covers bytes that follow the DA1 answer within the same feed().
        if (byte == esc && !answered_) {
            held_ = byte;
            state_ = State::Escape;
        } else {
            typed += byte;
        }
        return;
    case State::Escape:
        if (byte == '[') {
            hold();
            state_ = State::Csi;
        } else if ((byte == ']' && osc_answers_) || (byte == '_' && apc_answers_) ||
                   (byte == 'P' && dcs_answers_)) {
            hold();
            state_ = State::Osc;
        } else {
            not_an_answer();
        }
        return;
    case State::Csi:
        if (byte == '?') {
            hold();
            state_ = State::CsiAnswer;
        } else if ((cursor_answers_ || window_answers_) && byte >= '0' && byte <= '9') {
            hold();
            state_ = State::CursorAnswer;
        } else {
            // An arrow key, ESC [ A, ends here: ESC [ is given back, then A is typed.
            not_an_answer();
        }
        return;
    case State::CsiAnswer:
        if (is_parameter_or_intermediate(code)) {
            hold();
        } else if (is_final(code)) {
            hold();
            finish_answer();
        } else {
            not_an_answer();
        }
        return;
    case State::CursorAnswer:
        // Any other final (CSI 6 ~, CSI 97 ; 5 u) ends a key, which was typed.
        if ((byte >= '0' && byte <= '9') || byte == ';') {
            hold();
        } else if ((byte == 'R' && cursor_answers_) || (byte == 't' && window_answers_)) {
            hold();
            finish_answer();
        } else {
            not_an_answer();
        }
        return;
    case State::Osc:
        // Held before the test, so the stored answer includes its terminator.
        hold();
        if (byte == bel) {
            finish_answer();
        } else if (byte == esc) {
            state_ = State::OscEscape;
        }
        return;
    case State::OscEscape:
        hold();
        if (byte == '\\') {
            finish_answer();
        } else {
            state_ = State::Osc;
        }
        return;
    }
}

}  // namespace cpushow
