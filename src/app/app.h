#pragma once
// The state of a window run and everything it does with its windows: open
// them, answer their events, paint and present, save screenshots, and run
// the fixed 50 ms steps that come due.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/options.h"
#include "app/shell.h"
#include "app/story.h"
#include "app/window_rules.h"
#include "audio/playback.h"
#include "gfx/engine/canvas.h"
#include "world/world.h"

inline constexpr const char* WINDOW_TITLE = "Tidewick";

struct App {
    // Released in this order (see ~App).
    World world;
    Options options;
    StoryState story;
    std::optional<AudioEngine> audio;
    Canvas canvas;
    std::optional<Window> window;
    std::optional<Surface> surface;
    std::vector<Surface> cover_surfaces;
    Instant next_step;
    Instant started;
    std::optional<CursorPosition> first_cursor;
    bool screenshot_requested = false;
    ShownFrame shown;  // what the main surface was last given

    App(World w, Options o, StoryState s, std::optional<AudioEngine> a);
    App(const App&) = delete;
    App& operator=(const App&) = delete;
    ~App();

    void handle_event(EventLoop& loop, const ShellEvent& event);
    void open_windows(EventLoop& loop);
    void on_window_event(EventLoop& loop, WindowId id, const WindowEvent& event);
    void redraw();
    void save_screenshot();
    void run_due_steps(EventLoop& loop);
    void tick();
};

// A screenshot's file and what became of it.
struct SavedScreenshot {
    std::filesystem::path path;
    std::string error;  // empty: saved
};

// Saves the PNG bytes in `dir` under the first name of screenshot_name for
// `stamp` that nothing has, written whole beside it first. Taking a name
// never replaces anything; a name taken meanwhile (by another window in the
// same second) moves on to the next one.
SavedScreenshot save_screenshot_in(const std::filesystem::path& dir, const std::string& stamp, std::string_view png);

// Creates the event loop, assembles the App and runs the loop until it
// ends. Returns the program's status: 0, or 1 when the loop cannot be
// created (the audio output is released properly first).
int run_window(World world, Options options, StoryState story, std::optional<AudioEngine> audio);
