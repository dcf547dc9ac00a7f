#include "window/window_host.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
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
#include "window/window_manager.hpp"

namespace cpushow {
namespace {

[[noreturn]] void sdl_failed(const std::string& what) {
    throw std::runtime_error(what + ": " + SDL_GetError());
}

// The window's first size: the picture by the largest whole number at which
// it fits the desktop's usable area, leaving room for the window's frame; on
// a desktop smaller than the picture, as much of that area as keeps the
// picture's shape.
PictureSize opening_size(PictureSize picture) {
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) {
        return picture;
    }
    constexpr int frame_room = 64;
    const int width = std::max(usable.w - frame_room, 1);
    const int height = std::max(usable.h - frame_room, 1);
    const int scale = std::min(width / picture.width, height / picture.height);
    if (scale >= 1) {
        return {picture.width * scale, picture.height * scale};
    }
    return {std::max(1, std::min(width, height * picture.width / picture.height)),
            std::max(1, std::min(height, width * picture.height / picture.width))};
}

bool has_variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// SDL connects to the session bus as it starts (for input methods and the
// screen saver). Where there is none, the bus library would start one
// (dbus-launch) that outlives the program; an address that cannot be reached
// makes it give up at once instead. A bus that is there is used as it is.
void keep_off_session_bus() {
    if (has_variable("DBUS_SESSION_BUS_ADDRESS")) {
        return;
    }
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        runtime != nullptr && *runtime != '\0') {
        struct stat found {};
        if (::stat((std::string(runtime) + "/bus").c_str(), &found) == 0 &&
            S_ISSOCK(found.st_mode)) {
            return;  // the desktop's own bus, which the library finds there
        }
    }
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}

// What keeps the Wayland library from finding the display's socket, which it
// looks for in the runtime folder unless WAYLAND_DISPLAY is a full path; it
// would say so itself on standard error, before the program's own line.
std::optional<std::string> wayland_runtime_fault() {
    const char* display = std::getenv("WAYLAND_DISPLAY");
    if (display != nullptr && display[0] == '/') {
        return std::nullopt;
    }
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || *runtime == '\0') {
        return "XDG_RUNTIME_DIR is not set";
    }
    if (runtime[0] != '/') {
        return "XDG_RUNTIME_DIR is no full path";
    }
    return std::nullopt;
}

// The display SDL opens, as the user gave it.
std::string display_name() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        if (has_variable(name)) {
            return std::getenv(name);
        }
    }
    return {};
}

// A type of event of the program's own, for the signals to wake the wait.
Uint32 signal_event_type() {
    const Uint32 type = SDL_RegisterEvents(1);
    if (type == static_cast<Uint32>(-1)) {
        throw std::runtime_error("cannot open a window: SDL has no event type left for signals");
    }
    return type;
}

}  // namespace

SdlVideo::SdlVideo() {
    // Without a display SDL falls back to drawing off the screen, where
    // nobody would see the show or could answer it; a driver asked for by
    // name (SDL_VIDEODRIVER) is left to SDL.
    const bool driver_named = std::getenv("SDL_VIDEODRIVER") != nullptr;
    const bool x = has_variable("DISPLAY");
    const bool wayland = has_variable("WAYLAND_DISPLAY");
    if (!driver_named && !x && !wayland) {
        throw std::runtime_error(
            "cannot open a window: neither DISPLAY nor WAYLAND_DISPLAY is set");
    }
    // Only the display there is: SDL would look for the other after a
    // failure, and the Wayland library says on standard error that it found none.
    if (!driver_named && x != wayland) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, x ? "x11" : "wayland");
    }
    if (const auto fault = wayland_runtime_fault(); !driver_named && wayland && fault) {
        if (!x) {
            throw std::runtime_error(std::string("cannot open a window on ") +
                                     std::getenv("WAYLAND_DISPLAY") + ": " + *fault);
        }
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");  // the Wayland display cannot be found
    }
    // SDL would turn SIGINT and SIGTERM into a quit event; the program's own
    // handlers give them their exit statuses.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The screen saver may come while the show waits for a key; keeping it
    // off would go through the session bus.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    keep_off_session_bus();
    // The show takes a key at a time and has no use for compose sequences;
    // reading the locale's table of them (thousands of lines) was most of
    // the window's start. A table the user names is read as ever.
    if (std::getenv("XCOMPOSEFILE") == nullptr) {
        ::setenv("XCOMPOSEFILE", "/dev/null", 1);
    }
    // SDL's own notes are not the program's messages: what fails comes back
    // through SDL_GetError and is said once, by the program.
    SDL_LogSetOutputFunction([](void*, int, SDL_LogPriority, const char*) {}, nullptr);
    const auto unreachable = [x] {
        return std::runtime_error(std::string("cannot open a window: the display ") +
                                  std::getenv(x ? "DISPLAY" : "WAYLAND_DISPLAY") +
                                  " cannot be reached");
    };
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        if (!driver_named) {
            throw unreachable();
        }
        sdl_failed("cannot open a window");
    }
    const std::string_view driver = SDL_GetCurrentVideoDriver();
    if (!driver_named && (driver == "offscreen" || driver == "dummy")) {
        SDL_Quit();
        throw unreachable();
    }
}

SdlVideo::~SdlVideo() { SDL_Quit(); }

WindowHost::WindowHost(WindowOptions options)
    : options_(std::move(options)),
      opening_(signals_.fd(), display_name()),
      signal_event_(signal_event_type()) {
    const PictureSize size = opening_size(picture_size(picture_options()));
    // Shown once it is known who makes it full screen.
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
    if (options_.full_screen) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    window_.reset(SDL_CreateWindow("cpushow", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   size.width, size.height, flags));
    if (!window_) {
        sdl_failed("cannot open a window");
    }
    managed_ = has_window_manager(window_.get());
    if (options_.full_screen && !managed_) {
        SDL_SetWindowFullscreen(window_.get(), 0);
        fill_display(true);
    }
    SDL_ShowWindow(window_.get());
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
    opening_.done();
    waker_.emplace(signals_.fd(), signal_event_);
}

WindowHost::~WindowHost() { SDL_StopTextInput(); }

void WindowHost::present(const TextScreen& screen) {
    draw(update_picture(screen.cells(), screen.border()));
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
            draw(update_picture(*cells_, border_));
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
    if ((whole_ || reshow_) && cells_) {
        draw({});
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
        handle_window_event(event.window);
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

void WindowHost::handle_window_event(const SDL_WindowEvent& window) {
    switch (window.event) {
    case SDL_WINDOWEVENT_CLOSE:
        throw ShowStopped{0};
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_EXPOSED:
        reshow_ = true;  // the surface still holds the picture: shown again as it is
        break;
    case SDL_WINDOWEVENT_RESIZED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESTORED:
        whole_ = true;  // show the picture again, at the window's size
        break;
    default:
        break;  // focus, the pointer, a move: nothing to draw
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
    case KeyDown::Kind::Interrupt:
        throw ShowStopped{128 + SIGINT, SIGINT};
    case KeyDown::Kind::Close:
        throw ShowStopped{0};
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
        whole_ = true;
    }
}

void WindowHost::toggle_full_screen() {
    if (!managed_) {
        fill_display(!filled_);
        return;
    }
    const bool full = (SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_FULLSCREEN_DESKTOP) ==
                      SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_SetWindowFullscreen(window_.get(), full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    whole_ = true;
}

void WindowHost::fill_display(bool fill) {
    SDL_Window* window = window_.get();
    if (fill) {
        SDL_Rect bounds{};
        if (SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(window), 0), &bounds) != 0) {
            return;
        }
        SDL_GetWindowPosition(window, &windowed_.x, &windowed_.y);
        SDL_GetWindowSize(window, &windowed_.w, &windowed_.h);
        SDL_SetWindowPosition(window, bounds.x, bounds.y);
        SDL_SetWindowSize(window, bounds.w, bounds.h);
    } else {
        SDL_SetWindowSize(window, windowed_.w, windowed_.h);
        SDL_SetWindowPosition(window, windowed_.x, windowed_.y);
    }
    filled_ = fill;
    whole_ = true;
}

BlinkPhase WindowHost::blink_phase() const { return blink_phase_at(Clock::now() - blink_start_); }

std::optional<WindowHost::Clock::time_point> WindowHost::next_blink_change() const {
    if (!blinking_) {
        return std::nullopt;
    }
    return blink_start_ + cpushow::next_blink_change(Clock::now() - blink_start_);
}

std::vector<WindowHost::PictureArea> WindowHost::update_picture(const TextScreen::Cells& cells,
                                                                int border) {
    const BlinkPhase phase = blink_phase();
    if (!cells_) {
        make_vga_picture(picture_, options_.font, cells, border, phase, picture_options());
        cells_ = cells;
        border_ = border;
        phase_ = phase;
        blinking_ = has_blinking_cell(cells);
        return {{{0, picture_.height}, {0, picture_.width}}};
    }
    std::vector<PictureArea> areas;
    if (border != border_) {
        // The band is drawn in the border's palette entry: it and the bars
        // around the picture change, the text does not.
        picture_.palette[border_index] = border_rgb(border);
        border_ = border;
        bars_stale_ = true;
        const int band =
            options_.aspect == Aspect::FourByThree ? tall_border_height : border_height;
        const int width = picture_.width;
        const int height = picture_.height;
        areas = {{{0, band}, {0, width}},
                 {{height - band, height}, {0, width}},
                 {{band, height - band}, {0, border_width}},
                 {{band, height - band}, {width - border_width, width}}};
    }
    // The text rows whose cells changed, and those that blink when the phase did.
    const bool new_phase = phase != phase_;
    for (int row = 0; row < screen_rows; ++row) {
        const Cell* const first = cells.data() + row * screen_columns;
        const Cell* const old = cells_->data() + row * screen_columns;
        // The row's cells from the first to the last that changed or blinks.
        int left = screen_columns;
        int right = -1;
        for (int column = 0; column < screen_columns; ++column) {
            if (first[column] != old[column] || (new_phase && blinks(first[column].attribute))) {
                left = std::min(left, column);
                right = column;
            }
        }
        if (right < 0) {
            continue;
        }
        const LineRun made =
            remake_vga_rows(picture_, options_.font, cells, phase, picture_options(), row, row + 1);
        const LineRun columns{border_width + left * cell_width,
                              border_width + (right + 1) * cell_width};
        if (!areas.empty() && areas.back().lines.end == made.first &&
            areas.back().columns == columns) {
            areas.back().lines.end = made.end;
        } else {
            areas.push_back({made, columns});
        }
    }
    cells_ = cells;
    phase_ = phase;
    blinking_ = has_blinking_cell(cells);
    return areas;
}

void WindowHost::draw(const std::vector<PictureArea>& areas) {
    if (!cells_ || (areas.empty() && !whole_ && !reshow_)) {
        return;
    }
    // The surface goes with each change of the window's size: asked anew each time.
    SDL_Surface* surface = SDL_GetWindowSurface(window_.get());
    if (surface == nullptr) {
        sdl_failed("cannot draw in the window");
    }
    const PictureSize size = picture_size(picture_options());
    const PictureSize band{
        border_width, options_.aspect == Aspect::FourByThree ? tall_border_height : border_height};
    const WindowPlacement place =
        place_picture(surface->w, surface->h, size, band,
                      options_.whole_scale ? Scaling::WholeNumbers : Scaling::Fill);
    const bool whole = whole_ || !scaler_ || scaler_->placement() != place ||
                       surface != drawn_surface_ ||
                       (areas.size() == 1 && areas.front().lines == LineRun{0, picture_.height});
    if (!scaler_ || scaler_->placement() != place) {
        scaler_.emplace(place);
    }
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) {
        sdl_failed("cannot draw in the window");
    }
    std::vector<SDL_Rect> rects;
    if (whole) {
        fill_bars(surface);
        draw_part(surface, {0, place.target.height}, scaler_->all_columns());
    } else {
        if (bars_stale_) {
            fill_bars(surface);
        }
        for (const PictureArea& area : areas) {
            const RowRange rows = scaler_->rows_showing(area.lines);
            const RowRange columns = scaler_->columns_showing(area.columns);
            if (rows.end <= rows.first || columns.end <= columns.first) {
                continue;
            }
            draw_part(surface, rows, columns);
            // Inside the window: the target always is.
            rects.push_back({place.target.left + columns.first, place.target.top + rows.first,
                             columns.end - columns.first, rows.end - rows.first});
        }
    }
    if (SDL_MUSTLOCK(surface)) {
        SDL_UnlockSurface(surface);
    }
    // All of the surface goes to the window at once (one request) when much
    // of it is new or the window lost what it showed.
    const bool all = whole || reshow_ || bars_stale_;
    whole_ = false;
    reshow_ = false;
    bars_stale_ = false;
    drawn_surface_ = surface;
    if (!all && rects.empty()) {
        return;
    }
    const int shown = all ? SDL_UpdateWindowSurface(window_.get())
                          : SDL_UpdateWindowSurfaceRects(window_.get(), rects.data(),
                                                         static_cast<int>(rects.size()));
    if (shown != 0) {
        sdl_failed("cannot show the window's picture");
    }
}

void WindowHost::fill_bars(SDL_Surface* surface) {
    const Rgb border = border_rgb(border_);
    const Uint32 colour = SDL_MapRGB(surface->format, border.red, border.green, border.blue);
    const PixelRect& target = scaler_->placement().target;
    const int right = target.left + target.width;
    const int bottom = target.top + target.height;
    const std::array<SDL_Rect, 4> bars = {{
        {0, 0, surface->w, target.top},
        {0, bottom, surface->w, surface->h - bottom},
        {0, target.top, target.left, target.height},
        {right, target.top, surface->w - right, target.height},
    }};
    for (const SDL_Rect& bar : bars) {
        if (bar.w > 0 && bar.h > 0) {
            SDL_FillRect(surface, &bar, colour);
        }
    }
}

void WindowHost::draw_part(SDL_Surface* surface, RowRange rows, RowRange columns) {
    const PixelRect& target = scaler_->placement().target;
    const SDL_PixelFormat& format = *surface->format;
    auto* pixels = static_cast<Uint8*>(surface->pixels) +
                   static_cast<std::ptrdiff_t>(target.top) * surface->pitch +
                   static_cast<std::ptrdiff_t>(target.left) * format.BytesPerPixel;
    const bool direct = format.BytesPerPixel == 4 && format.Rloss == 0 && format.Gloss == 0 &&
                        format.Bloss == 0 && surface->pitch % 4 == 0;
    if (direct) {
        scaler_->draw(picture_, rows, columns, {format.Rshift, format.Gshift, format.Bshift},
                      reinterpret_cast<std::uint32_t*>(
                          pixels + static_cast<std::ptrdiff_t>(rows.first) * surface->pitch),
                      surface->pitch / 4);
        return;
    }
    // Any other format: each row made as 32-bit XRGB, then converted.
    staging_.resize(static_cast<std::size_t>(target.width));
    const int width = columns.end - columns.first;
    for (int y = rows.first; y < rows.end; ++y) {
        scaler_->draw(picture_, {y, y + 1}, columns, {}, staging_.data(), target.width);
        SDL_ConvertPixels(width, 1, SDL_PIXELFORMAT_XRGB8888, staging_.data() + columns.first,
                          width * 4, format.format,
                          pixels + static_cast<std::ptrdiff_t>(y) * surface->pitch +
                              static_cast<std::ptrdiff_t>(columns.first) * format.BytesPerPixel,
                          surface->pitch);
    }
}

void WindowHost::ring_bell() {}

OsVersion WindowHost::os_version() { return kernel_version(); }

}  // namespace cpushow
