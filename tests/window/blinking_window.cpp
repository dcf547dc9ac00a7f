// A window host showing a screen with blinking cells until a key comes, for
// the test that reads its blink back: no scene of the show blinks.
#include <cstdio>
#include <exception>

#include "blinking_screen.hpp"
#include "window/window_host.hpp"

int main() {
    using namespace cpushow;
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
