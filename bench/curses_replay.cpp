// The peer for the byte counts: the curses library's screen optimiser (a
// newterm screen on a file, as a program built on it would draw the show).
// Its header defines macros for common words, so it comes last.
#include "curses_replay.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <stdexcept>
#include <utility>

#define NCURSES_NOMACROS
#define NCURSES_WIDECHAR 1
#include <curses.h>

namespace cpushow::bench {

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The bytes written to `file` since `offset`, which moves past them.
std::string written_since(std::FILE* file, off_t& offset) {
    std::fflush(file);
    struct stat status {};
    if (fstat(fileno(file), &status) != 0) {
        throw std::runtime_error("cannot stat the replay's output file");
    }
    std::string bytes(static_cast<std::size_t>(status.st_size - offset), '\0');
    if (!bytes.empty() && pread(fileno(file), bytes.data(), bytes.size(), offset) !=
                              static_cast<ssize_t>(bytes.size())) {
        throw std::runtime_error("cannot read the replay's output file");
    }
    offset = status.st_size;
    return bytes;
}

}  // namespace

CursesReplay curses_replay(const char* term, int rows, int columns,
                           const std::vector<CursesScreen>& screens) {
    // The library takes the size from the environment where the output is no terminal.
    setenv("LINES", std::to_string(rows).c_str(), 1);
    setenv("COLUMNS", std::to_string(columns).c_str(), 1);
    if (std::setlocale(LC_ALL, "C.UTF-8") == nullptr) {
        throw std::runtime_error("no C.UTF-8 locale for the curses replay");
    }
    const File out{std::tmpfile()};
    const File in{std::fopen("/dev/null", "r")};
    if (!out || !in) {
        throw std::runtime_error("cannot open the curses replay's files");
    }
    SCREEN* screen = newterm(term, out.get(), in.get());
    if (screen == nullptr) {
        throw std::runtime_error(std::string("curses cannot take the terminal type ") + term);
    }
    set_term(screen);
    start_color();
    nonl();  // lets the optimiser move down with a line feed
    curs_set(0);
    leaveok(stdscr, TRUE);  // no cursor move after each refresh

    CursesReplay replay;
    off_t offset = 0;
    replay.start = written_since(out.get(), offset);
    std::map<std::pair<int, int>, int> pairs;
    for (const CursesScreen& cells : screens) {
        for (int row = 0; row < rows; ++row) {
            for (int column = 0; column < columns; ++column) {
                const CursesCell& cell =
                    cells[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) +
                          static_cast<std::size_t>(column)];
                const auto colours = std::make_pair(cell.foreground, cell.background);
                auto found = pairs.find(colours);
                if (found == pairs.end()) {
                    const int pair = static_cast<int>(pairs.size()) + 1;
                    if (init_extended_pair(pair, cell.foreground, cell.background) != OK) {
                        throw std::runtime_error("curses refuses a colour pair");
                    }
                    found = pairs.emplace(colours, pair).first;
                }
                int pair = found->second;
                const wchar_t text[2] = {static_cast<wchar_t>(cell.glyph), L'\0'};
                cchar_t character{};
                setcchar(&character, text, cell.blink ? A_BLINK : A_NORMAL, 0, &pair);
                // The bottom-right cell cannot move the cursor on, which is no fault here.
                mvwadd_wch(stdscr, row, column, &character);
            }
        }
        wrefresh(stdscr);
        replay.frames.push_back(written_since(out.get(), offset));
    }
    endwin();
    delscreen(screen);
    return replay;
}

}  // namespace cpushow::bench
