// Bytes on the wire for a whole show: every screen the simulated host
// presents, drawn by our renderer and, on the same terminal description, by
// the curses library's screen optimiser, frame by frame and in total. Both
// outputs are read back through libvterm to check that they show the screens.
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "curses_replay.hpp"
#include "display/cp437.hpp"
#include "simulated_show.hpp"
#include "support/show_driver.hpp"
#include "support/terminal_oracle.hpp"
#include "terminal/output/attribute_looks.hpp"
#include "terminal/output/renderer.hpp"

namespace {

using namespace cpushow;
using bench::CursesCell;
using bench::CursesScreen;

constexpr std::uint8_t full_block = 219;

struct Terminal {
    const char* name;
    std::optional<ColourDepth> depth;  // what COLORTERM would say beside the description
    const char* label;
    // curses draws the same colours: its description has them all (not
    // xterm's or the console's eight) at the depth it says (no COLORTERM).
    bool curses;
    // The terminal has shown that it repeats glyphs, where the description
    // says it does: not inside a multiplexer, whatever TERM says there.
    bool repeats = true;
};

// The depths and capability sets of the terminals people run the show in.
const Terminal terminals[] = {
    {"xterm-256color", {}, "256 colours", true},
    {"xterm-256color", {}, "256, REP unproven", true, false},
    {"xterm-256color", ColourDepth::TrueColour, "24-bit (COLORTERM)", false},
    {"xterm-256color", ColourDepth::TrueColour, "24-bit, no REP", false, false},
    {"xterm-direct", {}, "24-bit", true},
    {"screen-256color", {}, "256 colours", true},
    {"tmux-256color", {}, "256 colours", true},
    {"xterm-16color", {}, "16 colours", true},
    {"xterm-16color", {}, "16, REP unproven", true, false},
    {"xterm", {}, "8 colours", false},
    {"linux", {}, "8 colours", false},
    {"linux-16color", {}, "8, bright by bold", false},
};

const char* depth_name(ColourDepth depth) {
    switch (depth) {
    case ColourDepth::TrueColour:
        return "24-bit";
    case ColourDepth::Colours256:
        return "256";
    case ColourDepth::Colours16:
        return "16";
    case ColourDepth::Colours8:
        return "8";
    case ColourDepth::Monochrome:
        break;
    }
    return "mono";
}

// Where the bytes, fed in frame by frame, fail to show a screen: the first
// frame that does not, or 0 when all do.
std::size_t first_wrong_frame(const std::vector<std::string>& frames, const std::string& start,
                              const std::vector<SimulatedHost::Presentation>& presentations,
                              const TerminalProfile& profile) {
    testing::VtermScreen terminal(screen_rows, screen_columns);
    terminal.feed(start);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        terminal.feed(frames[i]);
        const TextScreen& screen = presentations[i].screen;
        if (!testing::visible_mismatch(terminal, screen.cells(), screen.border(), profile)
                 .empty()) {
            return i + 1;
        }
    }
    return 0;
}

std::vector<std::string> our_frames(const std::vector<SimulatedHost::Presentation>& presentations,
                                    const TerminalProfile& profile) {
    Renderer renderer;
    std::vector<std::string> frames;
    for (const auto& presentation : presentations) {
        frames.push_back(renderer.frame(presentation.screen, profile));
    }
    return frames;
}

// A colour as curses numbers it: the palette index, or 0xRRGGBB on a direct-colour terminal.
int curses_colour(const TerminalColour& colour) {
    if (colour.kind == TerminalColour::Kind::Direct) {
        return (colour.rgb.red << 16) | (colour.rgb.green << 8) | colour.rgb.blue;
    }
    return colour.index;
}

// The screens as a curses program draws them: each code's glyph, each
// attribute in the colours our renderer chooses for it, and the full blocks
// as ours shows them.
std::vector<CursesScreen> curses_screens(
    const std::vector<SimulatedHost::Presentation>& presentations, const TerminalProfile& profile) {
    const auto looks = attribute_looks(profile.depth);
    std::vector<CursesScreen> screens;
    for (const auto& presentation : presentations) {
        CursesScreen cells;
        for (const Cell& cell : presentation.screen.cells()) {
            const Pen& pen = looks[cell.attribute].pen;
            // A steady full block as ours shows it, a blank on its colour.
            if (cell.code == full_block && !pen.blink && !looks[cell.attribute].hidden) {
                cells.push_back(
                    {U' ', curses_colour(pen.foreground), curses_colour(pen.foreground), false});
                continue;
            }
            cells.push_back({cp437::unicode[cell.code], curses_colour(pen.foreground),
                             curses_colour(pen.background), pen.blink});
        }
        screens.push_back(std::move(cells));
    }
    return screens;
}

std::size_t total(const std::vector<std::string>& frames) {
    std::size_t bytes = 0;
    for (const auto& frame : frames) {
        bytes += frame.size();
    }
    return bytes;
}

std::size_t drawn(const std::vector<std::string>& frames) {
    std::size_t count = 0;
    for (const auto& frame : frames) {
        count += frame.empty() ? 0 : 1;
    }
    return count;
}

std::string checked(std::size_t wrong) {
    return wrong == 0 ? "yes" : "no, frame " + std::to_string(wrong);
}

}  // namespace

int main() {
    try {
        const testing::ShowResult show = testing::run_show(testing::ShowSettings{});
        const auto& presentations = show.presentations;

        // Every description is read before the curses library takes one of its own.
        std::vector<TerminalProfile> profiles;
        for (const Terminal& terminal : terminals) {
            profiles.push_back(bench::described_terminal(terminal.name, terminal.depth));
            profiles.back().capabilities.repeat =
                profiles.back().capabilities.repeat && terminal.repeats;
        }

        std::printf("Bytes for a whole show (%zu screens presented), 80x25, UTF-8\n",
                    presentations.size());
        std::printf("%-16s %-19s %6s %9s %9s %6s  %-12s %-12s\n", "TERM", "colours", "frames",
                    "cpushow", "curses", "ratio", "ours shows", "curses shows");
        std::vector<std::string> detail_ours;
        std::vector<std::string> detail_theirs;
        for (std::size_t t = 0; t < profiles.size(); ++t) {
            const TerminalProfile& profile = profiles[t];
            const Terminal& terminal = terminals[t];
            const auto ours = our_frames(presentations, profile);
            const std::string ours_shows =
                checked(first_wrong_frame(ours, {}, presentations, profile));
            std::string theirs_text = "-";
            std::string ratio = "-";
            std::string theirs_shows = "-";
            if (terminal.curses) {
                const auto theirs = bench::curses_replay(terminal.name, screen_rows, screen_columns,
                                                         curses_screens(presentations, profile));
                theirs_text = std::to_string(total(theirs.frames));
                char buffer[16];
                std::snprintf(
                    buffer, sizeof buffer, "%.2f",
                    static_cast<double>(total(ours)) / static_cast<double>(total(theirs.frames)));
                ratio = buffer;
                // Direct colours below 8 are ANSI colours to the description, so
                // its screens read back in the palette's colours: not compared.
                theirs_shows = profile.depth == ColourDepth::TrueColour
                                   ? "not checked"
                                   : checked(first_wrong_frame(theirs.frames, theirs.start,
                                                               presentations, profile));
                if (t == 0) {
                    detail_ours = ours;
                    detail_theirs = theirs.frames;
                }
            }
            std::printf("%-16s %-19s %6zu %9zu %9s %6s  %-12s %-12s\n", terminal.name,
                        terminal.label, drawn(ours), total(ours), theirs_text.c_str(),
                        ratio.c_str(), ours_shows.c_str(), theirs_shows.c_str());
        }

        std::printf("\nFrame by frame, TERM=%s at %s colours (frames that write anything)\n",
                    terminals[0].name, depth_name(profiles[0].depth));
        std::printf("%6s %9s %9s\n", "frame", "cpushow", "curses");
        for (std::size_t i = 0; i < detail_ours.size(); ++i) {
            if (detail_ours[i].empty() && detail_theirs[i].empty()) {
                continue;
            }
            std::printf("%6zu %9zu %9zu\n", i + 1, detail_ours[i].size(), detail_theirs[i].size());
        }
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bytes_bench: %s\n", error.what());
        return 1;
    }
}
