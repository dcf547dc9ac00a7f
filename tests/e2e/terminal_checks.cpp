#include "e2e/terminal_checks.hpp"

#include <algorithm>
#include <optional>
#include <vector>

#include "support/text_lines.hpp"

namespace cpushow::testing {

namespace {

std::string trimmed(std::string text) {
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// A mode the program turns on and must turn off again, as it writes them.
struct Mode {
    const char* left_on;
    std::string_view on;
    std::string_view off;
};

constexpr Mode modes[] = {
    {"the cursor is left hidden", "\x1b[?25l", "\x1b[?25h"},  // DECTCEM
    {"autowrap is left off", "\x1b[?7l", "\x1b[?7h"},         // DECAWM
    {"the alternate screen is left on", "\x1b[?1049h", "\x1b[?1049l"},
    {"a synchronised update is left open", "\x1b[?2026h", "\x1b[?2026l"},
    {"bracketed paste is left on", "\x1b[?2004h", "\x1b[?2004l"},
};

// The parameters of the last SGR sequence in `bytes`, if there is one.
std::optional<std::string> last_sgr(const std::string& bytes) {
    std::optional<std::string> last;
    for (std::size_t at = bytes.find("\x1b["); at != std::string::npos;
         at = bytes.find("\x1b[", at + 1)) {
        const std::size_t end = bytes.find_first_not_of("0123456789;:", at + 2);
        if (end != std::string::npos && bytes[end] == 'm') {
            last = bytes.substr(at + 2, end - at - 2);
        }
    }
    return last;
}

// Keyboard flags pushed (CSI > flags u) less those popped (CSI < n u, n
// defaulting to 1), as the bytes written count them.
int key_flags_left(const std::string& bytes) {
    int left = 0;
    for (std::size_t at = bytes.find("\x1b["); at != std::string::npos;
         at = bytes.find("\x1b[", at + 1)) {
        const char marker = at + 2 < bytes.size() ? bytes[at + 2] : '\0';
        if (marker != '>' && marker != '<') {
            continue;
        }
        const std::size_t end = bytes.find_first_not_of("0123456789", at + 3);
        if (end == std::string::npos || bytes[end] != 'u') {
            continue;
        }
        const std::string number = bytes.substr(at + 3, end - at - 3);
        left += marker == '>' ? 1 : -(number.empty() ? 1 : std::stoi(number));
    }
    return left;
}

std::size_t occurrences(std::string_view bytes, std::string_view part) {
    std::size_t count = 0;
    for (std::size_t at = bytes.find(part); at != std::string_view::npos;
         at = bytes.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

// What the bytes written leave on: each mode must have been turned off
// after it was last turned on, and the last SGR must be a reset. Emulators
// differ in what leaving the alternate screen restores by itself (libvterm
// brings back the cursor's visibility and the pen), so this does not rest on
// the emulator alone.
std::string modes_left_on(const std::string& bytes) {
    std::string faults;
    for (const Mode& mode : modes) {
        const std::size_t on = bytes.rfind(mode.on);
        const std::size_t off = bytes.rfind(mode.off);
        if (on != std::string::npos && (off == std::string::npos || off < on)) {
            faults += std::string(mode.left_on) + " by the bytes written\n";
        }
    }
    if (const auto sgr = last_sgr(bytes); sgr && !sgr->empty() && *sgr != "0") {
        faults += "the last SGR written is not a reset but " + *sgr + "\n";
    }
    const std::size_t begun = occurrences(bytes, "\x1b[?2026h");
    const std::size_t ended = occurrences(bytes, "\x1b[?2026l");
    if (ended != begun) {
        faults += std::to_string(begun) + " synchronised updates begun and " +
                  std::to_string(ended) + " ended\n";
    }
    if (const int left = key_flags_left(bytes); left != 0) {
        faults +=
            std::to_string(left) + " keyboard flags pushed and not popped (or popped unpushed)\n";
    }
    return faults;
}

std::string move_to(int row, int column) {  // 0-based
    return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
}

}  // namespace

std::string given_back_faults(PtySession& session) {
    std::string faults;
    VtermScreen& screen = session.screen();

    if (const auto now = session.settings_now()) {
        const std::string difference = settings_difference(session.settings_at_start(), *now);
        if (!difference.empty()) {
            faults += "terminal settings not restored:\n" + difference;
        }
    } else {
        faults += "the terminal's settings cannot be read\n";
    }
    if (screen.alternate_screen()) {
        faults += "still on the alternate screen\n";
    }
    if (!screen.cursor_visible()) {
        faults += "the cursor is hidden\n";
    }
    if (session.in_frame()) {
        faults += "a synchronised update is still open\n";
    }
    faults += modes_left_on(session.output());

    // The main screen as the shell left it: its lines, then blanks, and the
    // cursor below them. The probes below use the last two rows.
    const auto before = lines_of(session.options().before_start);
    const int rows = screen.rows();
    for (int row = 0; row < rows - 2; ++row) {
        const std::string want = row < static_cast<int>(before.size())
                                     ? before[static_cast<std::size_t>(row)]
                                     : std::string();
        const std::string got = trimmed(screen.row_text(row));
        if (got != want) {
            faults += "main screen row " + std::to_string(row) + " shows \"" + got +
                      "\" instead of \"" + want + "\"\n";
        }
    }
    const int cursor_row = static_cast<int>(before.size());
    if (screen.cursor_row() != cursor_row || screen.cursor_column() != 0) {
        faults += "the cursor is at " + std::to_string(screen.cursor_row()) + "," +
                  std::to_string(screen.cursor_column()) + " instead of " +
                  std::to_string(cursor_row) + ",0\n";
    }

    // Probes: a character in the pen the program left, and a row overfilled
    // by one character, which wraps only with autowrap on.
    const int probe_row = rows - 2;
    const int columns = screen.columns();
    const VtermScreen::CellView plain = [] {
        VtermScreen fresh(1, 1);
        fresh.feed("X");
        return fresh.cell(0, 0);
    }();
    screen.feed(
        "\x1b"
        "7" +
        move_to(probe_row, 0) + "\x1b[2KX");  // DECSC, then the probe
    const auto written = screen.cell(probe_row, 0);
    if (written.foreground != plain.foreground || written.background != plain.background ||
        written.foreground_index != plain.foreground_index ||
        written.background_index != plain.background_index || written.blink != plain.blink) {
        faults += "text after the exit is not in plain colours (no SGR reset)\n";
    }
    screen.feed(move_to(probe_row + 1, 0) + "\x1b[2K" + move_to(probe_row, 0) +
                std::string(static_cast<std::size_t>(columns), 'x') + "y");
    if (screen.cell(probe_row + 1, 0).glyph != U'y') {
        faults += "autowrap is off\n";
    }
    screen.feed(move_to(probe_row, 0) + "\x1b[2K" + move_to(probe_row + 1, 0) + "\x1b[2K" +
                "\x1b"
                "8");  // DECRC: the cursor and pen as they were
    return faults;
}

}  // namespace cpushow::testing
