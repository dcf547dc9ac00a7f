// Makes the README's pictures of the show as the VGA shows it, from a whole
// show on the simulated host: the title's banner, the screen at each later key
// prompt, and an animation of the title's curtain wipe, each step shown for as
// long as it lasts.
//
//   vga_pictures DIRECTORY

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "display/psf_font.hpp"
#include "display/vga_picture.hpp"
#include "png_file.hpp"
#include "support/show_driver.hpp"

namespace {

using namespace cpushow;

constexpr int wipe_steps = 50;
constexpr std::chrono::milliseconds banner_shows_for{1000};  // its pause
constexpr std::chrono::milliseconds blank_shows_for{1500};

std::chrono::milliseconds cycles_as_time(std::int64_t cycles) {
    return std::chrono::milliseconds((cycles * 1000 + timer_hz / 2) / timer_hz);
}

// The banner and the 50 steps of the wipe: the last 51 screens presented
// before the title's prompt. Each step presents once, even one that scrolls a
// half row that was already blank.
std::vector<tools::Frame> curtain_frames(const Font8x16& font, const testing::ShowResult& show) {
    std::vector<const SimulatedHost::Presentation*> screens;
    for (const auto& shown : show.presentations) {
        if (testing::shows_prompt(shown.screen)) {
            break;
        }
        screens.push_back(&shown);
    }
    if (screens.size() < wipe_steps + 1) {
        throw std::runtime_error("the title scene shows fewer screens than its wipe has steps");
    }
    screens.erase(screens.begin(), screens.end() - (wipe_steps + 1));
    std::vector<tools::Frame> frames;
    for (std::size_t i = 0; i < screens.size(); ++i) {
        const TextScreen& screen = screens[i]->screen;
        const auto shows_for = i == 0 ? banner_shows_for
                               : i + 1 < screens.size()
                                   ? cycles_as_time(screens[i + 1]->cycle - screens[i]->cycle)
                                   : blank_shows_for;
        frames.push_back(
            {vga_picture(font, screen.cells(), screen.border(), BlinkPhase::Shown), shows_for});
    }
    return frames;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: vga_pictures DIRECTORY\n", stderr);
        return 2;
    }
    try {
        const std::string directory = argv[1];
        const Font8x16 font = load_psf_font(default_font_path);
        const testing::ShowResult show = testing::run_show({});
        const std::vector<std::string> names = {"title", "pattern", "report", "contact"};
        if (show.prompts.size() != names.size()) {
            throw std::runtime_error("the show did not stop at its four prompts");
        }
        const std::vector<tools::Frame> curtain = curtain_frames(font, show);
        // The title's prompt comes on a wiped screen; its picture is the banner.
        tools::write_png(directory + "/vga-title.png", curtain.front().picture);
        for (std::size_t i = 1; i < names.size(); ++i) {
            const TextScreen& screen = show.prompts[i].screen;
            tools::write_png(directory + "/vga-" + names[i] + ".png",
                             vga_picture(font, screen.cells(), screen.border(), BlinkPhase::Shown));
        }
        tools::write_animated_png(directory + "/vga-curtain.png", curtain);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "vga_pictures: %s\n", error.what());
        return 1;
    }
}
