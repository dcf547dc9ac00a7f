#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

#include "console/bounded_queue.hpp"
#include "console/host.hpp"

namespace cpushow {

// Turns the bytes a terminal sends into key presses as the PC's keyboard
// buffer holds them. A pure state machine: bytes go in (split anywhere),
// keys come out, and time only moves through expire().
//
// - A printable or control byte is one key: code the byte, scan the PC scan
//   code of the key on a US layout (0 where there is none).
// - A UTF-8 character is one key: code its code page 437 code when it has one
//   among 128-255, else '?'. Malformed UTF-8 gives '?' once for the bytes
//   read so far. In single-byte mode every byte from 128 up is a '?' key.
// - An escape sequence is one key. Cursor and function keys give code 0 and
//   the PC scan code: Up 48h, Down 50h, Left 4Bh, Right 4Dh, Home 47h, End
//   4Fh, PgUp 49h, PgDn 51h, Ins 52h, Del 53h, the keypad centre 4Ch, F1-F10
//   3Bh-44h, F11 85h, F12 86h, Shift-Tab 0Fh. Modifiers (ESC [1;5A) are read
//   and ignored: the unmodified key's code is given. Any other key sequence
//   (SS3, or CSI with a final byte keys send) is code 0, scan 0.
// - A terminal's report is no key and gives nothing: a CSI sequence with a
//   private marker (< = > ?) or an intermediate byte (DA1, DA2, SGR mouse,
//   keyboard flags, mode reports), a CSI sequence whose final byte no key
//   sends (focus CSI I and CSI O, window and status reports), a cursor
//   position report CSI row ; column R, an X10 mouse report (CSI M and its
//   three bytes), and an OSC, DCS or APC string up to its ST or BEL. CSI 1 ;
//   2-16 R stays a key: it is how xterm sends F3 with modifiers, and the
//   only cursor position reports asked for are read before any key is.
// - Esc and a character (Alt) is code 0 and the PC's Alt code of that key:
//   its scan code, and 78h-83h for the digit row.
// - A key report (CSI key ; 1 + modifiers : event ; text u, from a terminal
//   asked to report every key) gives the key the same key gives as bytes:
//   its text, else its control byte or Alt code, else the key's own code;
//   Shift-Tab is code 0, scan 0Fh, and the keypad's numbers are the keys
//   they stand for. A modifier or lock key alone gives modifier_press.
//   Repeats count as presses; releases give nothing, also for cursor and
//   function keys (CSI 1;1:3A).
// - A bracketed paste (CSI 200 ~, the text, CSI 201 ~) is one key press,
//   code 0 and scan 0, given at its start; the text is dropped up to the end
//   marker, however long it is, or until paste_timeout passes without a byte.
// - A lone Esc, a sequence or a character cut off waits for the rest of it:
//   over a slow link the bytes of one key come apart. expire() completes it
//   once escape_timeout has passed since its last byte, Esc as code 27,
//   scan 1. A report cut off gives nothing; Esc and ] P or _ with nothing
//   after it is the Alt key.
//
// Memory stays bounded whatever arrives: a sequence longer than
// max_sequence_bytes is skipped to its end (one key, unless it is a report),
// a string is not kept (it ends at its terminator, or when the input is
// quiet for escape_timeout), and keys
// beyond queue_capacity are dropped but counted. There are never more keys
// than bytes.
class KeyParser {
public:
    using Clock = std::chrono::steady_clock;

    // As long as common terminal programs wait for the rest of a key.
    static constexpr std::chrono::milliseconds escape_timeout{100};
    static constexpr std::chrono::milliseconds paste_timeout{500};
    static constexpr std::size_t max_sequence_bytes = 32;
    static constexpr std::size_t queue_capacity = 64;

    enum class Encoding { Utf8, SingleByte };

    explicit KeyParser(Encoding encoding = Encoding::Utf8) : encoding_(encoding) {}

    // Reads bytes that arrived at `now`. Returns the keys they completed,
    // dropped ones included.
    std::size_t feed(std::string_view bytes, Clock::time_point now);
    // Completes the key left waiting when escape_timeout has passed since its
    // last byte, or ends a paste after paste_timeout. Returns the keys
    // completed, 0 or 1.
    std::size_t expire(Clock::time_point now);
    // When expire() will complete the waiting key or end a quiet paste;
    // empty when neither waits.
    std::optional<Clock::time_point> deadline() const;

    // The control codes of the keys that signal (the terminal's INTR, QUIT
    // and SUSP characters; 0 for none). Only a key report can carry them:
    // sent as bytes, the terminal has made them signals already.
    struct SignalKeys {
        std::uint8_t interrupt = 0;
        std::uint8_t quit = 0;
        std::uint8_t suspend = 0;
    };
    void set_signal_keys(SignalKeys keys);
    // A signal a reported key stands for (SIGINT, SIGQUIT, SIGTSTP), each
    // once, in that order; 0 when there is none.
    int take_signal();

    // A key is still being read: a lone Esc, a sequence or a character cut
    // off, which expire() or more bytes will complete.
    bool key_under_way() const { return state_ != State::Ground && state_ != State::Paste; }
    // Inside a bracketed paste, whose end marker has not come yet.
    bool in_paste() const { return state_ == State::Paste; }

    std::optional<KeyPress> take();
    std::size_t queued() const { return queue_.size(); }
    // Keys completed while the queue was full: lost, though each was a key press.
    std::uint64_t dropped() const { return dropped_; }

private:
    enum class State {
        Ground,
        Escape,
        Csi,
        Ss3,
        LinuxFunction,
        Utf8,
        Skip,
        Paste,
        String,        // OSC, DCS or APC, up to ST or BEL
        StringEscape,  // an Esc inside a string: ST if a backslash follows
        MouseBytes,    // the three bytes of an X10 mouse report
    };

    void step(std::uint8_t byte);
    void ground(std::uint8_t byte);
    void escape(std::uint8_t byte);
    void sequence(std::uint8_t byte);
    void linux_function(std::uint8_t byte);
    void utf8(std::uint8_t byte);
    void skip(std::uint8_t byte);
    void paste(std::uint8_t byte);
    void string(std::uint8_t byte);
    // Gives the key of a CSI sequence ending in `final`, or nothing for a report.
    void csi_final(std::uint8_t final);
    bool start_utf8(std::uint8_t lead, bool alt);
    // Ends the sequence under way with the key for what was read of it.
    void abandon();
    int parameter(std::size_t field, std::size_t sub_field, int absent) const;
    void report_key();
    void emit(KeyPress key);
    void emit_unknown() { emit({0, 0}); }

    Encoding encoding_;
    State state_ = State::Ground;
    std::size_t sequence_bytes_ = 0;  // bytes of the sequence under way, Esc included
    // Of a CSI or SS3 sequence: the first fields (;) and of each the first
    // sub-fields (:), -1 where absent.
    std::array<std::array<std::int32_t, 3>, 3> parameters_{};
    std::size_t field_ = 0;
    std::size_t sub_field_ = 0;
    bool unusual_ = false;  // a private marker or intermediate byte was seen: a report
    std::uint8_t string_introducer_ = 0;  // ] P or _
    std::size_t string_bytes_ = 0;        // bytes of the string after its introducer
    int mouse_bytes_left_ = 0;
    char32_t utf8_point_ = 0;
    int utf8_left_ = 0;
    int utf8_size_ = 0;
    bool utf8_alt_ = false;              // the character came after an Esc
    std::size_t paste_end_matched_ = 0;  // bytes of the paste's end marker seen so far
    Clock::time_point last_byte_{};

    BoundedQueue<KeyPress, queue_capacity> queue_;
    std::uint64_t dropped_ = 0;
    std::size_t completed_ = 0;  // keys completed by the current call
    SignalKeys signal_keys_{};
    unsigned pending_signals_ = 0;  // 1 << signo for each signal key reported
};

}  // namespace cpushow
