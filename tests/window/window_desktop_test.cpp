// The window on real desktops: any size, full screen on a small display, the
// keys that quit, nothing left behind, failures seen without a terminal.
#include <X11/keysym.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

#include "blinking_screen.hpp"
#include "window_session.hpp"

namespace cpushow::testing {
namespace {

using ::testing::HasSubstr;

// Without a window manager to hold it to any size, the window is resized
// through sizes far below and above the picture's: at each the program is
// still there and draws the title as a window of that size shows it.
TEST(WindowSizes, EverySizeDrawsWithoutAWindowManager) {
    SessionSetup setup;
    setup.screen_width = 4096;
    setup.screen_height = 3072;
    WindowSession session(setup);
    const ShowScreen title = golden_for_this_machine("title_prompt");
    ASSERT_TRUE(session.wait_for_screen(title));
    const IndexedPicture picture = picture_of(title);
    for (const auto& [width, height] : {std::pair{1, 1}, std::pair{200, 100}, std::pair{737, 415},
                                        std::pair{4000, 3000}, std::pair{1600, 1000}}) {
        session.resize(width, height);
        // Reading back and comparing twelve million pixels takes a sanitized
        // test seconds a time at the largest size, so each size has longer.
        const bool drawn = session.wait_until(
            [&, width = width, height = height](const WindowImage& image) {
                return image.width == width && image.height == height &&
                       image_difference(image, picture, border_rgb(title.border), 0).empty();
            },
            3 * failure_timeout);
        ASSERT_FALSE(session.wait_exit(std::chrono::milliseconds(0)))
            << width << "x" << height << ": the program ended: " << session.errors();
        ASSERT_TRUE(drawn) << width << "x" << height << ":\n"
                           << image_difference(session.capture(), picture,
                                               border_rgb(title.border));
    }
}

// The columns the text covers, from the first to the last that is not the
// border colour: all of them blank on the title's first row.
int text_columns(const WindowImage& image, Rgb border) {
    int first = image.width;
    int last = -1;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            if (image.at(x, y) != border) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
        }
    }
    return last - first + 1;
}

// Full screen on a display smaller than twice the picture, under a desktop's
// window manager or with none (where the window covers the display itself):
// the picture fills it, sharply, or by whole numbers only with --whole-scale.
TEST(WindowSizes, FullScreenFillsASmallDisplaySharplyOrByWholeNumbers) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        WindowManager manager;
        Scaling scaling;
        int text_width;  // 720 x 1024 / 738, rounded
    };
    const std::vector<Case> cases = {
        {"sharp", {"--window", "--full-screen"}, WindowManager::Openbox, Scaling::Fill, 999},
        {"whole numbers",
         {"--window", "--full-screen", "--whole-scale"},
         WindowManager::Openbox,
         Scaling::WholeNumbers,
         720},
        {"sharp, no window manager",
         {"--window", "--full-screen"},
         WindowManager::Nobody,
         Scaling::Fill,
         999},
    };
    const ShowScreen title = golden_for_this_machine("title_prompt");
    const IndexedPicture picture = picture_of(title);
    const Rgb border = border_rgb(title.border);
    for (const Case& test : cases) {
        SessionSetup setup;
        setup.arguments = test.arguments;
        setup.manager = test.manager;
        setup.screen_width = 1024;
        setup.screen_height = 600;
        WindowSession session(setup);
        ASSERT_TRUE(session.wait_until([&](const WindowImage& image) {
            return image.width == 1024 && image.height == 600 &&
                   image_difference(image, picture, border, 0, test.scaling).empty();
        })) << test.name
            << ": " << session.capture().width << "x" << session.capture().height << "\n"
            << image_difference(session.capture(), picture, border, 8, test.scaling);
        // The blend at each end may take the border's colour or not.
        EXPECT_NEAR(text_columns(session.capture(), border), test.text_width, 2) << test.name;
    }
}

// With no window manager F11 makes the window cover the display, and
// gives it back its place and size again.
TEST(WindowSizes, WithoutAWindowManagerF11CoversTheDisplayAndGivesItBack) {
    SessionSetup setup;
    setup.screen_width = 1024;
    setup.screen_height = 600;
    WindowSession session(setup);
    const ShowScreen title = golden_for_this_machine("title_prompt");
    const IndexedPicture picture = picture_of(title);
    const Rgb border = border_rgb(title.border);
    ASSERT_TRUE(session.wait_for_screen(title));
    const WindowImage opened = session.capture();
    for (const std::pair<int, int>& size :
         {std::pair{1024, 600}, std::pair{opened.width, opened.height}}) {
        const int width = size.first;
        const int height = size.second;
        session.press(XK_F11);
        ASSERT_TRUE(session.wait_until([&](const WindowImage& image) {
            return image.width == width && image.height == height &&
                   image_difference(image, picture, border, 0).empty();
        })) << width
            << "x" << height << ": " << session.capture().width << "x" << session.capture().height;
    }
}

// Ctrl-C in the window ends the show as it does in a terminal, by SIGINT (a
// shell shows 130), at a prompt or while only the clock can end a wait;
// Alt+F4 closes the window, from the window manager or, with none, by the
// program itself, and the show ends with 0.
TEST(WindowQuitting, CtrlCEndsItAsSigintAndAltF4ClosesIt) {
    struct Case {
        const char* name;
        WindowManager manager;
        bool at_prompt;
        unsigned long modifier;
        unsigned long key;
        ExitStatus wanted;
    };
    const std::vector<Case> cases = {
        {"Ctrl-C at the title prompt", WindowManager::Nobody, true, XK_Control_L, XK_c,
         ExitStatus::killed_by(SIGINT)},
        {"Ctrl-C in the banner's pause", WindowManager::Nobody, false, XK_Control_L, XK_c,
         ExitStatus::killed_by(SIGINT)},
        {"Ctrl-C under openbox", WindowManager::Openbox, true, XK_Control_L, XK_c,
         ExitStatus::killed_by(SIGINT)},
        {"Alt+F4 with no window manager", WindowManager::Nobody, true, XK_Alt_L, XK_F4,
         ExitStatus::exited(0)},
        {"Alt+F4 under openbox", WindowManager::Openbox, true, XK_Alt_L, XK_F4,
         ExitStatus::exited(0)},
    };
    for (const Case& test : cases) {
        SessionSetup setup;
        setup.manager = test.manager;
        WindowSession session(setup);
        if (test.at_prompt) {
            ASSERT_TRUE(session.wait_for_screen(golden_for_this_machine("title_prompt")))
                << test.name;
        } else {
            session.window();
        }
        session.press_with(test.modifier, test.key);
        EXPECT_EQ(session.wait_exit(), test.wanted) << test.name;
        EXPECT_EQ(session.errors(), "") << test.name;
    }
}

// Started by nohup or with SIGINT ignored (trap '' INT, a background job of
// a shell without job control), the window goes on through those signals;
// SIGTERM, not ignored, still ends it by that signal.
TEST(WindowQuitting, SignalsIgnoredAtTheStartAreLeftIgnored) {
    SessionSetup setup;
    setup.ignored_signals = {SIGHUP, SIGINT};
    WindowSession session(setup);
    ASSERT_TRUE(session.wait_for_screen(golden_for_this_machine("title_prompt")));
    session.send_signal(SIGHUP);
    session.send_signal(SIGINT);
    session.press(XK_space);
    ASSERT_TRUE(session.wait_for_screen(golden_for_this_machine("pattern_prompt")))
        << "ended: " << session.wait_exit(std::chrono::milliseconds(0)).has_value();
    session.send_signal(SIGTERM);
    EXPECT_EQ(session.wait_exit(), ExitStatus::killed_by(SIGTERM));
    EXPECT_EQ(session.errors(), "");
}

// Started without a session bus, the window starts none (a stand-in for the
// bus's launcher on the path would say so, and leave a process behind);
// once it has ended no process of it is left, and its error output holds
// nothing it did not write.
TEST(WindowLeavesNothing, NoProcessOutlivesTheShowAndStderrHoldsOnlyItsOwnWords) {
    const std::filesystem::path folder =
        std::filesystem::path(::testing::TempDir()) / "launcher-stand-in";
    std::filesystem::create_directories(folder);
    const std::filesystem::path launcher = folder / "dbus-launch";
    const std::filesystem::path ran = folder / "ran";
    std::filesystem::remove(ran);
    {
        std::ofstream script(launcher);
        script << "#!/bin/sh\ntouch '" << ran.string()
               << "'\nsleep 60 </dev/null >/dev/null 2>&1 &\nexit 1\n";
    }
    std::filesystem::permissions(launcher, std::filesystem::perms::owner_all);
    const std::vector<pid_t> before = stray_processes({});
    {
        SessionSetup setup;
        setup.environment = {"PATH=" + folder.string() + ":/usr/bin:/bin"};
        WindowSession session(setup);
        ASSERT_TRUE(session.wait_for_screen(golden_for_this_machine("title_prompt")));
        session.press(XK_space);
        session.close_window();
        EXPECT_EQ(session.wait_exit(), ExitStatus::exited(0));
        EXPECT_EQ(session.errors(), "");
        std::vector<pid_t> known = before;
        for (const pid_t own : session.own_processes()) {
            known.push_back(own);
        }
        EXPECT_THAT(stray_processes(known), ::testing::IsEmpty());
    }
    EXPECT_FALSE(std::filesystem::exists(ran)) << "the bus's launcher was started";
}

// Started with its error output going elsewhere than a terminal (as from a
// desktop menu), a window that cannot start also says why in a message box;
// the program ends once the box is closed, with 1 and its one line.
TEST(WindowFailure, WithoutATerminalAFailureAlsoShowsInAMessageBox) {
    WindowSession session({"--window", "--font", "/nonexistent.psf"});
    session.window();  // the box, titled as the program's window is
    EXPECT_FALSE(session.wait_exit(std::chrono::milliseconds(0))) << "ended before the box closed";
    session.close_window();
    EXPECT_EQ(session.wait_exit(), ExitStatus::exited(1));
    EXPECT_THAT(session.errors(), HasSubstr("/nonexistent.psf: No such file or directory"));
}

// With every event type of the program's given out, signals could not wake
// the window's wait: the window says so and does not open.
TEST(WindowFailure, NoEventTypeLeftForSignalsIsSaid) {
    SessionSetup setup;
    setup.arguments = {"--no-event-types-left"};
    setup.binary = CPUSHOW_BLINKING_WINDOW;
    WindowSession session(setup);
    EXPECT_EQ(session.wait_exit(), ExitStatus::exited(1));
    EXPECT_EQ(session.errors(),
              "blinking_window: cannot open a window: SDL has no event type left for signals\n");
}

enum class Seen { Shown, Hidden, Neither };

// Which phase of the blink the window shows, from the pixels where the two
// phases differ (the blinking glyphs); Neither while it is half drawn.
Seen phase_shown(const WindowImage& image, const IndexedPicture& shown,
                 const IndexedPicture& hidden) {
    const Placement place = placement_for(image.width, image.height, {shown.width, shown.height});
    bool as_shown = true;
    bool as_hidden = true;
    for (int y = 0; y < shown.height; ++y) {
        for (int x = 0; x < shown.width; ++x) {
            if (shown.index_at(x, y) == hidden.index_at(x, y)) {
                continue;
            }
            const Rgb pixel = image.at(place.left + x * place.scale, place.top + y * place.scale);
            as_shown = as_shown && pixel == shown.rgb_at(x, y);
            as_hidden = as_hidden && pixel == hidden.rgb_at(x, y);
        }
    }
    return as_shown ? Seen::Shown : as_hidden ? Seen::Hidden : Seen::Neither;
}

// The blinking cells of a screen show their glyphs and then their background
// alone, in turn, at the VGA's rate (16 frames of 70 a second each way),
// while the cells that do not blink stay as they are: read back from the
// window host's own window, as no scene of the show blinks.
TEST(WindowBlink, BlinkingCellsAlternateAtTheVgasRate) {
    SessionSetup setup;
    setup.arguments = {};
    setup.binary = CPUSHOW_BLINKING_WINDOW;
    WindowSession session(setup);
    const TextScreen::Cells cells = blinking_cells();
    const IndexedPicture shown = vga_picture(vga_font(), cells, blinking_border, BlinkPhase::Shown);
    const IndexedPicture hidden =
        vga_picture(vga_font(), cells, blinking_border, BlinkPhase::Hidden);
    ASSERT_NE(shown, hidden);
    const Rgb bar = border_rgb(blinking_border);
    // Each phase exactly, the whole window, one screenshot after the other.
    for (const IndexedPicture* picture : {&shown, &hidden, &shown}) {
        ASSERT_TRUE(session.wait_until([&](const WindowImage& image) {
            return image_difference(image, *picture, bar, 0).empty();
        })) << image_difference(session.capture(), *picture, bar);
    }
    // Then the changes as they are drawn: over ten of them, the time from
    // one to the next is the phase's length, whatever the delay in reading.
    constexpr int changes = 10;
    std::vector<std::chrono::steady_clock::time_point> seen_at;
    Seen last = Seen::Neither;
    ASSERT_TRUE(session.wait_until(
        [&](const WindowImage& image) {
            const Seen now = phase_shown(image, shown, hidden);
            if (now != Seen::Neither && now != last) {
                if (last != Seen::Neither) {
                    seen_at.push_back(std::chrono::steady_clock::now());
                }
                last = now;
            }
            return seen_at.size() > changes;
        },
        std::chrono::milliseconds(10 * changes * 229)))
        << seen_at.size() << " changes seen";
    const double each_ms =
        std::chrono::duration<double, std::milli>(seen_at.back() - seen_at.front()).count() /
        changes;
    constexpr double wanted_ms = 1000.0 * 16 / 70;  // 16 frames at 70 a second: 228.6
    EXPECT_NEAR(each_ms, wanted_ms, wanted_ms * 0.15);
    session.press(XK_space);
    EXPECT_EQ(session.wait_exit(), ExitStatus::exited(0));
}

}  // namespace
}  // namespace cpushow::testing
