/*
 * Plays the terminal's side of the keyboard protocol for tests. A small state machine picks CSI
 * sequences out of the program's output and hands each finished one to a dispatcher, which updates
 * the flag stacks and counters and appends replies. The parse state lives in the object, so a
 * sequence may be split across calls. A separate helper builds the key reports that tests type.
 */
#include "e2e/key_reporting_terminal.hpp"

#include <cstdlib>

namespace cpushow::testing {

namespace {

constexpr char esc = '\x1b';
constexpr std::string_view attributes_answer = "\x1b[?62;22c";  // a VT220 with colour

// The number after a one-character marker, or `absent` when there is none.
int number_after_marker(const std::string& sequence, int absent) {
    if (sequence.size() < 2 || sequence[1] < '0' || sequence[1] > '9') {
        return absent;
    }
    // atoi stops at the first non-digit: ">27u" gives 27, while "<u" has no digit and gives
    // `absent`.
    return std::atoi(sequence.c_str() + 1);
}

}  // namespace

std::string KeyReportingTerminal::answer(std::string_view output) {
    std::string answers;
    for (const char byte : output) {
        if (in_csi_) {
            if (byte >= 0x40 && byte <= 0x7E) {
                sequence_ += byte;
                in_csi_ = false;
                sequence_done(answers);
            } else if (byte >= 0x20 && byte <= 0x3F) {
                sequence_ += byte;
            } else {
                in_csi_ = false;  // cut off by a control byte
            }
        } else if (in_escape_) {
            // One byte decides: '[' opens a CSI sequence, and another byte ends the escape
            // unrecorded.
            in_escape_ = false;
            in_csi_ = byte == '[';
            sequence_.clear();
        } else if (byte == esc) {
            in_escape_ = true;
        }
    }
    return answers;
}

void KeyReportingTerminal::sequence_done(std::string& answers) {
    // The final byte is already in sequence_, so front() and back() are valid here.
    std::vector<int>& stack = stacks_[alternate_ ? 1 : 0];
    if (sequence_ == "?1049h" || sequence_ == "?1049l") {
        alternate_ = sequence_.back() == 'h';
    } else if (sequence_ == "c" || sequence_ == "0c") {
        if (answers_ != Answers::Nothing) {
            answers += attributes_answer;
        }
    } else if (sequence_.back() != 'u') {
        return;  // not the keyboard's
    } else if (sequence_ == "?u") {
        ++flags_queries_;
        if (answers_ == Answers::KeyFlagsAndAttributes) {
            answers += "\x1b[?" + std::to_string(flags()) + "u";
        }
    } else if (sequence_.front() == '>') {
        // Counted before the mode is checked, so tests can see a push sent to a terminal that
        // ignores it.
        ++pushes_;
        if (answers_ == Answers::KeyFlagsAndAttributes) {  // else ignored
            stack.push_back(number_after_marker(sequence_, 0));
        }
    } else if (answers_ != Answers::KeyFlagsAndAttributes) {
        return;  // the protocol is not spoken: ignored
    } else if (sequence_.front() == '<') {
        // A pop without a number takes one entry. "<3u" on a stack of one removes it and counts
        // two pops of nothing.
        for (int n = number_after_marker(sequence_, 1); n > 0; --n) {
            if (stack.empty()) {
                ++pops_of_nothing_;
            } else {
                stack.pop_back();
            }
        }
    } else if (sequence_.front() == '=' && !stack.empty()) {
        stack.back() = number_after_marker(sequence_, 0);
    }
}

int KeyReportingTerminal::flags() const {
    const std::vector<int>& stack = stacks_[alternate_ ? 1 : 0];
    return stack.empty() ? 0 : stack.back();
}

std::string key_report(int key, int modifiers, int event, int text) {
    std::string report = "\x1b[" + std::to_string(key);
    // Defaults are left out, but the modifiers are written whenever a later field needs its place:
    // key 107 alone gives "107u", and with modifiers 2 and text 75 "107;2;75u". A repeat of key 99
    // with modifiers 5 gives "99;5:2u".
    if (modifiers != 1 || event != 1 || text != 0) {
        report += ";" + std::to_string(modifiers);
        if (event != 1) {
            report += ":" + std::to_string(event);
        }
    }
    if (text != 0) {
        report += ";" + std::to_string(text);
    }
    return report + "u";
}

}  // namespace cpushow::testing
