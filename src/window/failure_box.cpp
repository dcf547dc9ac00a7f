#include "window/failure_box.hpp"

#include <SDL2/SDL_messagebox.h>

namespace cpushow {

void show_failure_box(const char* message) {
    // Without SDL started: the box speaks to the display on its own and
    // starts nothing else. A box that cannot be shown changes nothing, as
    // the message has gone to standard error already.
    (void)SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "cpushow", message, nullptr);
}

}  // namespace cpushow
