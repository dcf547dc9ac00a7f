#include <X11/keysym.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "e2e/captured_run.hpp"
#include "window_session.hpp"

namespace cpushow::testing {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;

const char* const prompt_names[] = {"title_prompt", "pattern_prompt", "report_prompt",
                                    "contact_prompt"};

// At each prompt the window shows exactly the VGA's picture of that prompt's
// golden screen, border band and bars in the scene's border colour; a key
// pressed through the X server answers it, and after the last the show ends
// with 0.
TEST(WindowShow, EachPromptShowsItsGoldenScreenAsTheVgaDoesAndAKeyAnswersIt) {
    WindowSession session;
    for (const char* name : prompt_names) {
        const ShowScreen golden = golden_for_this_machine(name);
        ASSERT_TRUE(session.wait_for_screen(golden))
            << name << ":\n"
            << image_difference(session.capture(), picture_of(golden), border_rgb(golden.border));
        session.press(XK_space);
    }
    EXPECT_EQ(session.wait_exit(), ExitStatus::exited(0));
}

// The window shows the screen as it is when the pattern prompt comes: all but
// its bottom line.
bool shows_pattern_backdrop(const WindowImage& image) {
    const ShowScreen golden = golden_for_this_machine("pattern_prompt");
    const Placement place = placement_for(image.width, image.height, picture_size({}));
    const IndexedPicture picture = picture_of(golden);
    // One cell of the backdrop, row 2 column 2, pixel for pixel.
    for (int y = 0; y < cell_height; ++y) {
        for (int x = 0; x < cell_width; ++x) {
            const int px = border_width + cell_width + x;
            const int py = border_height + cell_height + y;
            if (image.at(place.left + px * place.scale, place.top + py * place.scale) !=
                picture.rgb_at(px, py)) {
                return false;
            }
        }
    }
    return true;
}

// Shift alone ends the backdrop's two-second pause, and the prompt that
// follows does not take it for an answer: it waits for a real key, which
// brings the report.
TEST(WindowShow, AModifierAloneEndsThePatternPauseAndThePromptThenWaits) {
    WindowSession session;
    ASSERT_TRUE(session.wait_for_screen(golden_for_this_machine("title_prompt")));
    session.press(XK_space);
    ASSERT_TRUE(session.wait_until(shows_pattern_backdrop));
    const auto backdrop = std::chrono::steady_clock::now();
    session.press(XK_Shift_L);
    const ShowScreen pattern = golden_for_this_machine("pattern_prompt");
    ASSERT_TRUE(session.wait_for_screen(pattern));
    EXPECT_LT(std::chrono::steady_clock::now() - backdrop, 1500ms)
        << "the prompt came when the pause ran out, not at the Shift";
    // Nothing answers the prompt meanwhile: it stays, whatever is drawn.
    const IndexedPicture prompt = picture_of(pattern);
    EXPECT_FALSE(session.wait_until(
        [&](const WindowImage& image) {
            return !image_difference(image, prompt, border_rgb(pattern.border), 0).empty();
        },
        500ms))
        << "the Shift answered the prompt";
    session.press(XK_Return);
    EXPECT_TRUE(session.wait_for_screen(golden_for_this_machine("report_prompt")));
}

// Closed at a prompt, or as soon as it shows (in the title's banner pause
// and curtain wipe, waits that only the clock ends), the window ends the show
// at once with 0.
TEST(WindowShow, ClosingTheWindowEndsTheShowAtOnceWithZero) {
    {
        WindowSession session;
        ASSERT_TRUE(session.wait_for_screen(golden_for_this_machine("title_prompt")));
        session.close_window();
        EXPECT_EQ(session.wait_exit(), ExitStatus::exited(0)) << "at the title prompt";
    }
    {
        WindowSession session;
        session.close_window();
        EXPECT_EQ(session.wait_exit(), ExitStatus::exited(0)) << "at the start";
    }
}

// Whatever size the window is given, the picture is as large as keeps its
// shape (sharp where the scale is not whole), or with --whole-scale by the
// largest whole number, centred, and everything around it is border colour.
TEST(WindowShow, AResizeShowsThePictureAsLargeAsFitsOrByWholeNumbers) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        Scaling scaling;
    };
    const std::vector<Case> cases = {
        {"filling", {"--window"}, Scaling::Fill},
        {"whole numbers", {"--window", "--whole-scale"}, Scaling::WholeNumbers},
    };
    const ShowScreen title = golden_for_this_machine("title_prompt");
    const IndexedPicture picture = picture_of(title);
    const Rgb bar = border_rgb(title.border);
    for (const Case& test : cases) {
        WindowSession session(test.arguments);
        ASSERT_TRUE(session.wait_for_screen(title)) << test.name;
        // It opens at the largest whole scale that fits the 2000x1400 screen: 2.
        const WindowImage opened = session.capture();
        EXPECT_EQ(opened.width, 2 * picture_size({}).width) << test.name;
        EXPECT_EQ(opened.height, 2 * picture_size({}).height) << test.name;
        for (const auto& [width, height] :
             {std::pair{1600, 1000}, std::pair{1000, 900}, std::pair{1900, 1300}}) {
            session.resize(width, height);
            ASSERT_TRUE(session.wait_until([&, width = width,
                                            height = height](const WindowImage& image) {
                return image.width == width && image.height == height &&
                       image_difference(image, picture, bar, 0, test.scaling).empty();
            })) << test.name
                << " at " << width << "x" << height << ":\n"
                << image_difference(session.capture(), picture, bar, 8, test.scaling);
        }
    }
}

// F11 and Alt+Enter make the window cover the screen and give it back its
// size, the picture scaled up and down with it, and neither reaches the show:
// the title prompt still waits, and only a real key answers it.
TEST(WindowShow, F11AndAltEnterToggleFullScreenAndNeverReachTheShow) {
    WindowSession session({"--window"}, {}, true);
    const ShowScreen title = golden_for_this_machine("title_prompt");
    ASSERT_TRUE(session.wait_for_screen(title));
    const WindowImage opened = session.capture();
    Display* display = session.display().connection();
    const int screen_width = DisplayWidth(display, DefaultScreen(display));
    const int screen_height = DisplayHeight(display, DefaultScreen(display));
    struct Toggle {
        const char* name;
        bool alt_enter;
        int width;
        int height;
    };
    const std::vector<Toggle> toggles = {
        {"F11 on", false, screen_width, screen_height},
        {"F11 off", false, opened.width, opened.height},
        {"Alt+Enter on", true, screen_width, screen_height},
        {"Alt+Enter off", true, opened.width, opened.height},
    };
    for (const Toggle& toggle : toggles) {
        if (toggle.alt_enter) {
            session.press_with(XK_Alt_L, XK_Return);
        } else {
            session.press(XK_F11);
        }
        // Had the key reached the show, the title would have given way.
        ASSERT_TRUE(session.wait_until([&](const WindowImage& image) {
            return image.width == toggle.width && image.height == toggle.height &&
                   image_difference(image, picture_of(title), border_rgb(title.border), 0).empty();
        })) << toggle.name
            << ": " << session.capture().width << "x" << session.capture().height << "\n"
            << image_difference(session.capture(), picture_of(title), border_rgb(title.border));
    }
    session.press(XK_space);
    EXPECT_TRUE(session.wait_until(shows_pattern_backdrop)) << "a real key no longer answers";
}

// The options that change the window's picture, each at its title prompt:
// the 4:3 aspect's taller picture, and full screen from the start.
TEST(WindowShow, TheAspectAndFullScreenOptionsShowTheTitleAsTheyShould) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        Aspect aspect;
        bool covers_screen;
    };
    const std::vector<Case> cases = {
        {"--aspect 4:3", {"--window", "--aspect", "4:3"}, Aspect::FourByThree, false},
        {"--full-screen", {"--window", "--full-screen"}, Aspect::SquarePixels, true},
    };
    const ShowScreen title = golden_for_this_machine("title_prompt");
    for (const Case& test : cases) {
        WindowSession session(test.arguments, {}, true);
        Display* display = session.display().connection();
        const int screen_width = DisplayWidth(display, DefaultScreen(display));
        const int screen_height = DisplayHeight(display, DefaultScreen(display));
        const IndexedPicture picture = picture_of(title, BlinkPhase::Shown, test.aspect);
        EXPECT_TRUE(session.wait_until([&](const WindowImage& image) {
            return (!test.covers_screen ||
                    (image.width == screen_width && image.height == screen_height)) &&
                   image_difference(image, picture, border_rgb(title.border), 0).empty();
        })) << test.name
            << ": " << session.capture().width << "x" << session.capture().height << "\n"
            << image_difference(session.capture(), picture, border_rgb(title.border));
    }
}

struct EndingSignal {
    const char* name;
    int signo;
};
void PrintTo(const EndingSignal& ending, std::ostream* out) { *out << ending.name; }

class WindowSignals : public ::testing::TestWithParam<EndingSignal> {};

// The window closes and the program ends by the signal itself, so that a
// shell sees it (as 128 + N) and a shell loop stops.
TEST_P(WindowSignals, AnEndingSignalEndsTheShowByThatSignal) {
    WindowSession session;
    ASSERT_TRUE(session.wait_for_screen(golden_for_this_machine("title_prompt")));
    session.send_signal(GetParam().signo);
    EXPECT_EQ(session.wait_exit(), ExitStatus::killed_by(GetParam().signo));
}

INSTANTIATE_TEST_SUITE_P(Signals, WindowSignals,
                         ::testing::Values(EndingSignal{"SIGTERM", SIGTERM},
                                           EndingSignal{"SIGINT", SIGINT},
                                           EndingSignal{"SIGHUP", SIGHUP},
                                           EndingSignal{"SIGUSR1", SIGUSR1}),
                         [](const auto& info) { return std::string(info.param.name); });

// Without a display or without the font the window cannot open: one line
// that says what is missing and how to get it, and exit 1.
TEST(WindowRefusal, NoDisplayOrNoFontSaysWhatIsMissing) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::vector<std::string> environment;
        const char* says;
    };
    const std::vector<Case> cases = {
        {"no display",
         {"--window"},
         {},
         "cpushow: cannot open a window: neither DISPLAY nor WAYLAND_DISPLAY is set\n"},
        // Without a runtime folder: nothing but the one line all the same.
        {"a display that is not there",
         {"--window"},
         {"DISPLAY=:65000"},
         "the display :65000 cannot be reached"},
        // The Wayland library's own complaint kept off: the program's line alone.
        {"a Wayland display without a runtime folder",
         {"--window"},
         {"WAYLAND_DISPLAY=x"},
         "cpushow: cannot open a window on x: XDG_RUNTIME_DIR is not set\n"},
        {"a Wayland display with a runtime folder that is no full path",
         {"--window"},
         {"WAYLAND_DISPLAY=wayland-0", "XDG_RUNTIME_DIR=run"},
         "cpushow: cannot open a window on wayland-0: XDG_RUNTIME_DIR is no full path\n"},
        {"both displays, neither there, no runtime folder",
         {"--window"},
         {"WAYLAND_DISPLAY=x", "DISPLAY=:65000"},
         "cpushow: cannot open a window: the display :65000 cannot be reached\n"},
        {"a font that is not there",
         {"--window", "--font", "/nonexistent.psf"},
         {},
         "cpushow: --font /nonexistent.psf: No such file or directory\n"},
        {"a font named by an empty argument",
         {"--window", "--font", ""},
         {},
         "cpushow: --font '': the name is empty; give the font's file\n"},
        {"a font that is not a font",
         {"--window", "--font", "/etc/hostname"},
         {},
         "not a PSF font"},
    };
    for (const Case& test : cases) {
        TerminalEnvironment environment;
        environment.others = test.environment;
        const CapturedRun run = run_captured(test.arguments, {}, environment);
        EXPECT_EQ(run.status, ExitStatus::exited(1)) << test.name;
        EXPECT_THAT(run.err, HasSubstr(test.says)) << test.name;
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << test.name << ": " << run.err;
        EXPECT_LE(run.err.size(), 81U) << test.name << ": wider than 80 columns: " << run.err;
    }
}

// With neither a terminal nor an option, a display means a window (as from a
// desktop launcher).
TEST(WindowChoice, WithoutATerminalADisplayOpensTheWindow) {
    WindowSession session(std::vector<std::string>{});
    EXPECT_TRUE(session.wait_for_screen(golden_for_this_machine("title_prompt")));
}

}  // namespace
}  // namespace cpushow::testing
