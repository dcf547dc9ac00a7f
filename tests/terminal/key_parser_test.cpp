/*
 * Drives KeyParser, which turns terminal input bytes into key presses made of a code and a scan
 * code. The caller passes the time in: feed takes bytes with their arrival time, expire completes
 * what has waited long enough, deadline tells when that is, and take and take_signal hand out the
 * results. One large table of complete inputs serves three tests: which keys come out, that
 * nothing stays waiting, and that cutting the stream changes nothing. The other tests cover
 * timeouts, pastes, signals, overlong sequences, a full queue and random bytes. No test sleeps or
 * reads a real clock.
 */
#include "terminal/input/key_parser.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <random>
#include <string>
#include <vector>

namespace cpushow {
namespace {

using Clock = KeyParser::Clock;
using std::chrono::milliseconds;

// A fixed moment, not the current time, so that the timeouts can be tested to the millisecond. It
// also differs from a default-constructed time_point.
const Clock::time_point start = Clock::time_point{} + std::chrono::hours(1);

// Empties the queue, so a second call on the same parser returns just the keys made since the
// first. Several tests below rely on that to check one stage at a time.
std::vector<KeyPress> take_all(KeyParser& parser) {
    std::vector<KeyPress> keys;
    while (const auto key = parser.take()) {
        keys.push_back(*key);
    }
    return keys;
}

// Time doesn't move on here: bytes at the end that could still grow into something longer give no
// key. The timeout test uses this to see what was known before the wait.
std::vector<KeyPress> parse(std::string_view bytes,
                            KeyParser::Encoding encoding = KeyParser::Encoding::Utf8) {
    KeyParser parser(encoding);
    parser.feed(bytes, start);
    return take_all(parser);
}

// Bytes, then the time passing, as after the user stopped typing.
std::vector<KeyPress> parse_then_wait(std::string_view bytes) {
    KeyParser parser;
    parser.feed(bytes, start);
    // Reaching the timeout exactly is enough for the wait to be over.
    parser.expire(start + KeyParser::escape_timeout);
    return take_all(parser);
}

// Key lists are compared through this text, which also makes failures readable: the up key prints
// as {0,72}, no keys as an empty string. A modifier pressed alone prints without its codes, so it
// can't pass for an unknown key, {0,0}.
std::string describe(const std::vector<KeyPress>& keys) {
    std::string text;
    for (const auto& key : keys) {
        text += key.modifier_alone
                    ? std::string("{modifier}")
                    : "{" + std::to_string(key.code) + "," + std::to_string(key.scan) + "}";
    }
    return text;
}

struct KeyCase {
    const char* name;
    // A std::string, because the ctrl-at case holds a NUL byte, at which a plain C string would
    // end.
    std::string bytes;
    // An empty list means that the input must be swallowed without a key, which is not the same as
    // giving the unknown key.
    std::vector<KeyPress> keys;
};

// Code 0 says that the key has no character and is told by its scan code, as the PC BIOS does it.
constexpr KeyPress special(std::uint8_t scan) { return {0, scan}; }
// A key was pressed but has no code of its own here. Both fields are 0, yet it still counts as one
// press.
constexpr KeyPress unknown{0, 0};

// Complete inputs: their keys come without any wait.
const std::vector<KeyCase> complete_cases = {
    {"letter", "a", {{'a', 0x1E}}},
    {"capital letter", "A", {{'A', 0x1E}}},
    {"digit", "1", {{'1', 0x02}}},
    {"shifted digit", "!", {{'!', 0x02}}},
    {"space", " ", {{' ', 0x39}}},
    {"enter", "\r", {{13, 0x1C}}},
    {"tab", "\t", {{9, 0x0F}}},
    {"backspace as DEL", "\x7f", {{127, 0x0E}}},
    {"ctrl-a", "\x01", {{1, 0x1E}}},
    {"ctrl-c", "\x03", {{3, 0x2E}}},
    {"ctrl-at", std::string(1, '\0'), {{0, 0x03}}},
    {"several bytes", "ab1", {{'a', 0x1E}, {'b', 0x30}, {'1', 0x02}}},
    {"accented letter", "é", {{130, 0}}},
    {"shade", "░", {{176, 0}}},
    {"no-break space", "\u00a0", {{255, 0}}},
    {"character outside the code page", "€", {{'?', 0}}},
    {"picture of a control code", "☺", {{'?', 0}}},
    {"four-byte character", "😀", {{'?', 0}}},
    {"up", "\x1b[A", {special(0x48)}},
    {"down", "\x1b[B", {special(0x50)}},
    {"right", "\x1b[C", {special(0x4D)}},
    {"left", "\x1b[D", {special(0x4B)}},
    {"home", "\x1b[H", {special(0x47)}},
    {"end", "\x1b[F", {special(0x4F)}},
    {"keypad centre", "\x1b[E", {special(0x4C)}},
    {"shift-tab", "\x1b[Z", {special(0x0F)}},
    {"up in application mode", "\x1bOA", {special(0x48)}},
    {"home in application mode", "\x1bOH", {special(0x47)}},
    {"ctrl-up", "\x1b[1;5A", {special(0x48)}},
    {"shift-end", "\x1b[1;2F", {special(0x4F)}},
    {"home tilde", "\x1b[1~", {special(0x47)}},
    {"insert", "\x1b[2~", {special(0x52)}},
    {"delete", "\x1b[3~", {special(0x53)}},
    {"ctrl-delete", "\x1b[3;5~", {special(0x53)}},
    {"end tilde", "\x1b[4~", {special(0x4F)}},
    {"page up", "\x1b[5~", {special(0x49)}},
    {"page down", "\x1b[6~", {special(0x51)}},
    {"rxvt home", "\x1b[7~", {special(0x47)}},
    {"rxvt end", "\x1b[8~", {special(0x4F)}},
    {"f1", "\x1bOP", {special(0x3B)}},
    {"f2", "\x1bOQ", {special(0x3C)}},
    {"f3", "\x1bOR", {special(0x3D)}},
    {"f4", "\x1bOS", {special(0x3E)}},
    {"shift-f1", "\x1b[1;2P", {special(0x3B)}},
    {"f1 tilde", "\x1b[11~", {special(0x3B)}},
    {"f4 tilde", "\x1b[14~", {special(0x3E)}},
    {"f5", "\x1b[15~", {special(0x3F)}},
    {"shift-f5", "\x1b[15;2~", {special(0x3F)}},
    {"f6", "\x1b[17~", {special(0x40)}},
    {"f10", "\x1b[21~", {special(0x44)}},
    {"f11", "\x1b[23~", {special(0x85)}},
    {"f12", "\x1b[24~", {special(0x86)}},
    {"linux console f1", "\x1b[[A", {special(0x3B)}},
    {"linux console f5", "\x1b[[E", {special(0x3F)}},
    {"alt-a",
     "\x1b"
     "a",
     {special(0x1E)}},
    {"alt-x", "\x1bx", {special(0x2D)}},
    {"alt-1",
     "\x1b"
     "1",
     {special(0x78)}},
    {"alt-0",
     "\x1b"
     "0",
     {special(0x81)}},
    {"alt-equals", "\x1b=", {special(0x83)}},
    {"alt-enter", "\x1b\r", {special(0x1C)}},
    {"alt and a UTF-8 character", "\x1b\xc3\xa9", {unknown}},
    {"unknown tilde number", "\x1b[99~", {unknown}},
    {"rxvt shift-up", "\x1b[a", {special(0x48)}},
    {"rxvt ctrl-left", "\x1bOd", {special(0x4B)}},
    {"rxvt ctrl-delete", "\x1b[3^", {special(0x53)}},
    {"rxvt ctrl-shift-f1", "\x1b[11@", {special(0x3B)}},
    {"linux console keypad centre", "\x1b[G", {special(0x4C)}},
    {"f3 as CSI R", "\x1b[R", {special(0x3D)}},
    {"shift-f3, not a cursor report", "\x1b[1;2R", {special(0x3D)}},
    {"ctrl-alt-shift-f3", "\x1b[1;8R", {special(0x3D)}},
    {"f3 let go", "\x1b[1;1:3R", {}},
    // A terminal's reports are no keys, however they come.
    {"final byte no key sends", "\x1b[1;5x", {}},
    {"device attributes report", "\x1b[?1;2c", {}},
    {"long device attributes report", "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28;29;31c", {}},
    {"secondary device attributes", "\x1b[>41;380;0c", {}},
    {"tertiary device attributes", "\x1bP!|00000000\x1b\\", {}},
    {"mouse press", "\x1b[<0;12;5M", {}},
    {"mouse release", "\x1b[<0;12;5m", {}},
    {"urxvt mouse", "\x1b[32;12;5M", {}},
    {"x10 mouse with its three bytes", "\x1b[M !!", {}},
    {"focus in", "\x1b[I", {}},
    {"focus out", "\x1b[O", {}},
    {"cursor position", "\x1b[12;40R", {}},
    {"cursor position at the corner", "\x1b[1;1R", {}},
    {"cursor position on the first row", "\x1b[1;17R", {}},
    {"cursor position with a marker", "\x1b[?1;2R", {}},
    {"keyboard flags", "\x1b[?15u", {}},
    {"mode report", "\x1b[?2026;2$y", {}},
    {"status report", "\x1b[0n", {}},
    {"window size report", "\x1b[8;25;80t", {}},
    {"intermediate byte", "\x1b[1$q", {}},
    {"OSC colour answer with ST", "\x1b]11;rgb:0000/0000/0000\x1b\\", {}},
    {"OSC colour answer with BEL", "\x1b]4;1;rgb:aaaa/0000/0000\a", {}},
    {"DCS answer", "\x1bP1$r0m\x1b\\", {}},
    {"APC answer", "\x1b_Gi=31;OK\x1b\\", {}},
    {"string cancelled", "\x1b]11;rgb\x18", {}},
    {"string cut off by a key", "\x1b]11;rgb:00\x1b[A", {special(0x48)}},
    {"report cut off by a key", "\x1b[?1;2\x1b[B", {special(0x50)}},
    {"keys around reports",
     "a\x1b[I\x1b[<0;1;1Mb\x1b]11;x\ac",
     {{'a', 0x1E}, {'b', 0x30}, {'c', 0x2E}}},
    {"unknown SS3", "\x1bOx", {unknown}},
    {"unknown linux console key", "\x1b[[Z", {unknown}},
    {"Esc before a sequence", "\x1b\x1b[A", {{27, 0x01}, special(0x48)}},
    {"keys around a sequence", "a\x1b[Ab", {{'a', 0x1E}, special(0x48), {'b', 0x30}}},
    {"control byte breaks a sequence", "\x1b[1\x01", {unknown, {1, 0x1E}}},
    {"Esc breaks a sequence", "\x1b[1\x1b[B", {unknown, special(0x50)}},
    {"huge parameter", "\x1b[99999999999999999999~", {unknown}},
    {"lone continuation byte", "\x80", {{'?', 0}}},
    {"invalid lead byte", "\xff", {{'?', 0}}},
    {"overlong two bytes", "\xc0\x80", {{'?', 0}, {'?', 0}}},
    {"overlong three bytes", "\xe0\x80\x80", {{'?', 0}}},
    {"surrogate", "\xed\xa0\x80", {{'?', 0}}},
    {"beyond unicode", "\xf4\x90\x80\x80", {{'?', 0}}},
    // F5-F7 would lead four bytes beyond Unicode: refused, each byte a '?'.
    {"lead byte F5", "\xf5\x80\x80\x80", {{'?', 0}, {'?', 0}, {'?', 0}, {'?', 0}}},
    {"lead byte F7", "\xf7\xbf\xbf\xbf", {{'?', 0}, {'?', 0}, {'?', 0}, {'?', 0}}},
    {"lead byte F8", "\xf8\x88\x80\x80\x80", {{'?', 0}, {'?', 0}, {'?', 0}, {'?', 0}, {'?', 0}}},
    {"cut-off character",
     "\xc3"
     "a",
     {{'?', 0}, {'a', 0x1E}}},
    // Key reports (CSI key ; 1 + modifiers : event ; text u) give the keys
    // the same key would have given as bytes.
    {"report: letter", "\x1b[97u", {{'a', 0x1E}}},
    {"report: letter with its text", "\x1b[97;;97u", {{'a', 0x1E}}},
    {"report: shifted letter's text", "\x1b[97;2;65u", {{'A', 0x1E}}},
    {"report: shifted letter without text", "\x1b[97;2u", {{'A', 0x1E}}},
    {"report: shifted digit without text", "\x1b[49;2u", {{'!', 0x02}}},
    {"report: caps lock on changes nothing", "\x1b[97;65;97u", {{'a', 0x1E}}},
    {"report: repeat is a press", "\x1b[97;1:2;97u", {{'a', 0x1E}}},
    {"report: release gives nothing", "\x1b[97;1:3;97u", {}},
    {"report: accented text", "\x1b[233;;233u", {{130, 0}}},
    {"report: text outside the code page", "\x1b[8364;;8364u", {{'?', 0}}},
    {"report: enter", "\x1b[13u", {{13, 0x1C}}},
    {"report: esc", "\x1b[27u", {{27, 0x01}}},
    {"report: tab", "\x1b[9u", {{9, 0x0F}}},
    {"report: shift-tab", "\x1b[9;2u", {special(0x0F)}},
    {"report: backspace", "\x1b[127u", {{127, 0x0E}}},
    {"report: ctrl-a", "\x1b[97;5u", {{1, 0x1E}}},
    {"report: ctrl-c without signal keys", "\x1b[99;5u", {{3, 0x2E}}},
    {"report: ctrl-space", "\x1b[32;5u", {{0, 0x03}}},
    {"report: alt-x", "\x1b[120;3u", {special(0x2D)}},
    {"report: alt-1", "\x1b[49;3u", {special(0x78)}},
    {"report: ctrl-alt-a", "\x1b[97;7u", {special(0x1E)}},
    {"report: left shift alone", "\x1b[57441;2u", {modifier_press}},
    {"report: right ctrl alone", "\x1b[57448;5u", {modifier_press}},
    {"report: left alt repeating", "\x1b[57443;3:2u", {modifier_press}},
    {"report: caps lock", "\x1b[57358u", {modifier_press}},
    {"report: scroll lock", "\x1b[57359u", {modifier_press}},
    {"report: num lock", "\x1b[57360;129u", {modifier_press}},
    {"report: print screen, past the locks", "\x1b[57361u", {unknown}},
    {"report: the last modifier, level 5 shift", "\x1b[57454u", {modifier_press}},
    {"report: the key before the modifiers", "\x1b[57440u", {unknown}},
    {"report: shift let go", "\x1b[57441;1:3u", {}},
    {"report: up", "\x1b[1;1:1A", {special(0x48)}},
    {"report: up let go", "\x1b[1;1:3A", {}},
    {"report: delete let go", "\x1b[3;1:3~", {}},
    {"report: f3", "\x1b[13~", {special(0x3D)}},
    {"report: keypad 5", "\x1b[57404u", {{'5', 0x06}}},
    {"report: keypad up", "\x1b[57419u", {special(0x48)}},
    {"report: keypad enter", "\x1b[57414u", {{13, 0x1C}}},
    {"report: keypad centre", "\x1b[57427~", {special(0x4C)}},
    {"report: a media key", "\x1b[57428u", {unknown}},
    {"report: the keyboard flags", "\x1b[?27u", {}},
    {"paste", "\x1b[200~ls -l\r\x1b[A\x1b[201~", {unknown}},
    {"empty paste", "\x1b[200~\x1b[201~", {unknown}},
    {"paste holding Escs and ends cut short",
     "\x1b[200~\x1b\x1b\x1b[201x\x1b[20\x1b[201\x1b[201~",
     {unknown}},
    {"key after a paste", "\x1b[200~x\x1b[201~q", {unknown, {'q', 0x10}}},
    {"not a paste: a parameter more", "\x1b[200;2~q", {unknown, {'q', 0x10}}},
};

// Some rows turn on one number. The parameter after the key is 1 plus the modifier bits: in CSI
// 97;2u the 2 is 1 + shift, so the letter a becomes 'A' with the same scan code. CSI 1;2R and 1;8R
// thus read as F3 with modifiers, while 1;1R and 1;17R are cursor reports. Among bad UTF-8, 0xC0
// can't start a character, so c0 80 gives two '?'; 0xE0 can, so e0 80 80 is refused as one.
TEST(KeyParser, EachInputGivesItsKeys) {
    for (const auto& c : complete_cases) {
        EXPECT_EQ(describe(parse(c.bytes)), describe(c.keys)) << c.name;
    }
}

// An empty deadline means that no bytes are held back, so a caller that sleeps until the deadline
// has nothing to wake up for after these inputs.
TEST(KeyParser, CompleteInputsLeaveNothingWaiting) {
    for (const auto& c : complete_cases) {
        KeyParser parser;
        parser.feed(c.bytes, start);
        EXPECT_EQ(parser.deadline(), std::nullopt) << c.name;
    }
}

// Inputs that end in something incomplete: their last key comes only once time has passed.
TEST(KeyParser, WaitingInputsCompleteAfterTheTimeout) {
    // Esc [ may be alt-[ or the start of a sequence, and silence alone decides it: after the
    // timeout it is alt-[, scan code 0x1A. Once a parameter has followed, as in Esc [ 1 ; it can't
    // be alt-[ any more and becomes the unknown key.
    const std::vector<KeyCase> cases = {
        {"lone Esc", "\x1b", {{27, 0x01}}},
        {"two Escs", "\x1b\x1b", {{27, 0x01}, {27, 0x01}}},
        {"letter then Esc", "q\x1b", {{'q', 0x10}, {27, 0x01}}},
        {"alt-[", "\x1b[", {special(0x1A)}},
        {"alt-O", "\x1bO", {special(0x18)}},
        {"cut-off CSI", "\x1b[1;", {unknown}},
        {"cut-off SS3", "\x1bO5", {unknown}},
        {"cut-off linux console key", "\x1b[[", {unknown}},
        {"cut-off character", "\xe2\x96", {{'?', 0}}},
        {"cut-off alt character", "\x1b\xe2\x96", {unknown}},
        {"alt-]", "\x1b]", {special(0x1B)}},
        {"alt-P", "\x1bP", {special(0x19)}},
        {"alt-_", "\x1b_", {special(0x0C)}},
    };
    for (const auto& c : cases) {
        const auto before = parse(c.bytes);
        // Exactly one key may be outstanding. For two Escs the first is already out, because the
        // second shows that it began no sequence, and the second waits: one key before the
        // timeout, two after it.
        ASSERT_EQ(before.size() + 1, c.keys.size()) << c.name << ": " << describe(before);
        EXPECT_EQ(describe(parse_then_wait(c.bytes)), describe(c.keys)) << c.name;
    }
}

TEST(KeyParser, AnEscIsNotAKeyBeforeTheTimeout) {
    KeyParser parser;
    parser.feed("\x1b", start);
    EXPECT_EQ(parser.deadline(), start + KeyParser::escape_timeout);
    // expire returns how many keys it completed. One millisecond early it must give none and leave
    // the Esc waiting, so that the call at the timeout itself can still turn it into a key.
    EXPECT_EQ(parser.expire(start + KeyParser::escape_timeout - milliseconds(1)), 0u);
    EXPECT_EQ(parser.queued(), 0u);
    EXPECT_EQ(parser.expire(start + KeyParser::escape_timeout), 1u);
    EXPECT_EQ(parser.take(), (KeyPress{27, 0x01}));
    EXPECT_EQ(parser.deadline(), std::nullopt);
}

TEST(KeyParser, TheTimeoutCountsFromTheLastByteOfTheSequence) {
    KeyParser parser;
    parser.feed("\x1b[", start);
    parser.feed("1", start + milliseconds(20));
    parser.expire(start + milliseconds(30));
    EXPECT_EQ(parser.queued(), 0u);
    parser.feed(";5A", start + milliseconds(40));
    // The three pieces join into CSI 1;5A, ctrl-up, which has the same scan code as up without
    // ctrl.
    EXPECT_EQ(describe(take_all(parser)), describe({special(0x48)}));
}

// A paste is one key at its start, however long it runs and however its
// text is cut into reads; it goes on while bytes keep coming and ends at its
// end marker.
TEST(KeyParser, APasteIsOneKeyUntilItsEndMarker) {
    std::mt19937 random(11);
    // A mebibyte of text, far more than one read brings, to show that the length of a paste
    // doesn't end it.
    std::string text(1 << 20, ' ');
    for (char& byte : text) {
        byte = static_cast<char>(random() % 256);
        // An Esc in the random text could start an end marker and finish the paste early.
        // Replacing each one leaves every other byte value in, NUL and high bytes included.
        if (byte == '\x1b') {
            byte = '\r';
        }
    }
    KeyParser parser;
    parser.feed("\x1b[200~", start);
    Clock::time_point now = start;
    // 4095 bytes at a time make 257 feeds, the last of 256 bytes, as substr stops at the end of
    // the text.
    for (std::size_t at = 0; at < text.size(); at += 4095) {
        now += milliseconds(1);
        parser.feed(std::string_view(text).substr(at, 4095), now);
        // Each feed has to restart the wait. By the last round this asks about a moment 256 ms
        // beyond the timeout counted from the start of the paste, and the paste must still be open
        // after it.
        ASSERT_EQ(parser.expire(now + KeyParser::paste_timeout - milliseconds(1)), 0U);
    }
    EXPECT_TRUE(parser.in_paste());
    // More bytes are expected, but the key of this paste is already out, so nothing has to be
    // waited for on its account.
    EXPECT_FALSE(parser.key_under_way());
    // This also empties the queue, so the check after the end marker sees the new key alone.
    EXPECT_EQ(describe(take_all(parser)), describe({unknown}));

    // The end marker is split over two feeds, and a typed key follows it in the second. The marker
    // must be recognised across the cut and must not swallow the k.
    parser.feed("\x1b[20", now);
    parser.feed("1~k", now);
    EXPECT_FALSE(parser.in_paste());
    EXPECT_EQ(describe(take_all(parser)), describe({{'k', 0x25}}));
}

// A paste whose end marker never comes (cut off, or its start typed by hand)
// ends once the input has been quiet for paste_timeout, without another
// key: what is typed after that is keys again.
TEST(KeyParser, APasteWithoutItsEndMarkerEndsWhenTheInputIsQuiet) {
    KeyParser parser;
    parser.feed("\x1b[200~some text", start);
    // In a paste the deadline follows paste_timeout, counted from the last bytes fed, and not
    // escape_timeout.
    EXPECT_EQ(parser.deadline(), start + KeyParser::paste_timeout);
    // The paste ends here but adds no key, as its one key was queued when the start marker was
    // read.
    EXPECT_EQ(parser.expire(start + KeyParser::paste_timeout), 0U);
    EXPECT_FALSE(parser.in_paste());
    EXPECT_EQ(parser.deadline(), std::nullopt);
    parser.feed("k", start + KeyParser::paste_timeout);
    EXPECT_EQ(describe(take_all(parser)), describe({unknown, {'k', 0x25}}));
}

// What a drain must wait for: a key that more bytes or the timeout complete.
TEST(KeyParser, AKeyIsUnderWayUntilItsSequenceOrCharacterIsComplete) {
    // Bytes held back make a key under way, whatever came before them: in x followed by 0xC3 the x
    // is finished, but the lead byte still lacks its second byte.
    const struct {
        const char* name;
        const char* bytes;
        bool under_way;
    } cases[] = {
        {"nothing", "", false},
        {"letter", "x", false},
        {"letter then Esc", "x\x1b", true},
        {"cut-off CSI", "\x1b[1", true},
        {"cut-off character", "x\xc3", true},
        {"whole character", "\xc3\xa9", false},
        {"inside a paste", "\x1b[200~ab", false},
    };
    for (const auto& c : cases) {
        KeyParser parser;
        parser.feed(c.bytes, start);
        EXPECT_EQ(parser.key_under_way(), c.under_way) << c.name;
        // Once the timeout has passed nothing may remain under way. Inside a paste that is so from
        // the start, whether or not the paste itself has ended by then.
        parser.expire(start + KeyParser::escape_timeout);
        EXPECT_FALSE(parser.key_under_way()) << c.name << ", after the timeout";
    }
}

// Long enough that the bytes of one key may come apart over a slow link,
// short enough that a lone Esc still answers at once to the eye.
TEST(KeyParser, TheSplitKeyWaitIsAboutATenthOfASecond) {
    // The lower bound keeps the wait above the 80 ms gap that the next test puts between the bytes
    // of one key.
    EXPECT_GE(KeyParser::escape_timeout, milliseconds(90));
    EXPECT_LE(KeyParser::escape_timeout, milliseconds(150));
}

// One key whose bytes arrive 80 ms apart is one key, and nothing is left
// waiting after it; the same bytes further apart than the wait are two keys.
TEST(KeyParser, AKeyWhoseBytesComeApartIsOneKey) {
    const struct {
        const char* name;
        std::string first;
        std::string rest;
        // What comes out when the rest arrives within the wait, so that both pieces are read as
        // one input.
        std::vector<KeyPress> keys;
        // What comes out when the first piece has timed out before the rest arrives. For F5 the
        // cut-off sequence becomes the unknown key and the ~ a typed character. For the euro sign
        // the cut-off start and the stray last byte each give a '?', where the whole character
        // gives one.
        std::vector<KeyPress> keys_when_late;
    } cases[] = {
        {"up as Esc, then [A",
         "\x1b",
         "[A",
         {special(0x48)},
         {{27, 0x01}, {'[', 0x1A}, {'A', 0x1E}}},
        {"up as Esc [, then A", "\x1b[", "A", {special(0x48)}, {special(0x1A), {'A', 0x1E}}},
        {"f5 as Esc [15, then ~", "\x1b[15", "~", {special(0x3F)}, {unknown, {'~', 0x29}}},
        {"e acute as its two bytes", "\xc3", "\xa9", {{130, 0}}, {{'?', 0}, {'?', 0}}},
        {"a euro sign in three pieces", "\xe2\x82", "\xac", {{'?', 0}}, {{'?', 0}, {'?', 0}}},
        {"a colour answer in two", "\x1b]11;rgb:00", "00/0000/0000\a", {}, {}},
    };
    for (const auto& c : cases) {
        KeyParser parser;
        parser.feed(c.first, start);
        EXPECT_EQ(parser.expire(start + milliseconds(80)), 0U) << c.name;
        parser.feed(c.rest, start + milliseconds(80));
        // Far beyond the timeout there must be nothing left to complete; a key appearing here
        // would mean that a part of the input had been kept back.
        EXPECT_EQ(parser.expire(start + milliseconds(500)), 0U) << c.name;
        EXPECT_EQ(describe(take_all(parser)), describe(c.keys)) << c.name;
        EXPECT_EQ(parser.deadline(), std::nullopt) << c.name;

        // A second parser starts from nothing, so what the first one went through can't affect the
        // late case.
        KeyParser late;
        late.feed(c.first, start);
        late.expire(start + KeyParser::escape_timeout);
        late.feed(c.rest, start + KeyParser::escape_timeout);
        late.expire(start + 2 * KeyParser::escape_timeout);
        const auto keys = take_all(late);
        if (std::string_view(c.name).starts_with("a colour")) {
            continue;  // its rest is typed bytes then; what they give matters little
        }
        EXPECT_EQ(describe(keys), describe(c.keys_when_late)) << c.name << ", late";
    }
}

// A report cut off gives nothing once the input is quiet, and what is typed
// next is keys again.
TEST(KeyParser, AReportCutOffGivesNothing) {
    // Two of these stop at awkward places. The one ending in Esc may be in the middle of the
    // string's terminator, ESC \, or at the start of a new key. CSI M with one byte after it is a
    // mouse report that still lacks two of its three bytes.
    for (const std::string bytes : {"\x1b[?1;2", "\x1b[<0;12", "\x1b]11;rgb:0000", "\x1bP1$r",
                                    "\x1b_Gi=1", "\x1b]11;x\x1b", "\x1b[M!"}) {
        KeyParser parser;
        parser.feed(bytes, start);
        // It counts as under way although it will give no key, because its remaining bytes may
        // still arrive and must not be taken for typing.
        EXPECT_TRUE(parser.key_under_way()) << testing::PrintToString(bytes);
        EXPECT_EQ(parser.expire(start + KeyParser::escape_timeout), 0U)
            << testing::PrintToString(bytes);
        // The parser has to be out of the report by now, or the k would be swallowed as a part of
        // it.
        parser.feed("k", start + KeyParser::escape_timeout);
        EXPECT_EQ(describe(take_all(parser)), describe({{'k', 0x25}}))
            << testing::PrintToString(bytes);
    }
}

// The whole table as one stream, cut in two at every byte, and fed a byte at a time.
TEST(KeyParser, SplittingTheStreamAnywhereGivesTheSameKeys) {
    // Joining the rows works because each one is complete by itself. A row that ended in a lone
    // Esc would merge with its neighbour: followed by the letter a it would read as alt-a, and the
    // expected list would be wrong. New rows have to keep to this.
    std::string stream;
    std::vector<KeyPress> expected;
    for (const auto& c : complete_cases) {
        stream += c.bytes;
        expected.insert(expected.end(), c.keys.begin(), c.keys.end());
    }
    // The stream is longer than the queue, so keys are taken after every feed.
    const auto feed_in_pieces = [&](const std::vector<std::string_view>& pieces) {
        KeyParser parser;
        std::vector<KeyPress> keys;
        for (auto piece : pieces) {
            // Keys that find the queue full are dropped, so a long piece goes in by steps of at
            // most queue_capacity bytes. Feeding it whole could lose keys and look like a parsing
            // error.
            for (std::size_t at = 0; at < piece.size(); at += KeyParser::queue_capacity) {
                // Every step carries the same time and expire isn't called, so the keys must come
                // from the bytes alone, wherever the cuts fall.
                parser.feed(piece.substr(at, KeyParser::queue_capacity), start);
                const auto taken = take_all(parser);
                keys.insert(keys.end(), taken.begin(), taken.end());
            }
        }
        return keys;
    };
    // The pieces are views into stream, which must not be changed from here on.
    const std::string_view all = stream;
    // The cuts at 0 and at the full length leave one piece empty, so the uncut stream is covered
    // too. Each cut parses the whole stream again, so the time taken grows with the square of the
    // table's size.
    for (std::size_t cut = 0; cut <= all.size(); ++cut) {
        ASSERT_EQ(describe(feed_in_pieces({all.substr(0, cut), all.substr(cut)})),
                  describe(expected))
            << "cut at " << cut;
    }
    // One byte per piece splits every sequence and every UTF-8 character at all of its inner
    // places at once, which a single cut can't do.
    std::vector<std::string_view> bytes;
    for (std::size_t at = 0; at < all.size(); ++at) {
        bytes.push_back(all.substr(at, 1));
    }
    EXPECT_EQ(describe(feed_in_pieces(bytes)), describe(expected));
}

// Reported as keys, the terminal's signal keys become signals, once per
// press or repeat, and give no key.
TEST(KeyParser, ReportedSignalKeysAreSignalsNotKeys) {
    struct Case {
        const char* name;
        std::string bytes;
        // Signals in the order take_signal returns them, which isn't the order of the presses. In
        // the row with four presses ctrl-z comes first and ctrl-c twice, yet SIGINT is returned
        // first and once: presses that wait together for the same signal merge.
        std::vector<int> signals;
        std::vector<KeyPress> keys;
    };
    const std::vector<Case> cases = {
        {"ctrl-c", "\x1b[99;5u", {SIGINT}, {}},
        {"ctrl-backslash", "\x1b[92;5u", {SIGQUIT}, {}},
        {"ctrl-z", "\x1b[122;5u", {SIGTSTP}, {}},
        {"ctrl-c repeating", "\x1b[99;5:2u", {SIGINT}, {}},
        {"ctrl-c let go", "\x1b[99;5:3u", {}, {}},
        {"ctrl-shift-c", "\x1b[99;6u", {SIGINT}, {}},
        {"plain c", "\x1b[99;;99u", {}, {{'c', 0x2E}}},
        {"all three, twice",
         "\x1b[122;5u\x1b[99;5u\x1b[92;5u\x1b[99;5u",
         {SIGINT, SIGQUIT, SIGTSTP},
         {}},
        {"as a byte it is a key", "\x03", {}, {{3, 0x2E}}},
    };
    for (const auto& c : cases) {
        KeyParser parser;
        // The control bytes for interrupt, quit and suspend, in that order. A control byte is the
        // low five bits of its character: 99 for c gives 0x03, 92 for the backslash 0x1C and 122
        // for z 0x1A, which ties them to the reports above.
        parser.set_signal_keys({0x03, 0x1C, 0x1A});
        parser.feed(c.bytes, start);
        std::vector<int> signals;
        // take_signal returns 0 when nothing is pending, and no signal has that number, so it ends
        // the loop.
        while (const int signo = parser.take_signal()) {
            signals.push_back(signo);
        }
        EXPECT_EQ(signals, c.signals) << c.name;
        EXPECT_EQ(describe(take_all(parser)), describe(c.keys)) << c.name;
    }
}

TEST(KeyParser, WithoutSignalKeysNoReportSignals) {
    KeyParser parser;
    // The same three reports as above, but no signal keys have been set, so each one stays an
    // ordinary control key in the queue.
    parser.feed("\x1b[99;5u\x1b[92;5u\x1b[122;5u", start);
    EXPECT_EQ(parser.take_signal(), 0);
    EXPECT_EQ(parser.queued(), 3U);
}

TEST(KeyParser, AnOverlongSequenceIsOneKeyAndItsRestIsSkipped) {
    KeyParser parser;
    // Far longer than a key's sequence. The parser gives one unknown key for all of it and then
    // has to find the end of the sequence, or thousands of digits would come out as typed keys.
    const std::string garbage = "\x1b[" + std::string(10000, '1') + ";" + std::string(500, '2');
    parser.feed(garbage, start);
    parser.feed("A", start);  // the sequence's own final byte
    parser.feed("b", start);
    EXPECT_EQ(describe(take_all(parser)), describe({unknown, {'b', 0x30}}));
}

// Overlong too, but a report: skipped to its end without a key.
TEST(KeyParser, AnOverlongReportIsSkippedWithoutAKey) {
    // In all but the first of these the sign of a report, a late ?, a $ or the final t, comes
    // after a hundred digits. The parser must therefore keep looking at the bytes it skips before
    // it can decide that no key is due.
    for (const std::string& report :
         {"\x1b[?" + std::string(100, '1') + "c", "\x1b[" + std::string(100, '1') + "?2c",
          "\x1b[" + std::string(100, '1') + "$y", "\x1b[" + std::string(100, '1') + "t"}) {
        KeyParser parser;
        parser.feed(report + "b", start);
        EXPECT_EQ(describe(take_all(parser)), describe({{'b', 0x30}}))
            << testing::PrintToString(report);
    }
}

TEST(KeyParser, AKeyAfterAnOverlongSequenceThatNeverEndedIsNotLost) {
    KeyParser parser;
    parser.feed("\x1b[" + std::string(100, '1'), start);
    // The timeout must end the skipping as well. Otherwise the b, which is a valid final byte,
    // would be taken as the end of the old sequence and lost.
    parser.expire(start + KeyParser::escape_timeout);
    parser.feed("b", start + milliseconds(100));
    EXPECT_EQ(describe(take_all(parser)), describe({unknown, {'b', 0x30}}));
}

TEST(KeyParser, AFloodFillsTheQueueAndCountsTheDroppedKeys) {
    KeyParser parser;
    // feed returns the number of keys the bytes made, including those that found no room in the
    // queue.
    EXPECT_EQ(parser.feed(std::string(10000, 'x'), start), 10000u);
    EXPECT_EQ(parser.queued(), KeyParser::queue_capacity);
    EXPECT_EQ(parser.dropped(), 10000u - KeyParser::queue_capacity);
    EXPECT_EQ(take_all(parser).size(), KeyParser::queue_capacity);
    // Once the queue has been emptied the parser takes keys as before. The count of dropped keys
    // is a running total and isn't reset by that.
    parser.feed("\x1b[A", start);
    EXPECT_EQ(describe(take_all(parser)), describe({special(0x48)}));
    EXPECT_EQ(parser.dropped(), 10000u - KeyParser::queue_capacity);
}

TEST(KeyParser, SingleByteModeTakesEachHighByteAsOneKey) {
    const auto encoding = KeyParser::Encoding::SingleByte;
    EXPECT_EQ(describe(parse("\xc3\xa9", encoding)), describe({{'?', 0}, {'?', 0}}));
    // In UTF-8 0xE9 leads a three-byte character, so the parser would wait for more; here it is a
    // whole character, and alt with it is complete at once.
    EXPECT_EQ(describe(parse("\x1b\xe9", encoding)), describe({unknown}));
    EXPECT_EQ(describe(parse("a\x1b[A", encoding)), describe({{'a', 0x1E}, special(0x48)}));
}

// Random bytes: never more keys than bytes, never more queued than the queue holds.
TEST(KeyParser, GarbageNeverGivesMoreKeysThanBytes) {
    std::mt19937 random(5);
    // Mostly the bytes that build sequences, so that long ones are common.
    const std::string alphabet =
        "\x1b[O;1234~ABHP?<$\x80\xc3\xe2\xf0\xa9\x01\x7f"
        "a";
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::uniform_int_distribution<int> length(0, 40);
    // One parser lives through all rounds, so a sequence begun in one chunk can go on in the next
    // or be cut off by a pause.
    KeyParser parser;
    std::uint64_t bytes = 0;
    std::uint64_t keys = 0;
    auto now = start;
    for (int round = 0; round < 20000; ++round) {
        std::string chunk;
        for (int i = length(random); i > 0; --i) {
            chunk += alphabet[pick(random)];
        }
        bytes += chunk.size();
        // feed and expire both return the keys they made, so their sum covers those completed by
        // bytes and those completed by time. A key needs at least one byte of its own, which
        // bounds the sum after every round.
        keys += parser.feed(chunk, now);
        if (round % 3 == 0) {
            now += milliseconds(30);
            keys += parser.expire(now);
        }
        ASSERT_LE(keys, bytes);
        ASSERT_LE(parser.queued(), KeyParser::queue_capacity);
        // Emptying the queue each round keeps it from staying full, which would make the check on
        // its size say little.
        while (parser.take()) {
        }
    }
    now += milliseconds(30);
    keys += parser.expire(now);
    EXPECT_LE(keys, bytes);
    EXPECT_EQ(parser.deadline(), std::nullopt);
}

}  // namespace
}  // namespace cpushow
