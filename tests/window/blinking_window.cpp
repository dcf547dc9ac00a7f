// A window host showing a screen with blinking cells until a key comes, for
// the test that reads its blink back: no scene of the show blinks. With
// --no-event-types-left, SDL has given out every event type of the program's
// before the window opens.
#include <SDL2/SDL_events.h>

#include <cstdio>
#include <exception>
#include <string_view>

#include "blinking_screen.hpp"
#include "window/window_host.hpp"

int main(int argc, char** argv) {
    using namespace cpushow;
    if (argc > 1 && std::string_view(argv[1]) == "--no-event-types-left") {
        while (SDL_RegisterEvents(1) != static_cast<Uint32>(-1)) {
        }
    }
    try {
        WindowOptions options;
        options.font = load_psf_font(default_font_path);
        WindowHost host(std::move(options));
        host.present(
            TextScreen::taken_over(testing::blinking_cells(), {}, testing::blinking_border));
        for (;;) {
            host.wait(WaitFor::key_press());
            if (host.take_key()) {
                return 0;
            }
        }
    } catch (const ShowStopped& stopped) {
        return stopped.exit_code;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "blinking_window: %s\n", error.what());
        return 1;
    }
}
