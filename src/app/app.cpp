/*
 * Runs the program in a window: shell events open the windows, advance the world in timed steps
 * and paint it. Steps and painting are kept apart: a wake-up runs the steps that are due and asks
 * for a redraw, and the redraw event then draws the world into the canvas and copies that to the
 * window's surface. The main window is stored only once its surface exists, and until then neither
 * steps nor painting happen. Screenshots are taken from the canvas during a redraw, so they show
 * the frame just drawn.
 */
#include "app/app.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <span>
#include <string>
#include <system_error>

#include "app/config.h"
#include "app/file_save.h"
#include "app/platform.h"
#include "gfx/picture/frame.h"
#include "gfx/engine/png.h"

namespace {

// Paints a cover window black. The buffer is fetched after the resize so that it matches w * h,
// and a surface without a buffer is left as it is until its next redraw event.
void fill_and_present(Surface& s, uint32_t w, uint32_t h) {
    if (surface_size(s) != std::pair<uint32_t, uint32_t>{w, h}) {
        resize_surface(s, w, h);
    }
    uint32_t* buffer = surface_buffer(s);
    if (!buffer) {
        return;
    }
    std::fill(buffer, buffer + static_cast<size_t>(w) * h, 0u);
    (void)present_surface(s);
}

// Local time as eight digits, a hyphen and six digits, 15 characters in all, so the buffer has
// room to spare. It resolves whole seconds only; two screenshots in one second get the same stamp
// and are told apart by the name search in save_screenshot_in.
std::string local_stamp() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    local_time(now, local);
    char text[32];
    size_t n = std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return std::string(text, n);
}

}  // namespace

// The small canvas is a placeholder: the first redraw replaces it if the window calls for another
// size. Both clocks are set again when the windows have opened.
App::App(World w, Options o, StoryState s, std::optional<AudioEngine> a)
    : world(std::move(w)),
      options(std::move(o)),
      story(std::move(s)),
      audio(std::move(a)),
      canvas(Canvas::create(320, 240)),
      next_step(monotonic_now()),
      started(monotonic_now()) {}

App::~App() {
    // Field by field in declaration order (members alone would go in
    // reverse): the audio output closes before the picture and the windows,
    // and the main window closes before the covers.
    world = World{};
    options = Options{};
    story = StoryState{};
    audio.reset();
    canvas = Canvas{};
    window.reset();
    surface.reset();
    cover_surfaces.clear();
}

void App::handle_event(EventLoop& loop, const ShellEvent& event) {
    switch (event.kind) {
        case ShellEventKind::Start:
            open_windows(loop);
            break;
        case ShellEventKind::Window:
            on_window_event(loop, event.window, event.event);
            break;
        case ShellEventKind::AboutToWait:
            run_due_steps(loop);
            break;
        case ShellEventKind::Other:
            break;
    }
}

void App::open_windows(EventLoop& loop) {
    if (window) {
        return;
    }
    std::optional<Monitor> primary = primary_monitor(loop);

    WindowAttributes main_attributes;
    main_attributes.title = WINDOW_TITLE;
    if (options.fullscreen) {
        main_attributes.fullscreen = true;
        // Pinned to the primary monitor here because the loop below leaves that monitor without a
        // cover.
        if (options.cover_others) {
            main_attributes.monitor = primary;
        }
    } else {
        // With no primary monitor known, windowed_size is asked with 0 by 0 and has to supply a
        // size by itself.
        auto [w, h] = primary ? windowed_size(primary->width, primary->height) : windowed_size(0, 0);
        main_attributes.width = w;
        main_attributes.height = h;
    }

    Expected<Window> created = create_window(loop, main_attributes);
    if (!created) {
        std::fprintf(stderr, "error: cannot open a window: %s\n", created.error.c_str());
        exit_loop(loop);
        return;
    }
    Window main_window = std::move(*created);
    set_cursor_visible(main_window, !options.fullscreen);

    Expected<Surface> main_surface = create_surface(main_window);
    if (!main_surface) {
        std::fprintf(stderr, "error: cannot draw in the window: %s\n", main_surface.error.c_str());
        exit_loop(loop);
        return;
    }
    surface = std::move(*main_surface);

    if (options.fullscreen && options.cover_others) {
        for (const Monitor& m : monitors(loop)) {
            if (primary && m == *primary) {
                continue;
            }
            WindowAttributes cover;
            cover.title = WINDOW_TITLE;
            cover.fullscreen = true;
            cover.monitor = m;
            Expected<Window> cw = create_window(loop, cover);
            // A cover that cannot be made is skipped without a message; the main window matters
            // more and the run goes on.
            if (!cw) {
                continue;
            }
            set_cursor_visible(*cw, false);
            Expected<Surface> cs = create_surface(*cw);
            if (!cs) {
                continue;
            }
            // The cover turns black only when this request comes back as a redraw event and finds
            // its surface in cover_surfaces.
            request_redraw(*cw);
            cover_surfaces.push_back(std::move(*cs));
        }
        // The covers were opened after the main window, so the focus is handed back to it.
        focus_window(main_window);
    }

    window = std::move(main_window);
    // Taken after the windows are open, so the time spent opening them neither counts as overdue
    // steps nor shortens the run time that the saver check measures from.
    started = monotonic_now();
    next_step = monotonic_now();
}

void App::on_window_event(EventLoop& loop, WindowId id, const WindowEvent& event) {
    // Checked before the switch and without looking at the id, so input on a cover can end a saver
    // run too, and an event that ends it is not handled further.
    if (options.saver && saver_input_ends_run(started, first_cursor, monotonic_now(), event)) {
        exit_loop(loop);
        return;
    }
    switch (event.kind) {
        case WindowEventKind::CloseRequested:
            exit_loop(loop);
            break;
        case WindowEventKind::Keyboard:
            if (event.pressed && event.key == Key::Escape) {
                exit_loop(loop);
            } else if (event.pressed && event.key == Key::F12) {
                // Only noted here; the next redraw saves the picture, once it has drawn a complete
                // frame.
                screenshot_requested = true;
            }
            break;
        case WindowEventKind::RedrawRequested:
            // A redraw event names its window. One that matches a cover ends here, so the main
            // picture is painted only for other ids.
            for (Surface& s : cover_surfaces) {
                if (window_id(surface_window(s)) == id) {
                    auto [w, h] = window_inner_size(surface_window(s));
                    if (paintable_size(w, h)) {
                        fill_and_present(s, w, h);
                    }
                    return;
                }
            }
            redraw();
            break;
        default:
            break;
    }
}

void App::redraw() {
    if (!window || !surface) {
        return;
    }
    auto [w, h] = window_inner_size(*window);
    if (!paintable_size(w, h)) {
        return;
    }
    if (surface_size(*surface) != std::pair<uint32_t, uint32_t>{w, h}) {
        resize_surface(*surface, w, h);
    }
    CanvasFit fit = fit_canvas(w, h);
    if (fit.width != canvas.width || fit.height != canvas.height) {
        // Free the old canvas first: at 4K two of them are a lot of memory.
        canvas = Canvas{};
        // The record of what the window shows goes with the old canvas, so the next present cannot
        // be limited to changes against a picture that no longer exists. If no new canvas can be
        // had, the empty one stays and a later redraw compares sizes and tries again.
        shown = ShownFrame{};
        std::optional<Canvas> fresh = Canvas::try_create(w, h);
        if (!fresh) {
            return;
        }
        canvas = std::move(*fresh);
    }
    // Like the canvas: with no room for the window's pixels this frame is
    // skipped, and a later redraw at a size that fits paints again.
    uint32_t* buffer = surface_buffer(*surface);
    if (!buffer) {
        return;
    }
    draw_frame(world, canvas);
    if (screenshot_requested) {
        // Cleared before saving, so a failed save is reported once and not repeated on each frame.
        screenshot_requested = false;
        save_screenshot();
    }
    // Widened before multiplying: in 32 bits 65536 * 65536 would wrap to 0.
    size_t count = static_cast<size_t>(w) * h;
    std::span<uint32_t> pixels(buffer, count);
    std::string error;
    // Sending only the changed tiles is right only if the surface still holds the last presented
    // picture and the sizes are unchanged; otherwise the whole canvas is copied.
    if (present_changes_only(shown, canvas.frame, canvas.width, canvas.height, w, h,
                             surface_holds_last_present(*surface))) {
        std::vector<SurfaceRect> rects;
        for (const TileRect& r : blit_changed(canvas, pixels, w, h)) {
            rects.push_back(SurfaceRect{static_cast<uint32_t>(r.x), static_cast<uint32_t>(r.y),
                                        static_cast<uint32_t>(r.w), static_cast<uint32_t>(r.h)});
        }
        error = present_surface_rects(*surface, rects);
    } else {
        blit_centred(canvas, pixels, w, h);
        error = present_surface(*surface);
    }
    // A failed present is not reported; the next one gives the whole picture.
    shown = error.empty() ? ShownFrame{true, canvas.frame, canvas.width, canvas.height, w, h} : ShownFrame{};
}

// Writes the picture to a temporary file first, so a final name never stands for a half-written
// one. On failure the result carries the path that was tried and a non-empty error.
SavedScreenshot save_screenshot_in(const std::filesystem::path& dir, const std::string& stamp, std::string_view png) {
    const std::string first = "screenshot-" + stamp + ".png";
    Expected<std::filesystem::path> temporary = write_temporary_file(dir, first, png);
    if (!temporary) return {dir / first, temporary.error};
    // Each candidate is taken by moving the whole file to it, never over
    // anything: another window saving in the same second may have taken a
    // name since any look at it, and then the search goes on.
    bool placed = false;
    std::string taken;
    // The lookup does the work itself: each candidate name is tried by a real move. Success
    // answers "free" and so ends the search on that name, an existing file answers "taken" and
    // leads to the next name, and any other failure is passed on as an error.
    ScreenshotName chosen = screenshot_name(stamp, [&](const std::string& name) {
        std::optional<WriteFailure> failure = move_into_place(*temporary, dir / name, false);
        if (!failure) {
            placed = true;
            return NameLookup{false, {}};
        }
        if (failure->already_exists) {
            taken = failure->text;
            return NameLookup{true, {}};
        }
        return NameLookup{false, failure->text};
    });
    // The temporary file is still there if no move succeeded. Its removal may fail quietly, so
    // that the reason for the failed save is the one reported.
    if (!placed) {
        std::error_code ignored;
        std::filesystem::remove(*temporary, ignored);
        if (chosen.error.empty()) chosen.error = taken;  // every name was taken
    }
    return {dir / chosen.name, std::move(chosen.error)};
}

void App::save_screenshot() {
    std::filesystem::path dir = config_dir();
    (void)make_directories(dir);  // a failure shows when the file is written
    const std::string stamp = local_stamp();
    std::vector<uint8_t> bytes = encode_png(canvas.width, canvas.height, canvas.pixels);
    // The encoder refuses a canvas it cannot describe; that is no screenshot.
    SavedScreenshot saved =
        bytes.empty() ? SavedScreenshot{dir / ("screenshot-" + stamp + ".png"), "the picture cannot be encoded"}
                      : save_screenshot_in(dir, stamp, {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
    if (saved.error.empty()) {
        std::fprintf(stderr, "saved %s\n", utf8_from_path(saved.path).c_str());
    } else {
        std::fprintf(stderr, "warning: cannot save %s: %s\n", utf8_from_path(saved.path).c_str(), saved.error.c_str());
    }
}

void App::run_due_steps(EventLoop& loop) {
    if (!window) {
        return;
    }
    // Several steps can be due after a delay. They all run now, but a single redraw follows, so
    // the states in between are not painted. With none due, only the wake-up is set again, since
    // the loop may have woken for some other event.
    StepBatch batch = plan_due_steps(next_step, monotonic_now());
    if (batch.steps == 0) {
        set_wake_deadline(loop, next_step);
        return;
    }
    for (uint64_t i = 0; i < batch.steps; ++i) {
        tick();
    }
    next_step = batch.next_step;
    request_redraw(*window);
    set_wake_deadline(loop, next_step);
}

void App::tick() { run_step(world, options, story, audio); }

int run_window(World world, Options options, StoryState story, std::optional<AudioEngine> audio) {
    Expected<EventLoopPtr> loop = create_event_loop();
    if (!loop) {
        std::fprintf(stderr, "error: %s\n", loop.error.c_str());
        audio.reset();
        return 1;
    }
    App app(std::move(world), std::move(options), std::move(story), std::move(audio));
    // The handler holds app by reference, which is sound because app outlives the call that runs
    // the loop.
    std::string error =
        run_event_loop(**loop, [&app](EventLoop& l, const ShellEvent& e) { app.handle_event(l, e); });
    loop->reset();
    if (!error.empty()) {
        std::fprintf(stderr, "error: %s\n", error.c_str());
    }
    return 0;
}
