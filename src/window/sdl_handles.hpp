#pragma once

#include <SDL2/SDL.h>

#include <memory>

namespace cpushow {

// SDL's window, destroyed by its owner.
struct SdlDestroy {
    void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
};
using SdlWindow = std::unique_ptr<SDL_Window, SdlDestroy>;

// SDL's video and events, started without SDL's own signal handlers (the
// program's signals end it with their own exit statuses) and quit when this
// goes. Throws std::runtime_error when there is no display to open.
class SdlVideo {
public:
    SdlVideo();
    ~SdlVideo();
    SdlVideo(const SdlVideo&) = delete;
    SdlVideo& operator=(const SdlVideo&) = delete;
};

}  // namespace cpushow
