#include "window/window_host.hpp"

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "display/palette.hpp"
#include "system/local_clock.hpp"
#include "system/os_version.hpp"
#include "system/wait_deadline.hpp"
#include "window/key_translation.hpp"

namespace cpushow {
namespace {

[[noreturn]] void sdl_failed(const std::string& what) {
    throw std::runtime_error(what + ": " + SDL_GetError());
}

// The largest whole-number scale at which the picture fits the desktop's
// usable area, leaving room for the window's frame.
int opening_scale(PictureSize picture) {
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) {
        return 1;
    }
    constexpr int frame_room = 64;
    const int scale =
        std::min((usable.w - frame_room) / picture.width, (usable.h - frame_room) / picture.height);
    return std::max(scale, 1);
}

bool has_variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

}  // namespace

SdlVideo::SdlVideo() {
    // Without a display SDL falls back to drawing off the screen, where
    // nobody would see the show or could answer it; a driver asked for by
    // name (SDL_VIDEODRIVER) is left to SDL.
    const bool driver_named = std::getenv("SDL_VIDEODRIVER") != nullptr;
    if (!driver_named && !has_variable("DISPLAY") && !has_variable("WAYLAND_DISPLAY")) {
        throw std::runtime_error(
            "cannot open a window: no display (neither DISPLAY nor WAYLAND_DISPLAY is set)");
    }
    // SDL would turn SIGINT and SIGTERM into a quit event; the program's own
    // handlers give them their exit statuses.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        sdl_failed("cannot open a window");
    }
    const std::string_view driver = SDL_GetCurrentVideoDriver();
    if (!driver_named && (driver == "offscreen" || driver == "dummy")) {
        SDL_Quit();
        const char* display = has_variable("DISPLAY") ? "DISPLAY" : "WAYLAND_DISPLAY";
        throw std::runtime_error(std::string("cannot open a window: the display ") +
                                 std::getenv(display) + " cannot be reached");
    }
}

SdlVideo::~SdlVideo() { SDL_Quit(); }

WindowHost::WindowHost(WindowOptions options)
    : options_(std::move(options)),
      signal_event_(SDL_RegisterEvents(1)),
      waker_(signals_.fd(), signal_event_) {
    const PictureSize size = picture_size({1, options_.aspect});
    const int scale = opening_scale(size);
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options_.full_screen) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    window_.reset(SDL_CreateWindow("cpushow", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   size.width * scale, size.height * scale, flags));
    if (!window_) {
        sdl_failed("cannot open a window");
    }
    SDL_SetWindowMinimumSize(window_.get(), size.width, size.height);
    // On X the surface goes straight into the window (through memory shared
    // with the server where it can), not into a renderer's texture that SDL
    // would otherwise draw all of at each update. Other drivers (Wayland)
    // have no surface of their own: there SDL's texture it is.
    if (std::string_view(SDL_GetCurrentVideoDriver()) == "x11") {
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    if (SDL_GetWindowSurface(window_.get()) == nullptr) {
        sdl_failed("cannot draw in the window");
    }
    SDL_StartTextInput();
}

WindowHost::~WindowHost() { SDL_StopTextInput(); }

void WindowHost::present(const TextScreen& screen) {
    cells_ = screen.cells();
    border_ = screen.border();
    blinking_ = has_blinking_cell(cells_);
    shown_once_ = true;
    draw();
}

std::optional<KeyPress> WindowHost::take_key() {
    if (keys_.empty()) {
        return std::nullopt;
    }
    const KeyPress key = keys_.front();
    keys_.pop_front();
    return key;
}

std::uint32_t WindowHost::clock_ticks() { return local_tick_time().ticks; }

void WindowHost::wait(WaitFor reason) {
    handle_signals();
    const std::optional<Clock::time_point> end = wait_deadline(reason);
    // Sleeps until the wait's end, a key or a signal; a window event, a
    // blink change or keys while only the clock can end the wait are dealt
    // with and the sleep goes on.
    for (;;) {
        if (reason.key() && !keys_.empty()) {
            return;
        }
        if (end && Clock::now() >= *end) {
            return;
        }
        const auto blink = next_blink_change();
        wait_for_event(earlier(end, blink));
        if (blink && Clock::now() >= *blink) {
            draw();
        }
    }
}

void WindowHost::wait_for_event(std::optional<Clock::time_point> deadline) {
    SDL_Event event;
    if (deadline) {
        // SDL counts whole milliseconds: round up, so the wait never ends early.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
        const auto milliseconds = std::clamp<std::int64_t>(left.count(), 0, 1 << 30);
        if (SDL_WaitEventTimeout(&event, static_cast<int>(milliseconds)) == 0) {
            return;
        }
    } else if (SDL_WaitEvent(&event) == 0) {
        sdl_failed("cannot wait for the window's events");
    }
    handle(event);
    // Whatever else came with it, without waiting.
    while (SDL_PollEvent(&event) != 0) {
        handle(event);
    }
    if (needs_present_) {
        draw();
    }
}

void WindowHost::handle(const SDL_Event& event) {
    if (event.type == signal_event_) {
        handle_signals();
        return;
    }
    switch (event.type) {
    case SDL_QUIT:
        throw ShowStopped{0};
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
            throw ShowStopped{0};
        }
        needs_present_ = true;  // shown, exposed, resized: show the picture again
        break;
    case SDL_KEYDOWN:
        handle_key_down(event.key);
        break;
    case SDL_TEXTINPUT:
        if (std::exchange(swallow_text_, false)) {
            break;
        }
        for (const KeyPress key : translate_text(event.text.text, text_scan_)) {
            keys_.push_back(key);
        }
        break;
    default:
        break;
    }
}

void WindowHost::handle_key_down(const SDL_KeyboardEvent& key) {
    // Held keys repeat, and each repeat is a press, as on the PC.
    const KeyDown down = translate_key_down(key.keysym.scancode, key.keysym.mod);
    swallow_text_ = down.swallow_text;
    text_scan_ = 0;
    switch (down.kind) {
    case KeyDown::Kind::ToggleFullScreen:
        toggle_full_screen();
        break;
    case KeyDown::Kind::Press:
        keys_.push_back(down.press);
        break;
    case KeyDown::Kind::TextFollows:
        text_scan_ = down.press.scan;
        break;
    }
}

void WindowHost::handle_signals() {
    const std::uint32_t arrived = signals_.take();
    stop_if_ending_signal();
    if (const int stop = SignalPipe::stop_among(arrived); stop != 0) {
        signals_.stop_process(stop);
        stop_if_ending_signal();
        needs_present_ = true;
    }
}

void WindowHost::toggle_full_screen() {
    const bool full = (SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_FULLSCREEN_DESKTOP) ==
                      SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_SetWindowFullscreen(window_.get(), full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    needs_present_ = true;
}

BlinkPhase WindowHost::blink_phase() const { return blink_phase_at(Clock::now() - blink_start_); }

std::optional<WindowHost::Clock::time_point> WindowHost::next_blink_change() const {
    if (!blinking_) {
        return std::nullopt;
    }
    return blink_start_ + cpushow::next_blink_change(Clock::now() - blink_start_);
}

void WindowHost::draw() {
    if (!shown_once_) {
        return;
    }
    IndexedPicture& picture = next_;
    make_vga_picture(picture, options_.font, cells_, border_, blink_phase(), {1, options_.aspect});
    // The surface goes with each change of the window's size: asked anew each time.
    SDL_Surface* surface = SDL_GetWindowSurface(window_.get());
    if (surface == nullptr) {
        sdl_failed("cannot draw in the window");
    }
    const WindowPlacement place =
        place_picture(surface->w, surface->h, {picture.width, picture.height});
    const bool whole = needs_present_ || !drawn_ || place != drawn_place_;
    const std::vector<LineRun> runs = changed_lines(whole ? nullptr : &*drawn_, picture);
    if (runs.empty()) {
        return;
    }
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) {
        sdl_failed("cannot draw in the window");
    }
    const bool new_border = whole || runs.front().end - runs.front().first == picture.height;
    if (new_border) {
        const Rgb border = border_rgb(border_);
        SDL_FillRect(surface, nullptr,
                     SDL_MapRGB(surface->format, border.red, border.green, border.blue));
    }
    std::vector<SDL_Rect> rects;
    for (const LineRun& lines : runs) {
        draw_lines(surface, picture, place, lines);
        rects.push_back({place.left, place.top + lines.first * place.scale,
                         picture.width * place.scale, (lines.end - lines.first) * place.scale});
    }
    if (SDL_MUSTLOCK(surface)) {
        SDL_UnlockSurface(surface);
    }
    const int shown = new_border ? SDL_UpdateWindowSurface(window_.get())
                                 : SDL_UpdateWindowSurfaceRects(window_.get(), rects.data(),
                                                                static_cast<int>(rects.size()));
    if (shown != 0) {
        sdl_failed("cannot show the window's picture");
    }
    // The picture drawn is kept; the one it replaces lends its storage to the next.
    if (drawn_) {
        std::swap(*drawn_, next_);
    } else {
        drawn_ = std::move(next_);
    }
    drawn_place_ = place;
    needs_present_ = false;
}

void WindowHost::draw_lines(SDL_Surface* surface, const IndexedPicture& picture,
                            const WindowPlacement& place, LineRun lines) {
    std::array<Uint32, 17> colours{};
    for (std::size_t i = 0; i < colours.size(); ++i) {
        const Rgb colour = picture.palette[i];
        colours[i] = SDL_MapRGB(surface->format, colour.red, colour.green, colour.blue);
    }
    const auto bytes = static_cast<std::size_t>(surface->format->BytesPerPixel);
    // The window's columns the picture covers; fewer than all of it only when
    // the window is smaller than the picture at scale 1.
    const int first_column = std::max(0, place.left);
    const int end_column = std::min(surface->w, place.left + picture.width * place.scale);
    if (end_column <= first_column) {
        return;
    }
    const std::size_t line_bytes = static_cast<std::size_t>(end_column - first_column) * bytes;
    auto* pixels = static_cast<Uint8*>(surface->pixels);
    for (int y = lines.first; y < lines.end; ++y) {
        const std::uint8_t* source =
            picture.indices.data() +
            static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width);
        const int first_line = std::max(0, place.top + y * place.scale);
        const int end_line = std::min(surface->h, place.top + (y + 1) * place.scale);
        if (end_line <= first_line) {
            continue;
        }
        // One line of the window drawn, then copied for the scale's other lines.
        Uint8* row = pixels + static_cast<std::ptrdiff_t>(first_line) * surface->pitch +
                     static_cast<std::ptrdiff_t>(first_column) * static_cast<std::ptrdiff_t>(bytes);
        if (bytes == 4 && place.left >= 0) {
            auto* out = reinterpret_cast<Uint32*>(row);
            const int end_x = (end_column - place.left) / place.scale;
            for (int x = 0; x < end_x; ++x) {
                const Uint32 colour = colours[source[x]];
                for (int k = 0; k < place.scale; ++k) {
                    *out++ = colour;
                }
            }
        } else {
            for (int column = first_column; column < end_column; ++column) {
                const Uint32 colour = colours[source[(column - place.left) / place.scale]];
                std::memcpy(row + static_cast<std::size_t>(column - first_column) * bytes, &colour,
                            bytes);
            }
        }
        for (int line = first_line + 1; line < end_line; ++line) {
            std::memcpy(row + static_cast<std::ptrdiff_t>(line - first_line) * surface->pitch, row,
                        line_bytes);
        }
    }
}

void WindowHost::ring_bell() {}

OsVersion WindowHost::os_version() { return kernel_version(); }

}  // namespace cpushow
