#include "e2e/terminal_checks.hpp"

#include <algorithm>
#include <sstream>
#include <vector>

namespace cpushow::testing {

namespace {

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::string trimmed(std::string text) {
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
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
    screen.feed("\x1b" "7" + move_to(probe_row, 0) + "\x1b[2KX");  // DECSC, then the probe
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
                "\x1b" "8");  // DECRC: the cursor and pen as they were
    return faults;
}

}  // namespace cpushow::testing
