#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cpushow {

// Questions put to the terminal at start, fenced by a primary device
// attributes request (DA1, CSI c), which every terminal answers, and answers
// after the questions before it. So nothing waits for an answer: the show
// goes on, the answers are picked out of the input as they come, and once
// the DA1 answer is in, every answer that will ever come has come. A terminal
// that never answers costs nothing but a filter that stays on.
//
// The answers arrive mixed with what the user types. feed() takes every byte
// read from the terminal and hands back the typed ones, in order; an answer
// is a control sequence that no key sends: CSI with a private marker `?`
// (CSI ? ... u, CSI ? ... c), an operating system command (OSC ... BEL or
// ST) where one was asked, an application program command (APC ... ST, as
// the kitty graphics protocol answers) where one was asked, a device control
// string (DCS ... ST, as a status request is answered) where one was
// asked, a cursor
// position report (CSI row ; column R) where the cursor position was asked,
// and a window report (CSI digits ; ... t) where a window question (CSI ...
// t) was asked. Bytes that might begin an answer are
// held until the sequence shows what it is; when nothing more comes within
// hold_timeout, they were typed (a lone Esc) and expire() hands them back.
class StartupQuery {
public:
    using Clock = std::chrono::steady_clock;

    // As long as the key reader waits for the rest of a key: an answer
    // whose bytes come apart is still an answer.
    static constexpr std::chrono::milliseconds hold_timeout{100};
    static constexpr std::size_t max_answer_bytes = 256;
    // Room for an answer to each question asked (the key flags, the
    // sixteen palette entries, the three colour renditions) and the fence.
    static constexpr std::size_t max_answers = 28;
    static constexpr std::string_view device_attributes_request = "\x1b[c";

    // `questions`: the requests to send, each whole, before the fence.
    explicit StartupQuery(std::vector<std::string> questions);

    // What to write to the terminal: the questions, then the DA1 request.
    std::string request() const;

    // Takes bytes read at `now`; returns those the user typed, valid until
    // the next feed() or expire(). The typed bytes go through one buffer kept
    // for the purpose, so a flood of input allocates nothing once it has grown.
    std::string_view feed(std::string_view bytes, Clock::time_point now);
    // Hands back held bytes when hold_timeout has passed since the last byte;
    // valid until the next feed() or expire().
    std::string_view expire(Clock::time_point now);
    // When expire() will hand held bytes back; empty when none are held.
    std::optional<Clock::time_point> deadline() const;
    // When the last byte came: the time held bytes handed back were typed.
    Clock::time_point last_byte() const { return last_byte_; }

    // The DA1 answer has come: no more answers will, and feed() passes
    // everything through.
    bool answered() const { return answered_; }
    // The answers so far, whole sequences in the order they came, the DA1
    // answer last. At most max_answers; later ones are dropped.
    const std::vector<std::string>& answers() const { return answers_; }

private:
    // CursorAnswer: CSI with digits, a cursor position or window report
    // where one was asked, a key otherwise. Osc and OscEscape: inside an OSC,
    // APC or DCS answer, which end alike.
    enum class State { Ground, Escape, Csi, CsiAnswer, CursorAnswer, Osc, OscEscape };

    void step(char byte, std::string& typed);
    void give_back(std::string& typed);
    void finish_answer();

    std::vector<std::string> questions_;
    bool osc_answers_ = false;     // a question is an OSC, so OSC answers are expected
    bool cursor_answers_ = false;  // the cursor position is asked, so CSI row ; column R
    bool apc_answers_ = false;     // a question is an APC, so APC answers are expected
    bool window_answers_ = false;  // a question is CSI ... t, so CSI ... t answers are expected
    bool dcs_answers_ = false;     // a question holds a DCS, so DCS answers are expected
    State state_ = State::Ground;
    bool too_long_ = false;  // the answer under way outgrew max_answer_bytes
    std::string held_;
    std::string typed_;  // what the last feed() or expire() handed back
    std::vector<std::string> answers_;
    bool answered_ = false;
    Clock::time_point last_byte_{};
};

}  // namespace cpushow
