#include "window/window_host.hpp"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "display/palette.hpp"
#include "system/local_clock.hpp"
#include "system/os_version.hpp"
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
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    renderer_.reset(SDL_CreateRenderer(window_.get(), -1, 0));
    if (!renderer_) {
        sdl_failed("cannot draw in the window");
    }
    // Whole-number scales only; the rest of the window is cleared to the border.
    SDL_RenderSetLogicalSize(renderer_.get(), size.width, size.height);
    SDL_RenderSetIntegerScale(renderer_.get(), SDL_TRUE);
    texture_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_ARGB8888,
                                     SDL_TEXTUREACCESS_STREAMING, size.width, size.height));
    if (!texture_) {
        sdl_failed("cannot make the window's picture");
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
    // A fifth of a millisecond past the boundary, so that the clock has surely
    // moved on when it is read again, whatever the timer rounds to.
    std::optional<Clock::time_point> end;
    if (reason.ticks) {
        end = Clock::now() + until_tick_boundary(local_time_of_day(), *reason.ticks) +
              std::chrono::microseconds(200);
    }
    // Sleeps until the wait's end, a key or a signal; a window event, a
    // blink change or keys while only the clock can end the wait are dealt
    // with and the sleep goes on.
    for (;;) {
        if (reason.key && !keys_.empty()) {
            return;
        }
        if (end && Clock::now() >= *end) {
            return;
        }
        std::optional<Clock::time_point> wake = end;
        const auto blink = next_blink_change();
        if (blink) {
            wake = wake ? std::min(*wake, *blink) : *blink;
        }
        wait_for_event(wake);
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
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
        uploaded_.reset();
        needs_present_ = true;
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
    const std::uint64_t arrived = signals_.take();
    if (const int ending = SignalPipe::ending_signal(); ending != 0) {
        throw ShowStopped{128 + ending};
    }
    if ((arrived & SignalPipe::bit(SIGTSTP)) != 0) {
        signals_.stop_process();
        if (const int ending = SignalPipe::ending_signal(); ending != 0) {
            throw ShowStopped{128 + ending};
        }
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
    IndexedPicture picture =
        vga_picture(options_.font, cells_, border_, blink_phase(), {1, options_.aspect});
    const bool changed = !uploaded_ || *uploaded_ != picture;
    if (!changed && !needs_present_) {
        return;
    }
    if (changed) {
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(texture_.get(), nullptr, &pixels, &pitch) != 0) {
            sdl_failed("cannot draw the window's picture");
        }
        std::array<Uint32, 17> argb{};
        for (std::size_t i = 0; i < argb.size(); ++i) {
            const Rgb colour = picture.palette[i];
            argb[i] = 0xFF000000U | Uint32{colour.red} << 16 | Uint32{colour.green} << 8 |
                      Uint32{colour.blue};
        }
        for (int y = 0; y < picture.height; ++y) {
            auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(pixels) +
                                                  static_cast<std::ptrdiff_t>(y) * pitch);
            const std::uint8_t* source =
                picture.indices.data() + static_cast<std::size_t>(y) * picture.width;
            for (int x = 0; x < picture.width; ++x) {
                row[x] = argb[source[x]];
            }
        }
        SDL_UnlockTexture(texture_.get());
        uploaded_ = std::move(picture);
    }
    const Rgb border = border_rgb(border_);
    SDL_SetRenderDrawColor(renderer_.get(), border.red, border.green, border.blue, 0xFF);
    SDL_RenderClear(renderer_.get());  // the letterbox too, not only the picture
    SDL_RenderCopy(renderer_.get(), texture_.get(), nullptr, nullptr);
    SDL_RenderPresent(renderer_.get());
    needs_present_ = false;
}

void WindowHost::ring_bell() {}

OsVersion WindowHost::os_version() { return kernel_version(); }

}  // namespace cpushow
