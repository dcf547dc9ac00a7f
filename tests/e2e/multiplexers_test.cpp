#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/multiplexer.hpp"
#include "e2e/pty_session.hpp"
#include "e2e/show_screens.hpp"
#include "support/terminal_oracle.hpp"

namespace cpushow::testing {
namespace {

using std::chrono::milliseconds;

constexpr std::string_view prompt_words = "PRESS: A Key to Continue...";

// Where the pane differs from `wanted`: every cell's glyph (a full block and
// a glyph in its own background are blanks), and the colours of every
// glyph printed. tmux's capture leaves out the colour of cells that were
// erased rather than printed, so a blank is compared by its glyph alone.
std::string pane_difference(const VtermScreen& pane, const ShowScreen& wanted,
                            const Presentation& presentation) {
    const Origin origin = origin_for(pane.rows(), pane.columns());
    std::string report;
    int differing = 0;
    for (int row = 0; row < pane.rows(); ++row) {
        for (int column = 0; column < pane.columns(); ++column) {
            const auto shown = pane.cell(row, column);
            const int screen_row = row - origin.top + 1;
            const int screen_column = column - origin.left + 1;
            const bool on_screen = screen_row >= 1 && screen_row <= origin.rows &&
                                   screen_column >= 1 && screen_column <= 80;
            std::string difference;
            if (!on_screen) {
                difference = shown.glyph == U' ' ? "" : "a glyph in the margin";
            } else {
                const ShowCell& cell = wanted.at(screen_row, screen_column);
                const bool blank = cell.code == 219 || cell.code == ' ' ||
                                   foreground_of(cell.attribute) == background_of(cell.attribute);
                difference = blank ? (shown.glyph == U' ' ? "" : "a glyph for a blank")
                                   : cell_difference(shown, cell, presentation);
            }
            if (!difference.empty() && ++differing <= 12) {
                report += "terminal " + std::to_string(row) + "," + std::to_string(column) + ": " +
                          difference + "\n";
            }
        }
    }
    if (differing > 12) {
        report += "... " + std::to_string(differing) + " cells differ in all\n";
    }
    return report;
}

// The program's own environment inside the multiplexer: TERM as many users
// set it there, whatever the multiplexer itself would say.
// A shell runs it, then says how it ended and waits.
std::vector<std::string> show_command(const std::string& term) {
    return {"env",
            "-i",
            "TERM=" + term,
            "LANG=C.UTF-8",
            "PATH=/usr/bin:/bin",
            "sh",
            "-c",
            "\"$0\"; echo \"ended $? \"; read line",
            program_binary()};
}

struct TmuxCase {
    const char* name;
    int rows;
    int columns;
};

void PrintTo(const TmuxCase& value, std::ostream* out) { *out << value.name; }

class InsideTmux : public ::testing::TestWithParam<TmuxCase> {};

// tmux 3.3a repeats only ASCII, so a renderer that took TERM=xterm-256color
// at its word would leave blanks where a repeated box line or pattern glyph
// belongs (and at a larger size the border colour over them). The show asks
// the terminal instead: every prompt shows the show's own cells, as tmux
// itself holds them, glyphs and colours.
TEST_P(InsideTmux, EveryPromptIsTheShowsOwnScreenWithXterm256colorInside) {
    const TmuxCase& size = GetParam();
    ASSERT_TRUE(on_path("tmux")) << "tmux is needed (scripts/install-deps.sh test)";
    TmuxServer server;
    server.start(size.rows, size.columns, show_command("xterm-256color"));
    VtermScreen screen(size.rows, size.columns);
    const Presentation presentation{ColourDepth::Colours256, GlyphSet::Utf8};
    const auto prompt_shown = [&] {
        server.capture(screen);
        const Origin origin = origin_for(size.rows, size.columns);
        return screen.row_text(origin.top + 23).find(prompt_words) != std::string::npos;
    };
    for (const char* name : prompt_screens) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(poll_until(prompt_shown));
        EXPECT_EQ(pane_difference(screen, golden_for_this_machine(name), presentation), "");
        server.tmux({"send-keys", "-t", "show", "k"});
        ASSERT_TRUE(poll_until([&] { return !prompt_shown(); }));
    }
    // The shell after it says how it ended, on the main screen given back,
    // where the show found the cursor.
    EXPECT_TRUE(poll_until([&] {
        server.capture(screen);
        return screen.row_text(0).starts_with("ended 0 ");
    }));
}

const TmuxCase tmux_cases[] = {
    {"Exact80x25", 25, 80},
    {"Larger100x30", 30, 100},
};

INSTANTIATE_TEST_SUITE_P(Sizes, InsideTmux, ::testing::ValuesIn(tmux_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// GNU screen, run in a pseudo-terminal of the test's own, its sockets in a
// directory of their own, its window read back with its hardcopy command.
class InsideScreen {
public:
    explicit InsideScreen(const std::string& term)
        : sockets_(directory_.path() + "/sockets"), hardcopy_(directory_.path() + "/hardcopy") {
        ::mkdir(sockets_.c_str(), 0700);
        const std::string settings = directory_.path() + "/screenrc";
        std::ofstream(settings) << "startup_message off\n";
        const std::string screen = command_output({"sh", "-c", "command -v screen"});
        SessionOptions options;
        options.binary = screen.substr(0, screen.find('\n'));
        // After the show the shell says how it ended, where the cursor was
        // left, and waits.
        options.arguments = {"-S",
                             "show",
                             "-c",
                             settings,
                             "sh",
                             "-c",
                             "TERM=\"$1\" LANG=C \"$0\"; printf 'END%s' \"$?\"; read line",
                             program_binary(),
                             term};
        options.environment.term = "xterm-256color";
        options.environment.colorterm = "";
        options.environment.others = {"SCREENDIR=" + sockets_, "HOME=" + directory_.path(),
                                      "PATH=/usr/bin:/bin"};
        options.before_start = "";
        session_.emplace(options);
    }
    ~InsideScreen() {
        screen({"quit"});
        session_->wait_exit();
    }
    InsideScreen(const InsideScreen&) = delete;
    InsideScreen& operator=(const InsideScreen&) = delete;

    PtySession& session() { return *session_; }

    // The window's rows as screen's hardcopy writes them (trailing blanks
    // left out), or empty while it has not written them.
    std::vector<std::string> rows() {
        std::remove(hardcopy_.c_str());
        screen({"hardcopy", hardcopy_});
        std::vector<std::string> rows;
        poll_until(
            [&] {
                std::ifstream in(hardcopy_);
                std::stringstream text;
                text << in.rdbuf();
                const std::string all = text.str();
                if (std::count(all.begin(), all.end(), '\n') < 25) {
                    session_->pump(milliseconds(5));
                    return false;
                }
                std::istringstream lines(all);
                for (std::string line; std::getline(lines, line);) {
                    rows.push_back(line.substr(0, line.find_last_not_of(' ') + 1));
                }
                return true;
            },
            milliseconds(2000));
        return rows;
    }

    // Waits, reading screen's output meanwhile, until `done` holds for the rows.
    bool wait_until(const std::function<bool(const std::vector<std::string>&)>& done) {
        return poll_until([&] {
            session_->pump(milliseconds(20));
            const auto now = rows();
            return now.size() >= 25 && done(now);
        });
    }

private:
    void screen(const std::vector<std::string>& command) {
        std::vector<std::string> arguments = {"screen", "-S", "show", "-X"};
        arguments.insert(arguments.end(), command.begin(), command.end());
        command_output(arguments, {"SCREENDIR=" + sockets_});
    }

    TemporaryDirectory directory_;
    std::string sockets_;
    std::string hardcopy_;
    std::optional<PtySession> session_;
};

// The text of a golden row as screen's hardcopy writes it in the plain
// locale: one byte a cell, the low byte of the character screen holds
// there. Full blocks and glyphs in their own background are blanks, lines
// and corners come from the line-drawing set (which both TERMs here have:
// screen holds them as the box-drawing characters), everything else is its
// ASCII stand-in; trailing blanks are left out.
std::string golden_row(const ShowScreen& screen, int row) {
    // Both TERMs' line-drawing sets hold every letter from ` to ~.
    static const AlternateCharacters line_drawing = [] {
        AlternateCharacters letters{};
        for (char letter = '`'; letter <= '~'; ++letter) {
            letters[static_cast<unsigned char>(letter)] = letter;
        }
        return letters;
    }();
    std::string text;
    for (int column = 1; column <= 80; ++column) {
        const ShowCell& cell = screen.at(row, column);
        if (cell.code == 219 || foreground_of(cell.attribute) == background_of(cell.attribute)) {
            text += ' ';
        } else {
            text += static_cast<char>(ascii_terminal_glyph(cell.code, line_drawing) & 0xFF);
        }
    }
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

bool prompt_in(const std::vector<std::string>& rows) {
    return rows[23].find(prompt_words) != std::string::npos;
}

class ScreenTerm : public ::testing::TestWithParam<const char*> {};

// screen repeats nothing, whatever the description inside says, and has no
// alternate screen by default: every prompt shows the show's own glyphs (in
// the plain locale, as screen's hardcopy keeps only single bytes),
// and at the end the cursor is at the start of the last row, where what the
// shell writes next begins a line of its own.
TEST_P(ScreenTerm, EveryPromptIsTheShowsOwnTextAndTheEndLeavesTheLastRowsStart) {
    ASSERT_TRUE(on_path("screen")) << "screen is needed (scripts/install-deps.sh test)";
    InsideScreen screen(GetParam());
    for (const char* name : prompt_screens) {
        SCOPED_TRACE(name);
        std::vector<std::string> shown;
        ASSERT_TRUE(screen.wait_until([&](const std::vector<std::string>& rows) {
            shown = rows;
            return prompt_in(rows);
        }));
        const ShowScreen wanted = golden_for_this_machine(name);
        for (int row = 1; row <= 25; ++row) {
            EXPECT_EQ(shown[static_cast<std::size_t>(row - 1)], golden_row(wanted, row))
                << "row " << row;
        }
        screen.session().send("k");
        ASSERT_TRUE(screen.wait_until(
            [](const std::vector<std::string>& rows) { return !prompt_in(rows); }));
    }
    std::vector<std::string> after;
    ASSERT_TRUE(screen.wait_until([&](const std::vector<std::string>& rows) {
        after = rows;
        return rows[24].starts_with("END");
    }));
    EXPECT_EQ(after[24], "END0");
    for (int row = 0; row < 24; ++row) {
        EXPECT_EQ(after[static_cast<std::size_t>(row)], "") << "row " << row + 1;
    }
    // And in the terminal's default colours, as screen shows its window
    // outside, the cell under the cursor after the shell's words too.
    ASSERT_TRUE(screen.session().wait_until([](const VtermScreen& outer) {
        return outer.row_text(24).starts_with("END0") && outer.cursor_column() == 4;
    }));
    screen.session().pump(milliseconds(100));
    const VtermScreen& outer = screen.session().screen();
    const VtermScreen plain(1, 1);
    int coloured = 0;
    std::string first;
    for (int row = 0; row < outer.rows(); ++row) {
        for (int column = 0; column < outer.columns(); ++column) {
            const auto cell = outer.cell(row, column);
            const auto fresh = plain.cell(0, 0);
            if (cell.background != fresh.background || cell.foreground != fresh.foreground ||
                cell.background_index != -1 || cell.foreground_index != -1 || cell.reverse) {
                if (coloured++ == 0) {
                    first = std::to_string(row) + "," + std::to_string(column);
                }
            }
        }
    }
    EXPECT_EQ(coloured, 0) << "cells not in the default colours, the first at " << first;
    EXPECT_TRUE(outer.cursor_visible());
}

INSTANTIATE_TEST_SUITE_P(Terms, ScreenTerm, ::testing::Values("screen", "xterm-256color"),
                         [](const auto& info) {
                             std::string name = info.param;
                             std::erase(name, '-');
                             return name;
                         });

}  // namespace
}  // namespace cpushow::testing
