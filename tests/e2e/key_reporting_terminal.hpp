#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cpushow::testing {

// The keyboard side of a terminal that can report every key as an escape
// code, which libvterm cannot: it reads what the program writes, answers the
// keyboard flags query (CSI ? u) and the primary device attributes request
// (CSI c), and keeps the stack of keyboard flags that the program pushes
// (CSI > flags u) and pops (CSI < n u), one stack for each screen. The keys
// it would send are the tests' to type (see the report_* helpers).
//
// Hooked to a session by PtySession::answer_output.
class KeyReportingTerminal {
public:
    enum class Answers {
        KeyFlagsAndAttributes,  // a terminal that speaks the protocol
        AttributesOnly,         // a classic terminal: it ignores the flags query
        Nothing,                // a terminal that answers nothing at all
    };

    explicit KeyReportingTerminal(Answers answers = Answers::KeyFlagsAndAttributes)
        : answers_(answers) {}

    // Takes bytes the program wrote; returns the terminal's answers to them.
    std::string answer(std::string_view output);

    // The flags in force on the screen shown: the top of its stack, else 0.
    int flags() const;
    // Entries on the main and on the alternate screen's stacks.
    std::size_t main_depth() const { return stacks_[0].size(); }
    std::size_t alternate_depth() const { return stacks_[1].size(); }
    bool on_alternate_screen() const { return alternate_; }
    // How many flags queries and pushes the program sent.
    int flags_queries() const { return flags_queries_; }
    int pushes() const { return pushes_; }
    // Pops of an empty stack, which a terminal ignores but a program that
    // keeps count must not send.
    int pops_of_nothing() const { return pops_of_nothing_; }

private:
    void sequence_done(std::string& answers);

    Answers answers_;
    bool in_escape_ = false;
    bool in_csi_ = false;
    std::string sequence_;  // parameters and intermediates of the CSI under way
    std::vector<int> stacks_[2];
    bool alternate_ = false;
    int flags_queries_ = 0;
    int pushes_ = 0;
    int pops_of_nothing_ = 0;
};

// Key reports as such a terminal sends them with the flags the program
// pushes (every key an escape code, with its event type and its text).
// `modifiers`: 1 + the sum of Shift 1, Alt 2, Ctrl 4; `event` 1 press, 2
// repeat, 3 release.
std::string key_report(int key, int modifiers = 1, int event = 1, int text = 0);

// The protocol's numbers of some keys that type nothing.
inline constexpr int left_shift_key = 57441;
inline constexpr int left_control_key = 57442;

}  // namespace cpushow::testing
