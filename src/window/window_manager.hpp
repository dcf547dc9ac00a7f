#pragma once

#include <SDL2/SDL_video.h>

namespace cpushow {

// Whether a window manager looks after `window`, so that it, not the
// program, makes a window full screen. On X that is a manager that names
// itself on the root window as the desktop's conventions ask
// (_NET_SUPPORTING_WM_CHECK, on a window of its own that names itself too);
// without one nothing carries out a request for full screen. On any other
// video driver (Wayland) the compositor always does.
[[nodiscard]] bool has_window_manager(SDL_Window* window);

}  // namespace cpushow
