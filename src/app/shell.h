#pragma once
// The window shell and framebuffer presenter: monitors, windows, their
// events, a surface of 0x00RRGGBB pixels per window, and an event loop that
// sleeps until a deadline or the next event. Only src/app/sdl_shell.cpp
// knows how they are realised; everything above speaks these plain types.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "script/expected.h"

using Instant = std::chrono::steady_clock::time_point;
inline Instant monotonic_now() { return std::chrono::steady_clock::now(); }

using WindowId = uint32_t;

struct Monitor {
    int index = 0;  // the shell's own number for it
    uint32_t width = 0;
    uint32_t height = 0;
    bool operator==(const Monitor&) const = default;
};

struct WindowAttributes {
    std::string title;
    uint32_t width = 0;   // inner size, physical pixels (windowed only)
    uint32_t height = 0;
    bool fullscreen = false;         // borderless, covering one monitor
    std::optional<Monitor> monitor;  // fullscreen on this one, else the shell's choice
};

enum class Key : uint8_t { Escape, F12, Other };

enum class WindowEventKind : uint8_t {
    CloseRequested,
    Keyboard,
    MouseButton,
    MouseWheel,
    CursorMoved,
    RedrawRequested,
    Other,
};

struct WindowEvent {
    WindowEventKind kind = WindowEventKind::Other;
    bool pressed = false;  // keyboard and mouse button input
    Key key = Key::Other;  // keyboard input
    double x = 0;          // cursor position, physical pixels from the
    double y = 0;          // desktop's corner, alike for every window
};

enum class ShellEventKind : uint8_t { Start, Window, AboutToWait, Other };

struct ShellEvent {
    ShellEventKind kind = ShellEventKind::Other;
    WindowId window = 0;  // for window events
    WindowEvent event;
};

// A window stays open while any reference to it (the App's, a surface's)
// is alive.
struct WindowImpl;
using Window = std::shared_ptr<WindowImpl>;

WindowId window_id(const Window& window);
// Inner size in physical pixels; 0 x 0 while minimised.
std::pair<uint32_t, uint32_t> window_inner_size(const Window& window);
void set_cursor_visible(const Window& window, bool visible);
void request_redraw(const Window& window);
void focus_window(const Window& window);

struct SurfaceImpl;
struct SurfaceDeleter {
    void operator()(SurfaceImpl* s) const;
};
using Surface = std::unique_ptr<SurfaceImpl, SurfaceDeleter>;

Expected<Surface> create_surface(const Window& window);
const Window& surface_window(const Surface& surface);
// Size last given to resize_surface; 0 x 0 when never set.
std::pair<uint32_t, uint32_t> surface_size(const Surface& surface);
void resize_surface(Surface& surface, uint32_t width, uint32_t height);
// width x height pixels, row-major, writable until the next present/resize;
// null when the presenter cannot hold them at this size (no memory for
// them, or more than MAX_SURFACE_BYTES): that frame is not shown.
uint32_t* surface_buffer(Surface& surface);
// The presenter counts a window's pixels in bytes in a signed 32-bit
// number; a larger window is never handed to it.
inline constexpr uint64_t MAX_SURFACE_BYTES = 0x7FFFFFFF;
// Empty text on success.
std::string present_surface(Surface& surface);

// A part of a surface, in pixels.
struct SurfaceRect {
    uint32_t x = 0;
    uint32_t y = 0;
    uint32_t w = 0;
    uint32_t h = 0;
};
// Whether the buffer surface_buffer gave still holds every pixel of the
// last present and the window still shows them all, so that only what
// changed since need be written and shown. False before the first present,
// after a failed one, and once the buffer may have been lost or replaced
// or the window's picture spoilt (a resize, being covered or minimised).
bool surface_holds_last_present(Surface& surface);
// Presents only these parts of the buffer; the window keeps the rest.
// Empty text on success.
std::string present_surface_rects(Surface& surface, std::span<const SurfaceRect> rects);

struct EventLoop;
struct EventLoopDeleter {
    void operator()(EventLoop* loop) const;
};
using EventLoopPtr = std::unique_ptr<EventLoop, EventLoopDeleter>;

using EventHandler = std::function<void(EventLoop&, const ShellEvent&)>;

// Once per process, on the main thread.
Expected<EventLoopPtr> create_event_loop();
// Runs until exit_loop; returns an error text, empty for a normal end.
std::string run_event_loop(EventLoop& loop, const EventHandler& handler);

std::optional<Monitor> primary_monitor(EventLoop& loop);
std::vector<Monitor> monitors(EventLoop& loop);
Expected<Window> create_window(EventLoop& loop, const WindowAttributes& attributes);
// Sleep until this instant or the next event, whichever comes first.
void set_wake_deadline(EventLoop& loop, Instant deadline);
void exit_loop(EventLoop& loop);
