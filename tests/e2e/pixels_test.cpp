// The show as pictures in a pseudo-terminal that says it takes them (sixel in
// its device attributes, or an answer to the kitty graphics query) and gives
// its size in pixels; read back by decoding what the program wrote. And the
// show as text, with a line saying why, where the terminal proves nothing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "e2e/multiplexer.hpp"
#include "e2e/pty_session.hpp"
#include "e2e/show_screens.hpp"
#include "e2e/terminal_checks.hpp"
#include "support/picture_screens.hpp"
#include "support/picture_terminal.hpp"
#include "terminal/common/picture_facts.hpp"
#include "terminal/common/terminal_modes.hpp"

namespace cpushow::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr int cell_width = 10;
constexpr int cell_height = 20;

// A terminal's answers: to the kitty query where it speaks the protocol, and
// the device attributes, with a 4 where it draws sixel.
// With `cell_size`, it answers CSI 16 t too, with the cell's size in pixels.
std::function<std::string(std::string_view)> answers_of(std::optional<PictureProtocol> protocol,
                                                        bool cell_size = false) {
    return [protocol, cell_size](std::string_view bytes) {
        std::string answer;
        if (cell_size && bytes.find("\x1b[16t") != std::string_view::npos) {
            answer +=
                "\x1b[6;" + std::to_string(cell_height) + ";" + std::to_string(cell_width) + "t";
        }
        if (protocol == PictureProtocol::Kitty && bytes.find(",a=q,") != std::string_view::npos) {
            answer += "\x1b_Gi=" + std::to_string(kitty_query_id) + ";OK\x1b\\";
        }
        if (bytes.find("\x1b[c") != std::string_view::npos) {
            answer += protocol == PictureProtocol::Sixel ? "\x1b[?62;4;22c" : "\x1b[?62;22c";
        }
        return answer;
    };
}

// The program's output decoded as pictures, a whole frame at a time.
class PictureReader {
public:
    // `from`: the output before this is not read (what came before a resize).
    PictureReader(PtySession& session, int rows, int columns, std::size_t from = 0)
        : session_(session), terminal_(columns, rows, cell_width, cell_height), fed_(from) {}

    PictureTerminal& terminal() { return terminal_; }

    // Decodes what has come up to the end of the last whole frame (or all of
    // it, once the program has ended).
    void take(bool all = false) {
        const std::string& out = session_.output();
        const std::string_view end_mark = terminal_modes::synchronised_end;
        std::size_t end = out.size();
        if (!all) {
            const std::size_t mark = out.rfind(end_mark);
            end = mark == std::string::npos ? 0 : mark + end_mark.size();
        }
        if (end > fed_) {
            terminal_.feed(std::string_view(out).substr(fed_, end - fed_));
            fed_ = end;
        }
    }

    // Until the terminal shows `wanted`; false when it does not in time.
    bool wait_for(const std::vector<Rgb>& wanted) {
        const auto give_up = std::chrono::steady_clock::now() + failure_timeout;
        while (std::chrono::steady_clock::now() < give_up) {
            take();
            if (terminal_.shown() == wanted) {
                return true;
            }
            session_.pump(std::chrono::milliseconds(200));
        }
        return false;
    }

private:
    PtySession& session_;
    PictureTerminal terminal_;
    std::size_t fed_ = 0;
};

struct PixelsCase {
    const char* name;
    PictureProtocol protocol;
    int rows;
    int columns;
};
void PrintTo(const PixelsCase& value, std::ostream* out) { *out << value.name; }

const PixelsCase pixels_cases[] = {
    {"SixelIn80x25", PictureProtocol::Sixel, 25, 80},
    {"KittyIn80x25", PictureProtocol::Kitty, 25, 80},
    // Room for scale 2 in kitty; sixel, without the last row, keeps scale 1.
    {"KittyAtScale2In150x42", PictureProtocol::Kitty, 42, 150},
    {"SixelIn150x42", PictureProtocol::Sixel, 42, 150},
};

class PixelsShow : public ::testing::TestWithParam<PixelsCase> {};

// Each prompt is the VGA picture of its golden screen, the keys step on as
// in text mode, and the end leaves no picture: the alternate screen is left
// and the kitty image deleted.
TEST_P(PixelsShow, EachPromptIsTheVgaPictureAndTheEndLeavesNoPicture) {
    const PixelsCase& show = GetParam();
    PtySession session({.rows = show.rows,
                        .columns = show.columns,
                        .cell_width = cell_width,
                        .cell_height = cell_height,
                        .arguments = {"--pixels"}});
    session.answer_output = answers_of(show.protocol);
    PictureReader reader(session, show.rows, show.columns);
    for (const char* name : prompt_screens) {
        SCOPED_TRACE(name);
        const ShowScreen wanted = golden_for_this_machine(name);
        const std::vector<Rgb> picture =
            expected_screen(cells_of(wanted), wanted.border, BlinkPhase::Shown,
                            {show.rows, show.columns}, {cell_width, cell_height}, show.protocol);
        ASSERT_TRUE(reader.wait_for(picture))
            << pixel_difference(reader.terminal().shown(), picture, show.columns * cell_width);
        session.send("k");
    }
    EXPECT_EQ(session.wait_exit(), ExitStatus::exited(0));
    reader.take(true);
    EXPECT_EQ(reader.terminal().kitty_images(), 0U);
    const std::vector<Rgb> cleared(reader.terminal().shown().size());
    EXPECT_TRUE(reader.terminal().shown() == cleared);
    EXPECT_THAT(session.output(), Not(HasSubstr("--pixels:")));
    EXPECT_EQ(given_back_faults(session), "");
}

INSTANTIATE_TEST_SUITE_P(Terminals, PixelsShow, ::testing::ValuesIn(pixels_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A resize draws the whole picture again for the new size, at its scale.
TEST(PixelsShow, AResizeDrawsTheWholePictureAgainForTheNewSize) {
    for (const PictureProtocol protocol : {PictureProtocol::Sixel, PictureProtocol::Kitty}) {
        SCOPED_TRACE(protocol == PictureProtocol::Sixel ? "sixel" : "kitty");
        PtySession session(
            {.cell_width = cell_width, .cell_height = cell_height, .arguments = {"--pixels"}});
        session.answer_output = answers_of(protocol);
        const ShowScreen title = golden_for_this_machine("title_prompt");
        PictureReader reader(session, 25, 80);
        ASSERT_TRUE(
            reader.wait_for(expected_screen(cells_of(title), title.border, BlinkPhase::Shown,
                                            {25, 80}, {cell_width, cell_height}, protocol)));
        const std::size_t before = session.output().size();
        session.resize(44, 160);
        PictureReader resized(session, 44, 160, before);
        const std::vector<Rgb> bigger =
            expected_screen(cells_of(title), title.border, BlinkPhase::Shown, {44, 160},
                            {cell_width, cell_height}, protocol);
        EXPECT_TRUE(resized.wait_for(bigger))
            << pixel_difference(resized.terminal().shown(), bigger, 160 * cell_width);
        session.signal(SIGTERM);
        EXPECT_EQ(session.wait_exit(), ExitStatus::killed_by(SIGTERM));
    }
}

// Suspended (Ctrl-Z), the show leaves no kitty image or picture behind for
// the shell; continued, it draws the whole picture again.
TEST(PixelsShow, ASuspendLeavesNoPictureAndTheContinueDrawsItAgain) {
    PtySession session({.cell_width = cell_width,
                        .cell_height = cell_height,
                        .arguments = {"--pixels"},
                        .job_control = true});
    session.answer_output = answers_of(PictureProtocol::Kitty);
    const ShowScreen title = golden_for_this_machine("title_prompt");
    const std::vector<Rgb> picture =
        expected_screen(cells_of(title), title.border, BlinkPhase::Shown, {25, 80},
                        {cell_width, cell_height}, PictureProtocol::Kitty);
    PictureReader reader(session, 25, 80);
    ASSERT_TRUE(reader.wait_for(picture));
    session.send("\x1a");  // Ctrl-Z
    ASSERT_TRUE(session.wait_stopped());
    reader.take(true);
    EXPECT_EQ(reader.terminal().kitty_images(), 0U);
    session.continue_in_foreground();
    ASSERT_TRUE(session.wait_continued());
    EXPECT_TRUE(reader.wait_for(picture));
    EXPECT_EQ(reader.terminal().kitty_images(), 25U);  // a row of cells each
    session.signal(SIGTERM);
    EXPECT_EQ(session.wait_exit(), ExitStatus::killed_by(SIGTERM));
}

// Ended by a signal mid-show, or by a crash, the kitty image is deleted and
// the terminal given back all the same.
TEST(PixelsShow, EveryEndingMidShowLeavesNoKittyImage) {
    const rlimit no_core{0, 0};  // the crash's core file is not wanted
    ::setrlimit(RLIMIT_CORE, &no_core);
    for (const int signo : {SIGTERM, SIGHUP, SIGINT, SIGSEGV}) {
        SCOPED_TRACE(signo);
        PtySession session(
            {.cell_width = cell_width, .cell_height = cell_height, .arguments = {"--pixels"}});
        session.answer_output = answers_of(PictureProtocol::Kitty);
        PictureReader reader(session, 25, 80);
        ASSERT_TRUE(session.wait_until([&](const VtermScreen&) {
            reader.take();
            return reader.terminal().kitty_images() > 0;
        }));
        session.signal(signo);
        EXPECT_EQ(session.wait_exit(), ExitStatus::killed_by(signo));
        reader.take(true);
        EXPECT_EQ(reader.terminal().kitty_images(), 0U);
        EXPECT_EQ(given_back_faults(session), "");
    }
}

struct TextCase {
    const char* name;
    bool answers;      // the terminal answers the device attributes
    int cell_width;    // the pixel size it gives
    const char* note;  // what the program says on leaving
};
void PrintTo(const TextCase& value, std::ostream* out) { *out << value.name; }

const TextCase text_cases[] = {
    // tmux, screen, plain xterm: no 4, no kitty answer.
    {"NoPictures", true, cell_width, "the terminal draws no pictures"},
    {"NoAnswerAtAll", false, cell_width, "the terminal did not answer in time"},
};

class PixelsAsText : public ::testing::TestWithParam<TextCase> {};

// Where the terminal proves no pictures, the show runs as text, exactly as
// without --pixels, and a line on leaving says why.
TEST_P(PixelsAsText, TheShowRunsAsTextAndTheEndSaysWhy) {
    const TextCase& test = GetParam();
    PtySession session(
        {.cell_width = test.cell_width, .cell_height = cell_height, .arguments = {"--pixels"}});
    if (test.answers) {
        session.answer_output = answers_of(std::nullopt);
    }
    session.screen().use_palette(xterm_default_palette);
    const Presentation presentation{ColourDepth::TrueColour, GlyphSet::Utf8};
    for (const char* name : prompt_screens) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(wait_for_next_prompt(session, presentation));
        EXPECT_EQ(screen_difference(session.screen(), golden_for_this_machine(name), presentation),
                  "");
        session.send("k");
    }
    EXPECT_EQ(session.wait_exit(), ExitStatus::exited(0));
    EXPECT_THAT(session.output(), HasSubstr(std::string("cpushow: --pixels: ") + test.note));
    EXPECT_THAT(session.output(), Not(HasSubstr("\x1bP")));
}

INSTANTIATE_TEST_SUITE_P(Terminals, PixelsAsText, ::testing::ValuesIn(text_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A terminal whose size gives no pixels but which answers CSI 16 t is drawn
// on at the cell size it answered.
TEST(PixelsShow, TheCellSizeAnsweredServesWhereTheSizeGivesNoPixels) {
    PtySession session({.arguments = {"--pixels"}});
    session.answer_output = answers_of(PictureProtocol::Sixel, true);
    const ShowScreen title = golden_for_this_machine("title_prompt");
    PictureReader reader(session, 25, 80);
    EXPECT_TRUE(
        reader.wait_for(expected_screen(cells_of(title), title.border, BlinkPhase::Shown, {25, 80},
                                        {cell_width, cell_height}, PictureProtocol::Sixel)));
    session.signal(SIGTERM);
    EXPECT_EQ(session.wait_exit(), ExitStatus::killed_by(SIGTERM));
    EXPECT_THAT(session.output(), Not(HasSubstr("--pixels:")));
}

// A terminal that draws sixel but gives no pixel size cannot be drawn on.
TEST(PixelsAsText, ATerminalWithoutItsPixelSizeGetsTextAndSaysSo) {
    PtySession session({.arguments = {"--pixels"}});
    session.answer_output = answers_of(PictureProtocol::Sixel);
    ASSERT_TRUE(wait_for_next_prompt(session, {ColourDepth::TrueColour, GlyphSet::Utf8}));
    session.send("k");
    session.signal(SIGTERM);
    session.wait_exit();
    EXPECT_THAT(session.output(), HasSubstr("did not say its size in pixels"));
}

// A command's standard output.
std::string output_of(const std::string& command) {
    std::string text;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return text;
    }
    char buffer[4096];
    for (std::size_t count; (count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        text.append(buffer, count);
    }
    ::pclose(pipe);
    return text;
}

std::string file_text(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Inside tmux (a server of the test's own), which answers the device
// attributes itself without a 4 and passes no kitty query on: the show runs
// as text, with nothing of the questions on the screen, and says so.
TEST(PixelsAsText, InTmuxTheShowRunsAsTextWithNothingGarbled) {
    // A machine without tmux fails here, as it does in the multiplexer tests.
    ASSERT_TRUE(on_path("tmux")) << "tmux is needed (scripts/install-deps.sh test)";
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("cpushow-tmux-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string tmux = "tmux -S '" + (folder / "socket").string() + "' -f /dev/null ";
    const std::string command = "'" + program_binary() + "' --pixels 2>'" +
                                (folder / "stderr").string() + "'; echo $? >'" +
                                (folder / "status").string() + "'; sleep 60";
    ASSERT_EQ(std::system((tmux + "new-session -d -x 80 -y 25 \"" + command + "\"").c_str()), 0);
    auto pane = [&] { return output_of(tmux + "capture-pane -p"); };
    const auto give_up = std::chrono::steady_clock::now() + 3 * failure_timeout;
    auto until = [&](const std::function<bool()>& done) {
        while (!done()) {
            if (std::chrono::steady_clock::now() > give_up) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return true;
    };
    EXPECT_TRUE(
        until([&] { return pane().find("PRESS: A Key to Continue...") != std::string::npos; }));
    const std::string title = pane();
    for (const char* junk : {"Gi=", "AAAA", "1;1S", "[c", "?u"}) {
        EXPECT_EQ(title.find(junk), std::string::npos) << junk << " on the screen:\n" << title;
    }
    EXPECT_TRUE(until([&] {
        std::system((tmux + "send-keys ' '").c_str());
        return std::filesystem::exists(folder / "status") && !file_text(folder / "status").empty();
    }));
    std::system((tmux + "kill-server").c_str());
    EXPECT_EQ(file_text(folder / "status"), "0\n");
    EXPECT_EQ(file_text(folder / "stderr"),
              "cpushow: --pixels: the terminal draws no pictures (neither sixel nor the kitty "
              "graphics protocol), so the show ran as text\n");
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

}  // namespace
}  // namespace cpushow::testing
