#include "terminal/input/key_parser.hpp"

#include <algorithm>
#include <array>
#include <csignal>
#include <utility>

#include "display/cp437.hpp"

namespace cpushow {

namespace {

constexpr std::uint8_t esc = 0x1B;
constexpr std::uint8_t esc_scan = 0x01;
constexpr std::int32_t max_parameter = 9'999'999;  // above every key code and code point

constexpr std::uint8_t scan_none = 0x00;
constexpr std::uint8_t scan_tab = 0x0F;
constexpr std::uint8_t scan_f1 = 0x3B;
constexpr std::uint8_t scan_home = 0x47;
constexpr std::uint8_t scan_up = 0x48;
constexpr std::uint8_t scan_page_up = 0x49;
constexpr std::uint8_t scan_left = 0x4B;
constexpr std::uint8_t scan_centre = 0x4C;
constexpr std::uint8_t scan_right = 0x4D;
constexpr std::uint8_t scan_end = 0x4F;
constexpr std::uint8_t scan_down = 0x50;
constexpr std::uint8_t scan_page_down = 0x51;
constexpr std::uint8_t scan_insert = 0x52;
constexpr std::uint8_t scan_delete = 0x53;
constexpr std::uint8_t scan_f11 = 0x85;
constexpr std::uint8_t scan_f12 = 0x86;

// The PC scan code of the key that types each ASCII byte on a US layout,
// with the control bytes as Ctrl and a letter (or the key that sends them).
constexpr std::array<std::uint8_t, 128> ascii_scan = [] {
    std::array<std::uint8_t, 128> table{};
    struct KeyRow {
        std::string_view plain;
        std::string_view shifted;
        std::uint8_t first_scan;
    };
    constexpr std::array<KeyRow, 4> rows = {{
        {"1234567890-=", "!@#$%^&*()_+", 0x02},
        {"qwertyuiop[]", "QWERTYUIOP{}", 0x10},
        {"asdfghjkl;'`", "ASDFGHJKL:\"~", 0x1E},
        {"\\zxcvbnm,./", "|ZXCVBNM<>?", 0x2B},
    }};
    for (const auto& row : rows) {
        for (std::size_t i = 0; i < row.plain.size(); ++i) {
            const auto scan = static_cast<std::uint8_t>(row.first_scan + i);
            table[static_cast<std::uint8_t>(row.plain[i])] = scan;
            table[static_cast<std::uint8_t>(row.shifted[i])] = scan;
        }
    }
    for (int code = 1; code <= 26; ++code) {  // Ctrl-A to Ctrl-Z
        table[static_cast<std::size_t>(code)] = table[static_cast<std::size_t>('a' + code - 1)];
    }
    table[0x00] = 0x03;  // Ctrl-@, on the 2 key
    table[0x08] = 0x0E;  // Backspace
    table[0x09] = scan_tab;
    table[0x0D] = 0x1C;  // Enter
    table[esc] = esc_scan;
    table[0x1C] = 0x2B;  // Ctrl-backslash
    table[0x1D] = 0x1B;  // Ctrl-]
    table[0x1E] = 0x07;  // Ctrl-^, on the 6 key
    table[0x1F] = 0x0C;  // Ctrl-_, on the minus key
    table[' '] = 0x39;
    table[0x7F] = 0x0E;  // Backspace as most terminals send it
    return table;
}();

// Alt and a key: the key's scan code, except on the digit row, which has codes of its own.
constexpr std::uint8_t alt_scan(std::uint8_t byte) {
    constexpr std::string_view digit_row = "1234567890-=";
    const auto at = digit_row.find(static_cast<char>(byte));
    if (at != std::string_view::npos) {
        return static_cast<std::uint8_t>(0x78 + at);
    }
    return byte < 0x80 ? ascii_scan[byte] : scan_none;
}

struct NamedKey {
    int name;  // a final byte, or the number before ~
    std::uint8_t scan;
};

// The keys a final byte names, shared by CSI and SS3 (ESC [ 1;5 A and ESC O A);
// a to d are rxvt's shifted (CSI) and Ctrl (SS3) cursor keys, G the Linux
// console's keypad centre.
constexpr std::array<NamedKey, 17> letter_keys = {{
    {'A', scan_up},
    {'B', scan_down},
    {'C', scan_right},
    {'D', scan_left},
    {'E', scan_centre},
    {'F', scan_end},
    {'H', scan_home},
    {'P', scan_f1},
    {'Q', scan_f1 + 1},
    {'R', scan_f1 + 2},
    {'S', scan_f1 + 3},
    {'Z', scan_tab},  // Shift-Tab
    {'G', scan_centre},
    {'a', scan_up},
    {'b', scan_down},
    {'c', scan_right},
    {'d', scan_left},
}};

// ESC [ n ~, and the keypad centre as key reports give it
constexpr std::array<NamedKey, 21> tilde_keys = {{
    {57427, scan_centre}, {1, scan_home},    {2, scan_insert},    {3, scan_delete},
    {4, scan_end},        {5, scan_page_up}, {6, scan_page_down}, {7, scan_home},
    {8, scan_end},        {11, scan_f1},     {12, scan_f1 + 1},   {13, scan_f1 + 2},
    {14, scan_f1 + 3},    {15, scan_f1 + 4}, {17, scan_f1 + 5},   {18, scan_f1 + 6},
    {19, scan_f1 + 7},    {20, scan_f1 + 8}, {21, scan_f1 + 9},   {23, scan_f11},
    {24, scan_f12},
}};

template <std::size_t size>
constexpr std::uint8_t scan_named(const std::array<NamedKey, size>& keys, int name) {
    for (const auto& key : keys) {
        if (key.name == name) {
            return key.scan;
        }
    }
    return scan_none;
}

// Bracketed paste: the terminal sends CSI 200 ~, the text, and CSI 201 ~.
constexpr int paste_start_code = 200;
constexpr std::string_view paste_end = "\x1b[201~";

constexpr bool is_parameter(std::uint8_t byte) { return byte >= 0x30 && byte <= 0x3F; }
constexpr bool is_intermediate(std::uint8_t byte) { return byte >= 0x20 && byte <= 0x2F; }
constexpr bool is_final(std::uint8_t byte) { return byte >= 0x40 && byte <= 0x7E; }
// Digits and the separators ; and :, which keys send; not a private marker.
constexpr bool is_plain_parameter(std::uint8_t byte) { return byte >= 0x30 && byte <= 0x3B; }

// The final bytes of the CSI sequences keys send: the named letters, ~ and
// rxvt's ^ and @ (the same numbers with Ctrl, and Ctrl and Shift), and u of
// key reports. Any other final byte ends a report.
constexpr bool is_key_final(std::uint8_t byte) {
    return byte == '~' || byte == '^' || byte == '@' || byte == 'u' ||
           scan_named(letter_keys, byte) != scan_none;
}

// Cursor position reports (CSI row ; column R) share their final byte with
// F3: xterm sends F3 with modifiers as CSI 1 ; 2-16 R, which stays a key;
// any other row and column is a report.
constexpr int most_modifiers = 16;
constexpr bool is_cursor_report(int row, int column) {
    return !(row == 1 && column >= 2 && column <= most_modifiers);
}

// Strings a terminal sends whole, ended by ST (Esc \) or BEL: OSC, DCS and APC.
constexpr bool is_string_introducer(std::uint8_t byte) {
    return byte == ']' || byte == 'P' || byte == '_';
}
constexpr std::uint8_t bel = 0x07;
constexpr std::uint8_t cancel = 0x18;      // CAN: ends a string, as terminals take it
constexpr std::uint8_t substitute = 0x1A;  // SUB: the same
constexpr int x10_mouse_bytes = 3;         // after CSI M: button, column and row

// Key reports: CSI key ; 1 + modifiers : event ; text u, every number decimal.
constexpr int release_event = 3;
constexpr int shift_bit = 1;
constexpr int alt_bit = 2;
constexpr int ctrl_bit = 4;

// The control byte a terminal sends for Ctrl and an ASCII key.
constexpr std::uint8_t with_ctrl(std::uint8_t key) {
    if (key >= 'a' && key <= 'z') {
        return static_cast<std::uint8_t>(key - 'a' + 1);
    }
    switch (key) {
    case ' ':
    case '@':
    case '2':
        return 0x00;
    case '[':
    case '3':
        return esc;
    case '\\':
    case '4':
        return 0x1C;
    case ']':
    case '5':
        return 0x1D;
    case '^':
    case '6':
    case '~':
        return 0x1E;
    case '_':
    case '/':
    case '7':
        return 0x1F;
    case '8':
    case '?':
        return 0x7F;
    case 0x7F:
        return 0x08;  // Ctrl-Backspace
    default:
        return key;
    }
}

// The shifted character of an unshifted ASCII key on a US layout.
constexpr std::uint8_t with_shift(std::uint8_t key) {
    constexpr std::string_view plain = "1234567890-=qwertyuiop[]asdfghjkl;'`\\zxcvbnm,./";
    constexpr std::string_view shifted = "!@#$%^&*()_+QWERTYUIOP{}ASDFGHJKL:\"~|ZXCVBNM<>?";
    const auto at = plain.find(static_cast<char>(key));
    return at == std::string_view::npos ? key : static_cast<std::uint8_t>(shifted[at]);
}

// The keyboard protocol's numbers for keys beyond Unicode.
constexpr int first_private_key = 57344;
constexpr bool is_modifier_or_lock(int key) {
    return (key >= 57358 && key <= 57360) ||  // Caps Lock, Scroll Lock, Num Lock
           (key >= 57441 && key <= 57454);    // Shift, Ctrl, Alt, Super, Hyper, Meta, AltGr
}

struct KeypadKey {
    int key;
    char typed;  // what it types, or 0 for a key that types nothing
    std::uint8_t scan;
};

// The keypad's own numbers, as the keys they stand for when reported without
// text: what Num Lock on types, or the cursor key it is with Num Lock off.
constexpr std::array<KeypadKey, 29> keypad_keys = {{
    {57399, '0', 0},         {57400, '1', 0},          {57401, '2', 0},
    {57402, '3', 0},         {57403, '4', 0},          {57404, '5', 0},
    {57405, '6', 0},         {57406, '7', 0},          {57407, '8', 0},
    {57408, '9', 0},         {57409, '.', 0},          {57410, '/', 0},
    {57411, '*', 0},         {57412, '-', 0},          {57413, '+', 0},
    {57414, '\r', 0},        {57415, '=', 0},          {57416, ',', 0},
    {57417, 0, scan_left},   {57418, 0, scan_right},   {57419, 0, scan_up},
    {57420, 0, scan_down},   {57421, 0, scan_page_up}, {57422, 0, scan_page_down},
    {57423, 0, scan_home},   {57424, 0, scan_end},     {57425, 0, scan_insert},
    {57426, 0, scan_delete}, {57427, 0, scan_centre},
}};

// The key for a character: an ASCII one as it is, another by its code page
// 437 code when it has one among 128-255, else '?'.
KeyPress character_key(char32_t point, bool utf8) {
    if (point < 0x80) {
        const auto byte = static_cast<std::uint8_t>(point);
        return {byte, ascii_scan[byte]};
    }
    const auto code = utf8 ? cp437::code_of(point) : std::nullopt;
    return {code && *code >= 0x80 ? *code : static_cast<std::uint8_t>('?'), 0};
}

// The key press a key report stands for, as the same key would have come
// without reports; empty for a key let go. Modifiers beyond Shift, Alt and
// Ctrl (Super, Caps Lock and Num Lock on) change nothing.
std::optional<KeyPress> reported_press(int key, int modifiers, int event, int text, bool utf8) {
    if (event == release_event) {
        return std::nullopt;
    }
    if (is_modifier_or_lock(key)) {
        return modifier_press;
    }
    const bool alt = (modifiers & alt_bit) != 0;
    const bool ctrl = (modifiers & ctrl_bit) != 0;
    if ((alt || ctrl) && key >= 0 && key < 0x80) {
        const std::uint8_t byte =
            ctrl ? with_ctrl(static_cast<std::uint8_t>(key)) : static_cast<std::uint8_t>(key);
        return alt ? KeyPress{0, alt_scan(byte)} : KeyPress{byte, ascii_scan[byte]};
    }
    if (alt && key >= 0x80 && key < first_private_key) {
        return KeyPress{0, 0};  // as Esc and a character beyond ASCII
    }
    if (text > 0 && !alt) {
        return character_key(static_cast<char32_t>(text), utf8);
    }
    if (key == '\t' && (modifiers & shift_bit) != 0) {
        return KeyPress{0, scan_tab};  // Shift-Tab, as CSI Z
    }
    for (const auto& keypad : keypad_keys) {
        if (keypad.key == key) {
            return keypad.typed != 0 ? character_key(static_cast<char32_t>(keypad.typed), utf8)
                                     : KeyPress{0, keypad.scan};
        }
    }
    if (key >= 0 && key < 0x80) {  // no text reported: the key as typed
        const auto byte = static_cast<std::uint8_t>(key);
        return character_key((modifiers & shift_bit) != 0 ? with_shift(byte) : byte, utf8);
    }
    if (key >= 0x80 && key < first_private_key) {
        return character_key(static_cast<char32_t>(key), utf8);
    }
    return KeyPress{0, 0};  // a key the PC has not got
}

}  // namespace

void KeyParser::set_signal_keys(SignalKeys keys) { signal_keys_ = keys; }

int KeyParser::take_signal() {
    for (const int signo : {SIGINT, SIGQUIT, SIGTSTP}) {
        if ((pending_signals_ & (1U << signo)) != 0) {
            pending_signals_ &= ~(1U << signo);
            return signo;
        }
    }
    return 0;
}

std::size_t KeyParser::feed(std::string_view bytes, Clock::time_point now) {
    completed_ = 0;
    for (char byte : bytes) {
        step(static_cast<std::uint8_t>(byte));
    }
    if (!bytes.empty()) {
        last_byte_ = now;
    }
    return completed_;
}

std::size_t KeyParser::expire(Clock::time_point now) {
    completed_ = 0;
    if (state_ == State::Ground || now - last_byte_ < escape_timeout) {
        return 0;
    }
    if (state_ == State::Paste) {
        // A paste whose end marker never came (cut off, or typed by hand)
        // ends once the input has been quiet for a while: it gave its key.
        if (now - last_byte_ >= paste_timeout) {
            state_ = State::Ground;
        }
        return 0;
    }
    switch (state_) {
    case State::Escape:
        emit({esc, esc_scan});
        break;
    case State::Csi:
    case State::Ss3:
        // Esc and one more byte was Alt and a key after all.
        if (sequence_bytes_ == 2) {
            emit({0, alt_scan(state_ == State::Csi ? '[' : 'O')});
        } else if (!unusual_) {
            emit_unknown();
        }
        break;
    case State::String:
    case State::StringEscape:
        if (string_bytes_ == 0) {
            emit({0, alt_scan(string_introducer_)});  // Alt and ], P or _
        }
        break;  // a string cut off is a report all the same
    case State::Skip:
        if (!unusual_) {
            emit_unknown();
        }
        break;
    case State::LinuxFunction:
        emit_unknown();
        break;
    case State::Utf8:
        emit(utf8_alt_ ? KeyPress{0, 0} : KeyPress{'?', 0});
        break;
    case State::MouseBytes:
    case State::Ground:
    case State::Paste:
        break;
    }
    state_ = State::Ground;
    return completed_;
}

std::optional<KeyParser::Clock::time_point> KeyParser::deadline() const {
    if (state_ == State::Ground) {
        return std::nullopt;
    }
    return last_byte_ + (state_ == State::Paste ? paste_timeout : escape_timeout);
}

std::optional<KeyPress> KeyParser::take() { return queue_.pop(); }

void KeyParser::emit(KeyPress key) {
    ++completed_;
    if (!queue_.push(key)) {
        ++dropped_;
    }
}

void KeyParser::step(std::uint8_t byte) {
    switch (state_) {
    case State::Ground:
        ground(byte);
        break;
    case State::Escape:
        escape(byte);
        break;
    case State::Csi:
    case State::Ss3:
        sequence(byte);
        break;
    case State::LinuxFunction:
        linux_function(byte);
        break;
    case State::Utf8:
        utf8(byte);
        break;
    case State::Skip:
        skip(byte);
        break;
    case State::Paste:
        paste(byte);
        break;
    case State::String:
    case State::StringEscape:
        string(byte);
        break;
    case State::MouseBytes:
        if (--mouse_bytes_left_ == 0) {
            state_ = State::Ground;
        }
        break;
    }
}

void KeyParser::string(std::uint8_t byte) {
    if (state_ == State::StringEscape) {
        state_ = State::Ground;
        if (byte != '\\') {
            step(esc);  // not ST: the string was cut off, and this Esc begins what follows
            step(byte);
        }
        return;
    }
    ++string_bytes_;
    if (byte == esc) {
        state_ = State::StringEscape;
    } else if (byte == bel || byte == cancel || byte == substitute) {
        state_ = State::Ground;
    }
}

void KeyParser::paste(std::uint8_t byte) {
    // The end marker's Esc occurs in it only at its start, so a mismatch
    // starts the match again from that Esc or from nothing.
    if (byte == static_cast<std::uint8_t>(paste_end[paste_end_matched_])) {
        if (++paste_end_matched_ == paste_end.size()) {
            state_ = State::Ground;
        }
        return;
    }
    paste_end_matched_ = byte == esc ? 1 : 0;
}

void KeyParser::ground(std::uint8_t byte) {
    if (byte == esc) {
        state_ = State::Escape;
        sequence_bytes_ = 1;
    } else if (byte < 0x80) {
        emit({byte, ascii_scan[byte]});
    } else if (!start_utf8(byte, false)) {
        emit({'?', 0});
    }
}

bool KeyParser::start_utf8(std::uint8_t lead, bool alt) {
    if (encoding_ != Encoding::Utf8) {
        return false;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        utf8_size_ = 2;
        utf8_point_ = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        utf8_size_ = 3;
        utf8_point_ = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        utf8_size_ = 4;
        utf8_point_ = lead & 0x07;
    } else {
        return false;
    }
    utf8_left_ = utf8_size_ - 1;
    utf8_alt_ = alt;
    state_ = State::Utf8;
    return true;
}

void KeyParser::escape(std::uint8_t byte) {
    if (byte == '[' || byte == 'O') {
        state_ = byte == '[' ? State::Csi : State::Ss3;
        sequence_bytes_ = 2;
        for (auto& field : parameters_) {
            field.fill(-1);
        }
        field_ = 0;
        sub_field_ = 0;
        unusual_ = false;
    } else if (is_string_introducer(byte)) {
        state_ = State::String;
        string_introducer_ = byte;
        string_bytes_ = 0;
    } else if (byte == esc) {
        emit({esc, esc_scan});  // the first Esc stood alone; the second one waits
    } else if (byte < 0x80) {
        emit({0, alt_scan(byte)});
        state_ = State::Ground;
    } else if (!start_utf8(byte, true)) {
        emit_unknown();
        state_ = State::Ground;
    }
}

void KeyParser::sequence(std::uint8_t byte) {
    if (sequence_bytes_ == 2 && state_ == State::Csi && byte == '[') {
        state_ = State::LinuxFunction;  // ESC [ [ A is F1 on the Linux console
        ++sequence_bytes_;
        return;
    }
    if (is_final(byte)) {
        if (state_ == State::Csi) {
            state_ = State::Ground;
            csi_final(byte);
        } else {
            state_ = State::Ground;
            if (unusual_) {
                emit_unknown();
            } else {
                emit({0, scan_named(letter_keys, byte)});
            }
        }
        return;
    }
    if (!is_parameter(byte) && !is_intermediate(byte)) {
        abandon();
        step(byte);
        return;
    }
    if (!is_plain_parameter(byte)) {
        // A private marker or an intermediate: a report or a mouse event, not a key.
        unusual_ = true;
    }
    if (++sequence_bytes_ > max_sequence_bytes) {
        state_ = State::Skip;  // its key, if it is one, comes with its final byte
        return;
    }
    if (byte >= '0' && byte <= '9') {
        if (field_ < parameters_.size() && sub_field_ < parameters_[field_].size()) {
            std::int32_t& value = parameters_[field_][sub_field_];
            value = std::min(std::max(value, 0) * 10 + (byte - '0'), max_parameter);
        }
    } else if (byte == ';') {
        ++field_;
        sub_field_ = 0;
    } else if (byte == ':') {
        ++sub_field_;
    }
}

void KeyParser::csi_final(std::uint8_t final) {
    if (unusual_ || !is_key_final(final)) {
        if (final == 'M' && sequence_bytes_ == 2) {
            state_ = State::MouseBytes;  // X10 mouse: three raw bytes follow
            mouse_bytes_left_ = x10_mouse_bytes;
        }
        return;  // a report
    }
    if (final == 'R' && field_ >= 1 && sub_field_ == 0 &&
        is_cursor_report(parameter(0, 0, 1), parameter(1, 0, 1))) {
        return;
    }
    if (final == 'u') {
        report_key();
    } else if (final == '~' && parameter(0, 0, 0) == paste_start_code && field_ == 0) {
        emit_unknown();  // the whole paste is one key press
        state_ = State::Paste;
        paste_end_matched_ = 0;
    } else if (parameter(1, 1, 1) != release_event) {  // a key let go gives none
        const bool numbered = final == '~' || final == '^' || final == '@';
        emit({0, numbered ? scan_named(tilde_keys, parameter(0, 0, 0))
                          : scan_named(letter_keys, final)});
    }
}

int KeyParser::parameter(std::size_t field, std::size_t sub_field, int absent) const {
    const std::int32_t value = parameters_[field][sub_field];
    return value < 0 ? absent : value;
}

void KeyParser::report_key() {
    const int modifiers = std::max(parameter(1, 0, 1) - 1, 0);
    const auto press = reported_press(parameter(0, 0, 0), modifiers, parameter(1, 1, 1),
                                      parameter(2, 0, 0), encoding_ == Encoding::Utf8);
    if (!press) {
        return;
    }
    // Reported as a key, Ctrl-C is no longer the terminal's signal: it is
    // made one here, as the terminal would have.
    const std::pair<std::uint8_t, int> signals[] = {{signal_keys_.interrupt, SIGINT},
                                                    {signal_keys_.quit, SIGQUIT},
                                                    {signal_keys_.suspend, SIGTSTP}};
    for (const auto& [code, signo] : signals) {
        if (code != 0 && !press->modifier_alone && press->code == code) {
            pending_signals_ |= 1U << signo;
            return;
        }
    }
    emit(*press);
}

void KeyParser::linux_function(std::uint8_t byte) {
    if (!is_final(byte)) {
        abandon();
        step(byte);
        return;
    }
    const bool named = byte >= 'A' && byte <= 'E';
    emit({0, named ? static_cast<std::uint8_t>(scan_f1 + byte - 'A') : scan_none});
    state_ = State::Ground;
}

void KeyParser::utf8(std::uint8_t byte) {
    if ((byte & 0xC0) != 0x80) {
        abandon();
        step(byte);
        return;
    }
    utf8_point_ = (utf8_point_ << 6) | (byte & 0x3F);
    if (--utf8_left_ > 0) {
        return;
    }
    state_ = State::Ground;
    if (utf8_alt_) {
        emit_unknown();
        return;
    }
    constexpr std::array<char32_t, 5> smallest = {0, 0, 0x80, 0x800, 0x10000};
    const bool valid = utf8_point_ >= smallest[static_cast<std::size_t>(utf8_size_)] &&
                       utf8_point_ <= 0x10FFFF && !(utf8_point_ >= 0xD800 && utf8_point_ <= 0xDFFF);
    emit(valid ? character_key(utf8_point_, true) : KeyPress{'?', 0});
}

void KeyParser::skip(std::uint8_t byte) {
    if (is_parameter(byte) || is_intermediate(byte)) {
        unusual_ = unusual_ || !is_plain_parameter(byte);
        return;
    }
    state_ = State::Ground;
    if (!is_final(byte)) {
        if (!unusual_) {
            emit_unknown();
        }
        step(byte);
    } else if (!unusual_ && is_key_final(byte)) {
        emit_unknown();
    }
}

void KeyParser::abandon() {
    if (state_ == State::Utf8) {
        emit(utf8_alt_ ? KeyPress{0, 0} : KeyPress{'?', 0});
    } else if (!unusual_ || state_ == State::LinuxFunction) {
        emit_unknown();
    }
    state_ = State::Ground;
}

}  // namespace cpushow
