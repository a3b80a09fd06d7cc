// The window shell and framebuffer presenter over SDL2: the only code that
// speaks SDL video. It turns SDL events into the shell's plain events and
// carries out what the program asks (windows, redraws, deadlines, exit).
#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <span>
#include <string_view>

#include "app/shell.h"

namespace {

// SDL video and events stay up while the loop or any window needs them; the
// App releases its windows after the loop, so neither may shut SDL down
// alone. Audio has its own subsystem reference and is not touched here.
int g_sdl_users = 0;
bool g_loop_created = false;

void sdl_acquire() { ++g_sdl_users; }

void sdl_release() {
    if (--g_sdl_users == 0) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }
}

std::string sdl_error_text() {
    const char* e = SDL_GetError();
    return (e && *e) ? std::string(e) : std::string("unknown error");
}

// SDL sizes a window's framebuffer as its pitch times its height in an int:
// beyond MAX_SURFACE_BYTES that product is wrong, so such a window's
// surface is never asked for.
bool framebuffer_fits(SDL_Window* window) {
    int w = 0;
    int h = 0;
    int pw = 0;
    int ph = 0;
    SDL_GetWindowSize(window, &w, &h);
    SDL_GetWindowSizeInPixels(window, &pw, &ph);
    auto bytes = [](int a, int b) { return uint64_t(std::max(a, 0)) * uint64_t(std::max(b, 0)) * 4; };
    return bytes(w, h) <= MAX_SURFACE_BYTES && bytes(pw, ph) <= MAX_SURFACE_BYTES;
}

}  // namespace

struct WindowImpl {
    SDL_Window* sdl = nullptr;
    WindowId id = 0;
    EventLoop* loop = nullptr;
    // Set when the window's picture or its surface may have been lost
    // since the last whole present (see note_spoilt_picture).
    bool spoilt = true;

    ~WindowImpl() {
        if (sdl) {
            SDL_DestroyWindow(sdl);
        }
        sdl_release();
    }
};

struct SurfaceImpl {
    Window window;
    uint32_t width = 0;
    uint32_t height = 0;
    // Painted straight into the window's own pixels when their layout is
    // ours; otherwise into this buffer, converted when presented.
    uint32_t* direct = nullptr;
    std::vector<uint32_t> own;
    // The window's own surface as of the last present that succeeded.
    bool shown = false;
    SDL_Surface* shown_target = nullptr;
    void* shown_pixels = nullptr;
};

struct EventLoop {
    bool exit_requested = false;
    bool video_ready = false;
    std::string video_error;
    std::optional<Instant> deadline;
    std::vector<WindowId> redraw_pending;
    WindowId first_window = 0;
};

void SurfaceDeleter::operator()(SurfaceImpl* s) const { delete s; }

void EventLoopDeleter::operator()(EventLoop* loop) const {
    delete loop;
    sdl_release();
}

namespace {

bool ensure_video(EventLoop& loop) {
    if (loop.video_ready) {
        return true;
    }
    if (!loop.video_error.empty()) {
        return false;
    }
#if defined(__unix__) && !defined(__APPLE__)
    // With no display server named, SDL would try each driver in turn and
    // the client libraries print complaints of their own; say it once.
    auto named = [](const char* variable) {
        const char* value = std::getenv(variable);
        return value != nullptr && *value != '\0';
    };
    if (!named("DISPLAY") && !named("WAYLAND_DISPLAY") && !named("SDL_VIDEODRIVER")) {
        loop.video_error = "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
        return false;
    }
#endif
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        loop.video_error = sdl_error_text();
        return false;
    }
    // Without a display SDL may settle for a driver that draws nowhere;
    // that is no window at all.
    const char* driver = SDL_GetCurrentVideoDriver();
    std::string_view name = driver ? driver : "";
    if (name == "offscreen" || name == "dummy" || name.empty()) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        loop.video_error = "no display available";
        return false;
    }
    loop.video_ready = true;
    return true;
}

Key key_of(SDL_Keycode sym) {
    if (sym == SDLK_ESCAPE) {
        return Key::Escape;
    }
    if (sym == SDLK_F12) {
        return Key::F12;
    }
    return Key::Other;
}

ShellEvent translate(const EventLoop& loop, const SDL_Event& e) {
    ShellEvent out;
    out.kind = ShellEventKind::Window;
    switch (e.type) {
        case SDL_QUIT:
            // A quit request (a signal, the session ending) closes the run
            // like closing the main window.
            if (loop.first_window == 0) {
                out.kind = ShellEventKind::Other;
                break;
            }
            out.window = loop.first_window;
            out.event.kind = WindowEventKind::CloseRequested;
            break;
        case SDL_WINDOWEVENT:
            out.window = e.window.windowID;
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
                out.event.kind = WindowEventKind::CloseRequested;
            } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED) {
                out.event.kind = WindowEventKind::RedrawRequested;
            } else {
                out.event.kind = WindowEventKind::Other;
            }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            out.window = e.key.windowID;
            out.event.kind = WindowEventKind::Keyboard;
            out.event.pressed = e.type == SDL_KEYDOWN;
            out.event.key = key_of(e.key.keysym.sym);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            out.window = e.button.windowID;
            out.event.kind = WindowEventKind::MouseButton;
            out.event.pressed = e.type == SDL_MOUSEBUTTONDOWN;
            break;
        case SDL_MOUSEWHEEL:
            out.window = e.wheel.windowID;
            out.event.kind = WindowEventKind::MouseWheel;
            break;
        case SDL_MOUSEMOTION: {
            out.window = e.motion.windowID;
            out.event.kind = WindowEventKind::CursorMoved;
            // SDL counts from the corner of the window under the cursor;
            // counted from the desktop's corner, the reports of the main
            // window and of a cover window beside it compare, so a twitch
            // across the monitor border is the twitch it is.
            int left = 0;
            int top = 0;
            if (SDL_Window* window = SDL_GetWindowFromID(e.motion.windowID)) {
                SDL_GetWindowPosition(window, &left, &top);
            }
            out.event.x = static_cast<double>(left) + e.motion.x;
            out.event.y = static_cast<double>(top) + e.motion.y;
            break;
        }
        default:
            out.kind = ShellEventKind::Other;
            break;
    }
    return out;
}

// Called by SDL as each event is queued, so before any later look at the
// window's surface: every window event but those that leave its picture
// as it was (focus, the pointer, a move) may come with a new surface or a
// spoilt picture, which the next present then gives whole.
int SDLCALL note_spoilt_picture(void*, SDL_Event* e) {
    if (e->type != SDL_WINDOWEVENT) {
        return 0;
    }
    switch (e->window.event) {
        case SDL_WINDOWEVENT_ENTER:
        case SDL_WINDOWEVENT_LEAVE:
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_FOCUS_LOST:
        case SDL_WINDOWEVENT_TAKE_FOCUS:
        case SDL_WINDOWEVENT_MOVED:
        case SDL_WINDOWEVENT_CLOSE:
            return 0;
        default:
            break;
    }
    if (SDL_Window* sdl = SDL_GetWindowFromID(e->window.windowID)) {
        if (auto* impl = static_cast<WindowImpl*>(SDL_GetWindowData(sdl, "tidewick"))) {
            impl->spoilt = true;
        }
    }
    return 0;
}

void dispatch(EventLoop& loop, const EventHandler& handler, const SDL_Event& e) {
    handler(loop, translate(loop, e));
}

}  // namespace

WindowId window_id(const Window& window) { return window ? window->id : 0; }

std::pair<uint32_t, uint32_t> window_inner_size(const Window& window) {
    if (!window || !window->sdl) {
        return {0, 0};
    }
    if (SDL_GetWindowFlags(window->sdl) & SDL_WINDOW_MINIMIZED) {
        return {0, 0};
    }
    int w = 0;
    int h = 0;
    SDL_GetWindowSizeInPixels(window->sdl, &w, &h);
    return {static_cast<uint32_t>(std::max(w, 0)), static_cast<uint32_t>(std::max(h, 0))};
}

void set_cursor_visible(const Window& window, bool visible) {
    (void)window;  // SDL's cursor is one for all windows.
    SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

void request_redraw(const Window& window) {
    if (!window || !window->loop) {
        return;
    }
    auto& pending = window->loop->redraw_pending;
    if (std::find(pending.begin(), pending.end(), window->id) == pending.end()) {
        pending.push_back(window->id);
    }
}

void focus_window(const Window& window) {
    if (window && window->sdl) {
        SDL_RaiseWindow(window->sdl);
        // Raising alone only asks a window manager; with none (a bare X
        // server) the keyboard would stay with the last cover window.
        SDL_SetWindowInputFocus(window->sdl);
    }
}

Expected<Surface> create_surface(const Window& window) {
    if (!window || !window->sdl) {
        return Expected<Surface>::failure("no window");
    }
    if (!framebuffer_fits(window->sdl)) {
        return Expected<Surface>::failure("the window is too large to draw in");
    }
    if (!SDL_GetWindowSurface(window->sdl)) {
        return Expected<Surface>::failure(sdl_error_text());
    }
    Surface s(new SurfaceImpl);
    s->window = window;
    return Expected<Surface>::success(std::move(s));
}

const Window& surface_window(const Surface& surface) { return surface->window; }

std::pair<uint32_t, uint32_t> surface_size(const Surface& surface) {
    return {surface->width, surface->height};
}

void resize_surface(Surface& surface, uint32_t width, uint32_t height) {
    surface->width = std::max<uint32_t>(width, 1);
    surface->height = std::max<uint32_t>(height, 1);
    surface->direct = nullptr;
    surface->shown = false;
}

uint32_t* surface_buffer(Surface& surface) {
    SurfaceImpl& s = *surface;
    s.direct = nullptr;
    // Without the window's own pixels there is nothing to present to, so
    // nothing is painted either.
    SDL_Surface* target = framebuffer_fits(s.window->sdl) ? SDL_GetWindowSurface(s.window->sdl) : nullptr;
    if (!target) {
        return nullptr;
    }
    if (target->format->format == SDL_PIXELFORMAT_RGB888 && static_cast<uint32_t>(target->w) == s.width &&
        static_cast<uint32_t>(target->h) == s.height &&
        static_cast<size_t>(target->pitch) == static_cast<size_t>(s.width) * 4) {
        s.direct = static_cast<uint32_t*>(target->pixels);
        return s.direct;
    }
    size_t count = static_cast<size_t>(s.width) * s.height;
    if (count > MAX_SURFACE_BYTES / 4) {
        return nullptr;
    }
    if (s.own.size() != count) {
        // The old buffer goes first: two of them may not fit where one does.
        std::vector<uint32_t>().swap(s.own);
        try {
            s.own.assign(count, 0);
        } catch (const std::bad_alloc&) {
            std::vector<uint32_t>().swap(s.own);
            return nullptr;
        }
    }
    return s.own.data();
}

namespace {

// Presents the whole buffer, or only the given parts of it.
std::string present_parts(SurfaceImpl& s, bool whole, const SDL_Rect* rects, int count) {
    SDL_Window* win = s.window->sdl;
    s.shown = false;
    // Asking for the window's surface makes SDL allocate it: never at a
    // size whose bytes it cannot count.
    if (!framebuffer_fits(win)) {
        return "the window is too large to draw in";
    }
    SDL_Surface* target = SDL_GetWindowSurface(win);
    if (!target) {
        return sdl_error_text();
    }
    if (!s.direct) {
        if (s.own.size() != static_cast<size_t>(s.width) * s.height) {
            return "nothing painted";
        }
        SDL_Surface* from = SDL_CreateRGBSurfaceWithFormatFrom(
            s.own.data(), static_cast<int>(s.width), static_cast<int>(s.height), 32,
            static_cast<int>(s.width * 4), SDL_PIXELFORMAT_RGB888);
        if (!from) {
            return sdl_error_text();
        }
        int rc = 0;
        if (whole) {
            rc = SDL_BlitSurface(from, nullptr, target, nullptr);
        }
        for (int i = 0; !whole && i < count && rc == 0; ++i) {
            SDL_Rect to = rects[i];  // the blit may change its destination
            rc = SDL_BlitSurface(from, &rects[i], target, &to);
        }
        SDL_FreeSurface(from);
        if (rc != 0) {
            return sdl_error_text();
        }
    }
    s.direct = nullptr;
    if (whole ? SDL_UpdateWindowSurface(win) != 0
              : count > 0 && SDL_UpdateWindowSurfaceRects(win, rects, count) != 0) {
        return sdl_error_text();
    }
    s.shown = true;
    s.shown_target = target;
    s.shown_pixels = target->pixels;
    if (whole) {
        s.window->spoilt = false;
    }
    return {};
}

}  // namespace

std::string present_surface(Surface& surface) { return present_parts(*surface, true, nullptr, 0); }

bool surface_holds_last_present(Surface& surface) {
    SurfaceImpl& s = *surface;
    if (!s.shown || s.window->spoilt) {
        return false;
    }
    SDL_Surface* target = SDL_GetWindowSurface(s.window->sdl);
    return target && target == s.shown_target && target->pixels == s.shown_pixels &&
           static_cast<uint32_t>(target->w) == s.width && static_cast<uint32_t>(target->h) == s.height &&
           (!s.direct || s.direct == target->pixels);
}

std::string present_surface_rects(Surface& surface, std::span<const SurfaceRect> rects) {
    std::vector<SDL_Rect> parts;
    parts.reserve(rects.size());
    for (const SurfaceRect& r : rects) {
        parts.push_back(SDL_Rect{static_cast<int>(r.x), static_cast<int>(r.y), static_cast<int>(r.w),
                                 static_cast<int>(r.h)});
    }
    return present_parts(*surface, false, parts.data(), static_cast<int>(parts.size()));
}

Expected<EventLoopPtr> create_event_loop() {
    if (g_loop_created) {
        return Expected<EventLoopPtr>::failure("the event loop can be created only once");
    }
    // Framebuffer acceleration would recreate the window when its surface is
    // first taken, losing the cursor setting made before; the plain X11
    // framebuffer needs no copy anyway.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // A picture left running on a monitor must not keep the system's own
    // screen saver away.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) {
        return Expected<EventLoopPtr>::failure(sdl_error_text());
    }
    SDL_AddEventWatch(note_spoilt_picture, nullptr);
    g_loop_created = true;
    sdl_acquire();
    return Expected<EventLoopPtr>::success(EventLoopPtr(new EventLoop));
}

std::optional<Monitor> primary_monitor(EventLoop& loop) {
    auto all = monitors(loop);
    if (all.empty()) {
        return std::nullopt;
    }
    return all.front();
}

std::vector<Monitor> monitors(EventLoop& loop) {
    std::vector<Monitor> out;
    if (!ensure_video(loop)) {
        return out;
    }
    int n = SDL_GetNumVideoDisplays();
    for (int i = 0; i < n; ++i) {
        SDL_Rect r;
        if (SDL_GetDisplayBounds(i, &r) == 0) {
            out.push_back(Monitor{i, static_cast<uint32_t>(std::max(r.w, 0)),
                                  static_cast<uint32_t>(std::max(r.h, 0))});
        }
    }
    return out;
}

Expected<Window> create_window(EventLoop& loop, const WindowAttributes& attributes) {
    if (!ensure_video(loop)) {
        return Expected<Window>::failure(loop.video_error);
    }
    int x = SDL_WINDOWPOS_UNDEFINED;
    int y = SDL_WINDOWPOS_UNDEFINED;
    int w = static_cast<int>(std::min<uint32_t>(attributes.width, 1u << 30));
    int h = static_cast<int>(std::min<uint32_t>(attributes.height, 1u << 30));
    Uint32 flags = SDL_WINDOW_SHOWN;
    if (attributes.fullscreen) {
        int display = attributes.monitor ? attributes.monitor->index : 0;
        SDL_Rect r{0, 0, 640, 480};
        SDL_GetDisplayBounds(display, &r);
        x = r.x;
        y = r.y;
        w = r.w;
        h = r.h;
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS;
    } else {
        flags |= SDL_WINDOW_RESIZABLE;
    }
    SDL_Window* sdl = SDL_CreateWindow(attributes.title.c_str(), x, y, std::max(w, 1), std::max(h, 1), flags);
    if (!sdl) {
        return Expected<Window>::failure(sdl_error_text());
    }
    sdl_acquire();
    auto window = std::make_shared<WindowImpl>();
    window->sdl = sdl;
    window->id = SDL_GetWindowID(sdl);
    window->loop = &loop;
    SDL_SetWindowData(sdl, "tidewick", window.get());
    if (loop.first_window == 0) {
        loop.first_window = window->id;
    }
    return Expected<Window>::success(std::move(window));
}

void set_wake_deadline(EventLoop& loop, Instant deadline) { loop.deadline = deadline; }

void exit_loop(EventLoop& loop) { loop.exit_requested = true; }

std::string run_event_loop(EventLoop& loop, const EventHandler& handler) {
    ShellEvent start;
    start.kind = ShellEventKind::Start;
    handler(loop, start);
    SDL_Event e;
    while (!loop.exit_requested) {
        while (!loop.exit_requested && SDL_PollEvent(&e)) {
            dispatch(loop, handler, e);
        }
        if (loop.exit_requested) {
            break;
        }
        ShellEvent wait;
        wait.kind = ShellEventKind::AboutToWait;
        handler(loop, wait);
        // Redraws asked for during the batch follow it, as the window
        // system's own expose events would.
        std::vector<WindowId> pending;
        pending.swap(loop.redraw_pending);
        for (WindowId id : pending) {
            if (loop.exit_requested) {
                break;
            }
            ShellEvent redraw;
            redraw.kind = ShellEventKind::Window;
            redraw.window = id;
            redraw.event.kind = WindowEventKind::RedrawRequested;
            handler(loop, redraw);
        }
        if (loop.exit_requested) {
            break;
        }
        if (!loop.redraw_pending.empty()) {
            continue;
        }
        int got = 0;
        Instant now = monotonic_now();
        if (loop.deadline && *loop.deadline <= now) {
            // A redraw that took longer than a step leaves the deadline
            // behind: waking at once keeps the steps going instead of
            // sleeping until some input arrives.
            continue;
        }
        if (loop.deadline) {
            auto left = std::chrono::ceil<std::chrono::milliseconds>(*loop.deadline - now).count();
            got = SDL_WaitEventTimeout(&e, static_cast<int>(std::min<long long>(left, 1 << 30)));
        } else {
            got = SDL_WaitEvent(&e);
            if (!got) {
                return sdl_error_text();
            }
        }
        if (got) {
            dispatch(loop, handler, e);
        }
    }
    return {};
}
