/*
 * Checks the rules of the window side, first as plain functions with fixed inputs (step timing,
 * saver input, window sizes, screenshot names), then through a whole App. For the second part it
 * defines the window, surface and event loop functions itself, on top of plain records in one
 * global `shell`, so no display is needed. Requests of the App such as redraws, focus and exit are
 * just recorded there or in the loop; no event is delivered by itself, so each test sends events
 * or calls `redraw` and `run_due_steps` directly. The AppRun fixture puts the shell and a private
 * configuration folder back to a known state before each test, and `open_windows` has to run
 * before anything that needs a window.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <latch>
#include <memory>
#include <set>
#include <thread>

#include "app/app.h"
#include "app/window_rules.h"
#include "gfx/engine/png.h"
#include "gfx/picture/frame.h"
#include "script/default_scenes.h"
#include "script/parser.h"

using namespace std::chrono_literals;

namespace {

// A fixed instant well past the clock's zero, so that `T0 - 1ms` is still positive and the pure
// timing cases do not depend on the real time.
const Instant T0 = Instant{} + 1000s;

// With steps 50 ms apart, a lag between 0 and 1 s runs every step whose time has come, the one due
// right now included, and keeps the old rhythm. Beyond 1 s the missed steps are dropped and the
// rhythm restarts from now.
TEST(StepTiming, Batches) {
    struct Case {
        const char* what;
        std::chrono::nanoseconds lag;  // now minus next_step
        uint64_t steps;
        std::chrono::nanoseconds next_after_now;  // new next_step minus now
    };
    // At 49 ms late one step runs and the next is due at T0 + 50 ms, 1 ms from now. At exactly 1 s
    // the steps due at 0, 50, ... 1000 ms make 21, and the next falls at 1050 ms. One nanosecond
    // more gives a single step and a full 50 ms wait.
    const Case cases[] = {
        {"woken 1 ms early", -1ms, 0, 1ms},
        {"exactly due", 0ns, 1, 50ms},
        {"49 ms late", 49ms, 1, 1ms},
        {"50 ms late runs the step due now too", 50ms, 2, 50ms},
        {"a lag of exactly 1 s catches up", 1s, 21, 50ms},
        {"1 s and 1 ns restarts from now", 1s + 1ns, 1, 50ms},
        {"an hour asleep runs one step", 3600s, 1, 50ms},
    };
    for (const auto& c : cases) {
        Instant next = T0;
        Instant now = T0 + c.lag;
        StepBatch b = plan_due_steps(next, now);
        EXPECT_EQ(b.steps, c.steps) << c.what;
        EXPECT_EQ(b.next_step - now, c.next_after_now) << c.what;
    }
}

// An early wake must hand back the deadline it was given. Were it counted anew from now, repeated
// early wakes could put the step off again and again.
TEST(StepTiming, EarlyWakeKeepsTheSameDeadline) {
    StepBatch b = plan_due_steps(T0, T0 - 1ms);
    EXPECT_EQ(b.steps, 0u);
    EXPECT_EQ(b.next_step, T0);
}

// Which key it is stays at the default of WindowEvent; the saver cases differ in press against
// release.
WindowEvent key(bool pressed) {
    WindowEvent e;
    e.kind = WindowEventKind::Keyboard;
    e.pressed = pressed;
    return e;
}

WindowEvent button(bool pressed) {
    WindowEvent e;
    e.kind = WindowEventKind::MouseButton;
    e.pressed = pressed;
    return e;
}

// `pressed` is left at its default, since a wheel turn has no release to be told apart from.
WindowEvent wheel() {
    WindowEvent e;
    e.kind = WindowEventKind::MouseWheel;
    return e;
}

WindowEvent cursor(double x, double y) {
    WindowEvent e;
    e.kind = WindowEventKind::CursorMoved;
    e.x = x;
    e.y = y;
    return e;
}

// The grace period includes its last instant: input at exactly 1 s is still ignored, and 1 ns
// later it ends the run. Releases do not end it even later, so letting go of a key held since the
// start does no harm.
TEST(SaverRules, InputAfterTheGracePeriodOnly) {
    struct Case {
        const char* what;
        WindowEvent event;
        std::chrono::nanoseconds since_start;
        bool ends;
    };
    const Case cases[] = {
        {"key press in the first second", key(true), 500ms, false},
        {"key press at exactly one second", key(true), 1s, false},
        {"key press just after", key(true), 1s + 1ns, true},
        {"key release after", key(false), 5s, false},
        {"button press in the first second", button(true), 900ms, false},
        {"button press after", button(true), 2s, true},
        {"button release after", button(false), 2s, false},
        {"wheel in the first second", wheel(), 999ms, false},
        {"wheel after", wheel(), 3s, true},
    };
    for (const auto& c : cases) {
        // A new, empty reference for each case, so that no case depends on the one before.
        std::optional<CursorPosition> first;
        EXPECT_EQ(saver_input_ends_run(T0, first, T0 + c.since_start, c.event), c.ends) << c.what;
    }
}

// `first` is both input and output: the call fills it at the first cursor report, and the caller
// must pass the same object with each later event.
TEST(SaverRules, CursorDistanceFromTheFirstReport) {
    std::optional<CursorPosition> first;
    // The cursor wanders during the grace period; the first report stays the
    // reference.
    EXPECT_FALSE(saver_input_ends_run(T0, first, T0 + 100ms, cursor(100, 100)));
    // A move of 40 px inside the grace period neither ends the run nor shifts the reference, which
    // the next lines check is still x = 100.
    EXPECT_FALSE(saver_input_ends_run(T0, first, T0 + 200ms, cursor(140, 100)));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->first, 100);

    struct Case {
        double x, y;
        bool ends;
    };
    // The distance has to be greater than 4 px: 104 against 100 goes on, while 104.5 and 95 end
    // the run. Positions are fractions, so the limit is not rounded to whole pixels.
    const Case after_grace[] = {
        {103, 100, false},  // 3 px
        {104, 100, false},  // exactly the limit
        {100, 96, false},
        {100, 104.5, true},  // y alone
        {95, 100, true},     // x alone, either side
    };
    for (const auto& c : after_grace) {
        // The call may write to its reference, so each case works on a copy and starts from the
        // position kept during the grace period.
        std::optional<CursorPosition> copy = first;
        EXPECT_EQ(saver_input_ends_run(T0, copy, T0 + 2s, cursor(c.x, c.y)), c.ends) << c.x << "," << c.y;
    }
}

// Measuring from the last report would let a slow hand move the cursor across the screen
// unnoticed. The first report comes after the grace period here, and still does not end the run
// because there is nothing to compare it with yet.
TEST(SaverRules, SmallStepsAddUpFromTheFirstPosition) {
    std::optional<CursorPosition> first;
    EXPECT_FALSE(saver_input_ends_run(T0, first, T0 + 1100ms, cursor(10, 10)));
    EXPECT_FALSE(saver_input_ends_run(T0, first, T0 + 1200ms, cursor(13, 10)));
    // Moved only 2 px since the last report, but 5 px from the first one.
    EXPECT_TRUE(saver_input_ends_run(T0, first, T0 + 1300ms, cursor(15, 10)));
}

// The result is a whole multiple of 640 x 480 that leaves room round the window, and at least 640
// x 480 even when the monitor is smaller or reports 0 x 0.
TEST(WindowedSize, WholeFactorOfThePrimaryMonitor) {
    struct Case {
        uint32_t mw, mh, w, h;
    };
    // These sizes agree with a window of at most four fifths of the monitor on each side: 1200 *
    // 4/5 = 960 just admits the factor 2, one line less does not, and 1080 * 4/5 = 864 keeps the
    // factor at 1 although 960 lines would fit on the screen.
    const Case cases[] = {
        {1920, 1080, 640, 480},  {2560, 1440, 1280, 960}, {3840, 2160, 1920, 1440},
        {1024, 768, 640, 480},   {800, 600, 640, 480},    {640, 480, 640, 480},
        {0, 0, 640, 480},        {1600, 1199, 640, 480},  {1600, 1200, 1280, 960},
    };
    for (const auto& c : cases) {
        auto [w, h] = windowed_size(c.mw, c.mh);
        EXPECT_EQ(w, c.w) << c.mw << "x" << c.mh;
        EXPECT_EQ(h, c.h) << c.mw << "x" << c.mh;
    }
}

// Minimised, absurd or too many bytes for the presenter: no frame.
TEST(PaintableSize, WhatWindowGetsAFrame) {
    struct Case {
        uint32_t w, h;
        bool paintable;
    };
    // At 4 bytes a pixel the limit lies just under 2^31 bytes. 23170 x 23170 needs 2147395600 and
    // passes, 23171 x 23170 needs 2147488280 and does not; in a single column 536870911 pixels
    // make 2147483644 bytes and one more makes exactly 2^31. The product has to be formed in 64
    // bits, or large sizes would wrap and seem small.
    const Case cases[] = {
        {640, 480, true},           {0, 0, false},          {0, 480, false},         {640, 0, false},
        {1u << 31, 1, false},       {1, 1u << 31, false},   {30000, 30000, false},   {23170, 23170, true},
        {23171, 23170, false},      {1, 536870911, true},   {1, 536870912, false},   {1000000, 600, false},
    };
    for (const Case& c : cases) EXPECT_EQ(paintable_size(c.w, c.h), c.paintable) << c.w << " x " << c.h;
}

TEST(ScreenshotName, TakenNamesGetANumber) {
    std::set<std::string> files;
    // Looks at `files` by reference, so each insert below changes what the next search finds.
    auto taken = [&](const std::string& n) { return NameLookup{files.count(n) > 0, {}}; };
    EXPECT_EQ(screenshot_name("20261221-050102", taken).name, "screenshot-20261221-050102.png");
    files.insert("screenshot-20261221-050102.png");
    EXPECT_EQ(screenshot_name("20261221-050102", taken).name, "screenshot-20261221-050102-2.png");
    files.insert("screenshot-20261221-050102-2.png");
    // The plain name counts as the first, which is why the numbers start at 2 and the third shot
    // gets -3.
    const ScreenshotName third = screenshot_name("20261221-050102", taken);
    EXPECT_EQ(third.name, "screenshot-20261221-050102-3.png");
    EXPECT_EQ(third.error, "");
}

// A look-up that fails for any reason but "no such file" ends the search at
// once with that error; names that exist are searched up to the bound.
TEST(ScreenshotName, FailedLookUpEndsTheSearch) {
    struct Case {
        const char* what;
        unsigned existing;  // names that exist before the look-up fails
        bool fails;
        std::string name;
        std::string error;
        unsigned lookups;
    };
    // With two names taken, the plain one and -2 are passed over and the third look-up fails at
    // -3. In the last case the search stops after 999999 look-ups and gives the last name with no
    // error although it exists, so an empty error does not prove that the name is free.
    const Case cases[] = {
        {"the first look-up fails", 0, true, "screenshot-S.png", "denied", 1},
        {"a later look-up fails", 2, true, "screenshot-S-3.png", "denied", 3},
        {"every name exists", 2000000, false, "screenshot-S-999999.png", "", 999999},
    };
    for (const Case& c : cases) {
        unsigned lookups = 0;
        const ScreenshotName got = screenshot_name("S", [&](const std::string&) {
            ++lookups;
            // The count stands for the files on disk: the first `existing` look-ups find a file,
            // whatever name is asked for.
            if (lookups <= c.existing) return NameLookup{true, {}};
            return c.fails ? NameLookup{false, "denied"} : NameLookup{false, {}};
        });
        EXPECT_EQ(got.name, c.name) << c.what;
        EXPECT_EQ(got.error, c.error) << c.what;
        EXPECT_EQ(lookups, c.lookups) << c.what;
    }
}

// Several windows sharing one configuration folder, F12 in all of them in
// the same second: every shot is kept under a name of its own, whole, and
// nothing is left beside them. Threads stand in for the windows.
TEST(SaveScreenshot, SavesInOneSecondAllKeepTheirFiles) {
    namespace fs = std::filesystem;
    constexpr unsigned savers = 12;
    for (int round = 0; round < 8; ++round) {
        // The process number and the round are part of the folder's name, so test processes
        // running side by side do not meet in one folder.
        const fs::path dir = fs::temp_directory_path() / ("tidewick-shots-" + std::to_string(::getpid()) + "-" +
                                                          std::to_string(round));
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::vector<std::string> pictures;
        // Each picture is one letter repeated, so a file mixed from two savers, cut short or
        // swapped differs from what its saver handed in. The size makes a write long enough for
        // others to overlap it.
        for (unsigned i = 0; i < savers; ++i) pictures.push_back(std::string(200000, char('a' + i)));
        std::vector<SavedScreenshot> saved(savers);
        // Holds the threads until the last has started. Without it the first could be done before
        // the others begin, and the race for a name would hardly be tried.
        std::latch start(savers);
        std::vector<std::thread> threads;
        for (unsigned i = 0; i < savers; ++i) {
            threads.emplace_back([&, i] {
                start.arrive_and_wait();
                // No lock is needed: `saved` has its full size before the threads start, each
                // writes to its own element, and the results are read after the joins.
                saved[i] = save_screenshot_in(dir, "20261221-050102", pictures[i]);
            });
        }
        for (std::thread& t : threads) t.join();

        std::set<std::string> names;
        for (unsigned i = 0; i < savers; ++i) {
            EXPECT_EQ(saved[i].error, "") << "round " << round << ", saver " << i;
            names.insert(saved[i].path.filename().string());
            std::ifstream in(saved[i].path, std::ios::binary);
            // Compared inside EXPECT_TRUE so that a failure does not print two strings of 200000
            // characters.
            EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(in), {}) == pictures[i])
                << saved[i].path << " holds another saver's picture";
        }
        // The names must also be without gaps: 12 savers give the plain name and -2 to -12. A
        // saver that loses the race for a name goes on to the next one and does not skip any.
        std::set<std::string> expected = {"screenshot-20261221-050102.png"};
        for (unsigned n = 2; n <= savers; ++n) expected.insert("screenshot-20261221-050102-" + std::to_string(n) + ".png");
        EXPECT_EQ(names, expected) << "round " << round;
        std::set<std::string> present;
        for (const auto& e : fs::directory_iterator(dir)) present.insert(e.path().filename().string());
        // The folder listing is compared as well as the returned names, since a temporary file
        // left behind would show up here alone.
        EXPECT_EQ(present, expected) << "round " << round << ": nothing else stays";
        fs::remove_all(dir);
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// The App against a window shell of the tests' own: monitors, windows and
// surfaces are plain records, so that what the App asks for can be checked
// without a display.

struct WindowImpl {
    // What the App asked for at creation, kept as it was so that tests can compare title, monitor
    // and fullscreen.
    WindowAttributes attributes;
    WindowId id = 0;
    // Tests write the size directly, as a user's resize would. The surface does not follow until
    // the App calls `resize_surface`.
    uint32_t width = 0;
    uint32_t height = 0;
    bool cursor_visible = true;
    ~WindowImpl();
};

// A drawing surface in memory. `pixels` is the buffer the App paints and `shown` is what a present
// has carried over to the window; the two are apart so that painted but unpresented pixels can be
// noticed.
struct SurfaceImpl {
    // A shared handle: the window stays open as long as its surface exists, even after the App
    // lets go of its own handle.
    Window window;
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint32_t> pixels;
    int presents = 0;
    // As a real surface: the buffer and the window keep what was given
    // until a resize or until the test spoils them.
    bool holds_last = false;
    std::vector<uint32_t> shown;  // what the window shows
    std::vector<SurfaceRect> last_rects;
    bool last_whole = false;
};

// Records requests and runs nothing. `exit_requested` is not cleared by the shell, so a test that
// goes on after an exit puts a new EventLoop in its place.
struct EventLoop {
    bool exit_requested = false;
    std::optional<Instant> deadline;
};

namespace {

// The state behind the window functions below: what tests set up (monitors, failures) and what the
// App caused (windows, redraws, focus). Windows are numbered by creation attempt from 0, and the
// failure sets use those numbers.
struct FakeShell {
    std::vector<Monitor> monitors;
    // Weak, so that this record does not keep a window open and `closed` counts real releases. A
    // failed creation leaves an empty entry, which keeps index and creation number equal.
    std::vector<std::weak_ptr<WindowImpl>> windows;  // in creation order
    std::vector<WindowId> redraws;
    std::vector<WindowId> focused;
    std::set<size_t> failing_windows;   // by creation number
    std::set<size_t> failing_surfaces;  // by window creation number
    bool no_memory = false;             // surface buffers cannot be had
    size_t created = 0;
    int closed = 0;
    // Starts away from 0, so that a window id is not mistaken for a creation number, nor for the
    // default id of a record that was never given one.
    WindowId next_id = 7;
};
// Global because most of the window functions get no context of the test. SetUp puts a fresh one
// here, so nothing carries over from test to test.
FakeShell shell;

}  // namespace

// Runs when the last shared handle is gone, the surface's included, so the count shows whether the
// App has truly released a window.
WindowImpl::~WindowImpl() { ++shell.closed; }

WindowId window_id(const Window& window) { return window->id; }
std::pair<uint32_t, uint32_t> window_inner_size(const Window& window) { return {window->width, window->height}; }
void set_cursor_visible(const Window& window, bool visible) { window->cursor_visible = visible; }
// Only noted down. No RedrawRequested follows, so a test decides itself when the redraw happens,
// or whether it does.
void request_redraw(const Window& window) { shell.redraws.push_back(window->id); }
void focus_window(const Window& window) { shell.focused.push_back(window->id); }

void SurfaceDeleter::operator()(SurfaceImpl* s) const { delete s; }
Expected<Surface> create_surface(const Window& window) {
    // Finds the window's creation number by comparing handles. Entries of failed or closed windows
    // lock to null and so cannot match a live window.
    for (size_t i = 0; i < shell.windows.size(); ++i) {
        if (shell.windows[i].lock() == window && shell.failing_surfaces.count(i)) {
            return Expected<Surface>::failure("no pixels today");
        }
    }
    Surface s(new SurfaceImpl);
    s->window = window;
    return Expected<Surface>::success(std::move(s));
}
const Window& surface_window(const Surface& surface) { return surface->window; }
std::pair<uint32_t, uint32_t> surface_size(const Surface& surface) { return {surface->width, surface->height}; }
void resize_surface(Surface& surface, uint32_t width, uint32_t height) {
    surface->width = width;
    surface->height = height;
    // Emptied first, so that a size over the limit leaves no pixels at all and `surface_buffer`
    // then returns null.
    surface->pixels.clear();
    // Like the presenter: no buffer of more bytes than it can count.
    if (uint64_t(width) * height * 4 <= MAX_SURFACE_BYTES) {
        // A filler that is neither black nor a likely picture colour: bars or covers the App
        // forgot to paint do not pass for black.
        surface->pixels.assign(static_cast<size_t>(width) * height, 0xDEADBEEF);
    }
    surface->shown.assign(surface->pixels.size(), 0xDEADBEEF);
    // New pixels hold no earlier picture, so the App has to present the whole window next.
    surface->holds_last = false;
}
// Null both for a size beyond the limit and when the test takes the memory away; the App has to
// skip the frame in either case.
uint32_t* surface_buffer(Surface& surface) {
    return shell.no_memory || surface->pixels.empty() ? nullptr : surface->pixels.data();
}
std::string present_surface(Surface& surface) {
    ++surface->presents;
    surface->shown = surface->pixels;
    surface->holds_last = true;
    surface->last_whole = true;
    surface->last_rects.clear();
    return {};
}
bool surface_holds_last_present(Surface& surface) { return surface->holds_last; }
// Copies the named rectangles and nothing else. A pixel that changed outside them stays old in
// `shown`, which is how a rectangle missing from the list is found out.
std::string present_surface_rects(Surface& surface, std::span<const SurfaceRect> rects) {
    ++surface->presents;
    for (const SurfaceRect& r : rects) {
        for (uint32_t y = r.y; y < r.y + r.h; ++y) {
            const size_t at = static_cast<size_t>(y) * surface->width + r.x;
            std::copy(surface->pixels.begin() + long(at), surface->pixels.begin() + long(at + r.w),
                      surface->shown.begin() + long(at));
        }
    }
    surface->last_whole = false;
    surface->last_rects.assign(rects.begin(), rects.end());
    return {};
}

void EventLoopDeleter::operator()(EventLoop* loop) const { delete loop; }
Expected<EventLoopPtr> create_event_loop() { return Expected<EventLoopPtr>::success(EventLoopPtr(new EventLoop)); }
// Returns at once without calling the handler; the tests play the part of the loop.
std::string run_event_loop(EventLoop&, const EventHandler&) { return {}; }
std::optional<Monitor> primary_monitor(EventLoop&) {
    return shell.monitors.empty() ? std::nullopt : std::optional<Monitor>(shell.monitors.front());
}
std::vector<Monitor> monitors(EventLoop&) { return shell.monitors; }
Expected<Window> create_window(EventLoop&, const WindowAttributes& attributes) {
    // Counted before the failure check, so failed attempts use up a number too.
    size_t n = shell.created++;
    if (shell.failing_windows.count(n)) {
        shell.windows.emplace_back();
        return Expected<Window>::failure("no room on the desk");
    }
    auto w = std::make_shared<WindowImpl>();
    w->attributes = attributes;
    w->id = shell.next_id++;
    if (attributes.fullscreen) {
        // With no monitor named, the first one serves as the shell's choice. A fullscreen window
        // therefore needs at least one entry in `shell.monitors`.
        const Monitor& m = attributes.monitor ? *attributes.monitor : shell.monitors.front();
        w->width = m.width;
        w->height = m.height;
    } else {
        w->width = attributes.width;
        w->height = attributes.height;
    }
    shell.windows.push_back(w);
    return Expected<Window>::success(std::move(w));
}
void set_wake_deadline(EventLoop& loop, Instant deadline) { loop.deadline = deadline; }
void exit_loop(EventLoop& loop) { loop.exit_requested = true; }

namespace {

// Builds an App on the fake shell, with its configuration in a temporary folder of its own.
class AppRun : public ::testing::Test {
protected:
    void SetUp() override {
        shell = FakeShell{};
        // Three different sizes, so that a window or cover on the wrong monitor shows by its size
        // as well as by its record.
        shell.monitors = {{0, 1920, 1080}, {1, 1280, 1024}, {2, 800, 600}};
        dir_ = std::filesystem::temp_directory_path() /
               ("tidewick-app-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        // Sends the App's configuration path, and so its screenshots, to the test's folder and
        // away from the user's.
        setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    }
    void TearDown() override {
        app_.reset();
        unsetenv("XDG_CONFIG_HOME");
        std::filesystem::remove_all(dir_);
    }

    // Gives an App with a fixed time of day of 12:00, so the run does not depend on the clock. A
    // further call destroys the App before it, and references to that one are then no longer
    // valid.
    App& make(bool fullscreen, bool cover_others, bool saver = false) {
        Options options;
        options.fullscreen = fullscreen;
        options.cover_others = cover_others;
        options.saver = saver;
        options.time = ClockTime{12, 0};
        ParsedScenes parsed = parse_scenes("default.scenes", default_scenes_text());
        World world = new_world(std::move(parsed.scenes), 7, options, 1, false);
        app_.emplace(std::move(world), options, StoryState{}, std::nullopt);
        return *app_;
    }

    // `n` is the creation number, not the window id. The window must still be open: a failed or
    // closed one locks to null. The reference lasts as long as the App or a surface keeps the
    // window.
    WindowImpl& created(size_t n) { return *shell.windows.at(n).lock(); }

    EventLoop loop_;
    std::optional<App> app_;
    std::filesystem::path dir_;
};

TEST_F(AppRun, CoverModeBlacksOutEveryOtherMonitorAndFocusesTheMain) {
    App& app = make(true, true);
    app.open_windows(loop_);
    ASSERT_EQ(shell.windows.size(), 3u);
    EXPECT_EQ(created(0).attributes.title, "Tidewick");
    EXPECT_TRUE(created(0).attributes.fullscreen);
    EXPECT_EQ(created(0).attributes.monitor, shell.monitors[0]);
    for (size_t i : {1, 2}) {
        EXPECT_EQ(created(i).attributes.title, "Tidewick");
        EXPECT_EQ(created(i).attributes.monitor, shell.monitors[i]) << "in the shell's order";
        EXPECT_FALSE(created(i).cursor_visible);
    }
    EXPECT_FALSE(created(0).cursor_visible);
    // Covers ask for their own redraw on opening, in monitor order; the main window is not in the
    // list at this point.
    EXPECT_EQ(shell.redraws, (std::vector<WindowId>{created(1).id, created(2).id}));
    EXPECT_EQ(shell.focused, std::vector<WindowId>{created(0).id});
    ASSERT_TRUE(app.window);
    EXPECT_EQ(app.cover_surfaces.size(), 2u);

    // A cover's redraw blanks it at its own size; the picture is untouched.
    app.on_window_event(loop_, created(2).id, WindowEvent{WindowEventKind::RedrawRequested});
    // Covers leave out the main window, so index 1 here is the window created as number 2, on the
    // 800 x 600 monitor.
    const SurfaceImpl& cover = *app.cover_surfaces[1];
    EXPECT_EQ(cover.width, 800u);
    EXPECT_EQ(cover.presents, 1);
    // The resize filled the buffer with 0xDEADBEEF, so zeros prove that the App painted the cover.
    EXPECT_TRUE(std::all_of(cover.pixels.begin(), cover.pixels.end(), [](uint32_t p) { return p == 0; }));
    EXPECT_EQ(app.surface->get()->presents, 0);

    // A second start changes nothing; closing a cover ends the run.
    app.open_windows(loop_);
    EXPECT_EQ(shell.windows.size(), 3u);
    app.on_window_event(loop_, created(1).id, WindowEvent{WindowEventKind::CloseRequested});
    EXPECT_TRUE(loop_.exit_requested);
}

// The two failures come at different stages: window 1 is never made, while window 2 exists already
// when its surface fails and has to be closed again. Both leave no cover behind, and the main
// window goes on.
TEST_F(AppRun, FailedCoversAreSkippedSilently) {
    shell.failing_windows = {1};   // the second monitor's window
    shell.failing_surfaces = {2};  // the third monitor's surface
    App& app = make(true, true);
    testing::internal::CaptureStderr();
    app.open_windows(loop_);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(app.window);
    EXPECT_TRUE(app.cover_surfaces.empty());
    EXPECT_EQ(shell.closed, 1) << "the third monitor's window closes with its failed surface";
    EXPECT_FALSE(loop_.exit_requested);
}

TEST_F(AppRun, FullscreenAloneMakesOneWindowWithoutFocus) {
    App& app = make(true, false);
    app.open_windows(loop_);
    ASSERT_EQ(shell.windows.size(), 1u);
    EXPECT_FALSE(created(0).attributes.monitor) << "the shell's choice";
    EXPECT_FALSE(created(0).cursor_visible);
    EXPECT_TRUE(shell.focused.empty());
    EXPECT_TRUE(app.cover_surfaces.empty());
}

// Focus follows from the cover option, not from the number of covers: with one monitor there is
// nothing to cover, yet the main window is still focused.
TEST_F(AppRun, OneMonitorCoverModeStillFocuses) {
    shell.monitors = {{0, 2560, 1440}};
    App& app = make(true, true);
    app.open_windows(loop_);
    EXPECT_EQ(shell.windows.size(), 1u);
    EXPECT_EQ(shell.focused.size(), 1u);
}

TEST_F(AppRun, OpeningFailuresEndTheRunAndNoStepRuns) {
    struct Case {
        const char* what;
        bool window_fails;
        std::string message;
    };
    const Case cases[] = {
        {"window", true, "error: cannot open a window: no room on the desk\n"},
        {"surface", false, "error: cannot draw in the window: no pixels today\n"},
    };
    for (const Case& c : cases) {
        // Creation numbers and the count of closed windows have to start from 0 again for each
        // case, or the failure set {0} would miss the second case's window.
        shell = FakeShell{};
        shell.monitors = {{0, 1920, 1080}};
        (c.window_fails ? shell.failing_windows : shell.failing_surfaces) = {0};
        loop_ = EventLoop{};
        App& app = make(false, false);
        uint32_t tick = app.world.tick;
        testing::internal::CaptureStderr();
        app.open_windows(loop_);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message) << c.what;
        EXPECT_TRUE(loop_.exit_requested) << c.what;
        EXPECT_FALSE(app.window) << c.what;
        EXPECT_EQ(shell.closed, c.window_fails ? 0 : 1) << c.what << ": the new window is released";
        // Ten seconds overdue, so a step would surely run if the failed opening did not prevent
        // it. No deadline may be set either, as there is nothing left to wake up for.
        app.next_step = monotonic_now() - 10s;
        app.run_due_steps(loop_);
        EXPECT_EQ(app.world.tick, tick) << c.what;
        EXPECT_FALSE(loop_.deadline) << c.what;
    }
}

TEST_F(AppRun, StepsRunWhenDueAndAskForOneRedraw) {
    App& app = make(false, false);
    app.open_windows(loop_);
    ASSERT_EQ(created(0).width, 640u);
    // Drops the requests made while opening, so that what is counted below comes from the steps.
    shell.redraws.clear();
    uint32_t tick = app.world.tick;

    Instant later = monotonic_now() + 1h;
    // Nothing is due for an hour, but the loop still has to be told when to wake.
    app.next_step = later;
    app.run_due_steps(loop_);
    EXPECT_EQ(app.world.tick, tick);
    EXPECT_TRUE(shell.redraws.empty());
    EXPECT_EQ(loop_.deadline, later);

    // Long asleep: one step, and the timer starts again from now.
    Instant before = monotonic_now();
    app.next_step = before - 1h;
    app.run_due_steps(loop_);
    EXPECT_EQ(app.world.tick, tick + 1);
    EXPECT_EQ(shell.redraws, std::vector<WindowId>{created(0).id});
    // The new deadline is 50 ms after a moment no earlier than `before`, so it is more than 49 ms
    // past it however slow the machine is.
    EXPECT_GT(app.next_step, before + 49ms);
    EXPECT_EQ(loop_.deadline, app.next_step);
}

TEST_F(AppRun, ResizesKeepTheCanvasWhileTheFitStaysAndBarsAreBlack) {
    App& app = make(false, false);
    app.open_windows(loop_);
    WindowImpl& w = created(0);
    const SurfaceImpl& s = *app.surface->get();
    // Looks along row 300 at the outer and inner edge of both bars, then at the first picture
    // pixel beside the left one. A picture off centre or a bar of the wrong width fails one of
    // these.
    auto bars = [&](uint32_t left) {
        for (uint32_t x : {0u, left - 1, w.width - left, w.width - 1}) {
            if (s.pixels[300 * static_cast<size_t>(w.width) + x] != 0) return false;
        }
        return s.pixels[300 * static_cast<size_t>(w.width) + left] != 0;
    };

    w.width = 1000;
    w.height = 600;
    app.redraw();
    // The largest 4:3 picture in 1000 x 600 is 800 x 600, which leaves (1000 - 800) / 2 = 100 px
    // of bar on each side. At 1100 the canvas stays the same and the bars grow to 150.
    EXPECT_EQ(app.canvas.width, 800u);
    EXPECT_EQ(app.canvas.height, 600u);
    EXPECT_EQ(s.width, 1000u);
    EXPECT_TRUE(bars(100));
    // A mark in the scenery cache survives only if the canvas does.
    ASSERT_FALSE(app.canvas.scenery_cache.empty());
    app.canvas.scenery_cache[0] = 0x123456;

    w.width = 1100;
    app.redraw();
    EXPECT_EQ(app.canvas.scenery_cache[0], 0x123456u) << "the same canvas and scenery go on";
    EXPECT_TRUE(bars(150));
    EXPECT_EQ(s.presents, 2);

    // Minimised: nothing painted, nothing presented.
    w.width = w.height = 0;
    app.redraw();
    EXPECT_EQ(s.presents, 2);
    // A size of 0 x 0 does not reach the surface, which keeps the last size that was painted.
    EXPECT_EQ(s.width, 1100u);
}

// A window whose pixels the presenter cannot hold (more bytes than it
// counts, or no memory for them at the moment) gets no frame, and the run
// paints again once they can be had.
TEST_F(AppRun, WindowWithoutRoomForItsPixelsSkipsFramesUntilItFits) {
    struct Case {
        const char* what;
        uint32_t width, height;  // the canvas for it would be small
        bool no_memory;
    };
    // 1000000 x 600 needs 2400000000 bytes, above the limit, although its picture would be 800 x
    // 600. The second case has a modest size and fails because no buffer can be had.
    const Case cases[] = {
        {"more bytes than the presenter counts", 1000000, 600, false},
        {"no memory for them", 1000, 600, true},
    };
    App& app = make(false, false);
    app.open_windows(loop_);
    WindowImpl& w = created(0);
    const SurfaceImpl& s = *app.surface->get();
    int presents = 0;
    for (const Case& c : cases) {
        w.width = c.width;
        w.height = c.height;
        shell.no_memory = c.no_memory;
        app.redraw();
        EXPECT_EQ(s.presents, presents) << c.what;

        w.width = 1000;
        w.height = 600;
        shell.no_memory = false;
        app.redraw();
        // Exactly one more present after each recovery shows that the skipped frame was neither
        // presented nor made up for later.
        EXPECT_EQ(s.presents, ++presents) << c.what;
        ASSERT_EQ(s.pixels.size(), 600000u) << c.what;
        // Row 300, column 50 lies in the 100 px bar on the left; column 500 is in the middle of
        // the picture.
        EXPECT_EQ(s.pixels[300 * 1000 + 50], 0u) << c.what << ": the bar";
        EXPECT_NE(s.pixels[300 * 1000 + 500], 0xDEADBEEFu) << c.what << ": the picture";
    }
}

// Whatever happens to the window, what it shows after each present is the
// whole centred copy of the frame, while from frame to frame only the
// changed parts are copied and shown.
TEST_F(AppRun, EveryPresentShowsTheWholePictureThoughMostCopyOnlyWhatChanged) {
    App& app = make(false, false);
    app.open_windows(loop_);
    WindowImpl& w = created(0);
    w.width = 1000;
    w.height = 600;
    int partial = 0;
    // Steps the world, redraws, and compares what the window shows with a full copy made afresh
    // from the canvas. Returns whether the present was a whole one, which the caller checks
    // against the step.
    auto frame = [&](const char* what) -> bool {
        app.tick();
        app.redraw();
        const SurfaceImpl& s = *app.surface->get();
        std::vector<uint32_t> whole(static_cast<size_t>(w.width) * w.height);
        blit_centred(app.canvas, whole, w.width, w.height);
        if (s.shown != whole) ADD_FAILURE() << what << ": the window does not show the whole picture";
        if (!s.last_whole) {
            size_t area = 0;
            for (const SurfaceRect& r : s.last_rects) area += static_cast<size_t>(r.w) * r.h;
            // Right after the scenery was painted the whole picture changed.
            partial += area < whole.size();
        }
        return s.last_whole;
    };
    struct Step {
        const char* what;
        void (*before)(App&, WindowImpl&, SurfaceImpl&);
        bool whole;  // the present after it must be whole
    };
    const Step steps[] = {
        {"the first frame", [](App&, WindowImpl&, SurfaceImpl&) {}, true},
        {"the next frame", [](App&, WindowImpl&, SurfaceImpl&) {}, false},
        {"the buffer lost", [](App&, WindowImpl&, SurfaceImpl& s) {
             // The buffer and the window get different rubbish, so that an update of just the
             // changed parts would leave some of it in view.
             s.holds_last = false;
             std::fill(s.pixels.begin(), s.pixels.end(), 0x123456u);
             std::fill(s.shown.begin(), s.shown.end(), 0x654321u);
         }, true},
        {"wider, the same canvas, wider bars", [](App&, WindowImpl& win, SurfaceImpl&) { win.width = 1100; }, true},
        {"a frame drawn but never shown", [](App& a, WindowImpl&, SurfaceImpl&) { draw_frame(a.world, a.canvas); },
         true},
        {"a new canvas", [](App&, WindowImpl& win, SurfaceImpl&) { win.width = 640, win.height = 480; }, true},
    };
    for (const Step& step : steps) {
        step.before(app, w, *app.surface->get());
        EXPECT_EQ(frame(step.what), step.whole) << step.what;
        if (HasFatalFailure()) return;
        for (int i = 0; i < 5; ++i) {
            EXPECT_FALSE(frame(step.what)) << step.what << ", frame " << i << " after";
            if (HasFatalFailure()) return;
        }
    }
    // Six steps with five frames after each, and "the next frame" itself, give 31 presents by
    // rectangles. At least 25 must cover less than the window, which leaves room for six that
    // cover it whole after the scenery is painted.
    EXPECT_GE(partial, 25);
}

// A list of changes describes the way from one frame to the next, so it is enough just when the
// window still shows the frame directly before, at the same canvas and window sizes.
TEST(PresentChangesOnly, OnlyRightAfterTheFrameBeforeAtTheSameSizesOnAKeptSurface) {
    const ShownFrame shown{true, 41, 800, 600, 1000, 600};
    struct Case {
        const char* what;
        ShownFrame shown;
        uint64_t frame;
        size_t cw, ch;
        uint32_t w, h;
        bool kept;
        bool want;
    };
    // Frame 41 was shown, so 42 alone may go out as changes: 43 would lack those of 42, and 41 is
    // no successor. The size cases each alter the sizes of the first case and keep the rest.
    const Case cases[] = {
        {"the next frame", shown, 42, 800, 600, 1000, 600, true, true},
        {"the surface lost its picture", shown, 42, 800, 600, 1000, 600, false, false},
        {"nothing shown yet", ShownFrame{}, 1, 800, 600, 1000, 600, true, false},
        {"a frame left out", shown, 43, 800, 600, 1000, 600, true, false},
        {"the same frame again", shown, 41, 800, 600, 1000, 600, true, false},
        {"another canvas size", shown, 42, 640, 480, 1000, 600, true, false},
        {"another window width", shown, 42, 800, 600, 1100, 600, true, false},
        {"another window height", shown, 42, 800, 600, 1000, 601, true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(present_changes_only(c.shown, c.frame, c.cw, c.ch, c.w, c.h, c.kept), c.want) << c.what;
    }
}

TEST_F(AppRun, F12PressesBetweenRedrawsGiveOneScreenshotAndNoneIsReplaced) {
    App& app = make(false, false);
    app.open_windows(loop_);
    WindowEvent f12{WindowEventKind::Keyboard, true, Key::F12};
    WindowEvent f12_up{WindowEventKind::Keyboard, false, Key::F12};
    std::filesystem::path folder = dir_ / "tidewick";
    auto shots = [&] {
        std::set<std::string> names;
        // The folder need not exist before the first screenshot, and iterating over a missing one
        // would throw.
        if (std::filesystem::exists(folder)) {
            for (const auto& e : std::filesystem::directory_iterator(folder)) names.insert(e.path().filename());
        }
        return names;
    };

    testing::internal::CaptureStderr();
    app.on_window_event(loop_, created(0).id, f12);
    app.on_window_event(loop_, created(0).id, f12);
    app.on_window_event(loop_, created(0).id, f12_up);
    EXPECT_TRUE(shots().empty()) << "written by the redraw, not the key";
    app.on_window_event(loop_, created(0).id, WindowEvent{WindowEventKind::RedrawRequested});
    // The first redraw uses up the request, so this second one must not save again.
    app.on_window_event(loop_, created(0).id, WindowEvent{WindowEventKind::RedrawRequested});
    std::string err = testing::internal::GetCapturedStderr();
    std::set<std::string> names = shots();
    ASSERT_EQ(names.size(), 1u) << err;
    std::string first = *names.begin();
    EXPECT_EQ(err, "saved " + (folder / first).string() + "\n");

    // Two more within a second or two: the kept files all stay.
    for (int i = 0; i < 2; ++i) {
        app.on_window_event(loop_, created(0).id, f12);
        // Captured and dropped, to keep the messages of these saves out of the test output.
        testing::internal::CaptureStderr();
        app.redraw();
        testing::internal::GetCapturedStderr();
    }
    names = shots();
    // The three shots may fall in the same second or not. Either way three names must be there, by
    // a new time stamp or by an added number.
    EXPECT_EQ(names.size(), 3u);
    EXPECT_TRUE(names.count(first));
    EXPECT_FALSE(loop_.exit_requested);
}

// The configuration directory cannot be looked into: the screenshot fails
// at once with the real error, naming the first candidate, and the run goes
// on. The unreadable folder is tried by the user nobody in a child process,
// since root may look into any folder.
TEST_F(AppRun, ScreenshotInADirectoryThatCannotBeSearchedFailsAtOnce) {
    namespace fs = std::filesystem;
    struct Case {
        const char* what;
        void (*arrange)(const fs::path& base);
        bool unprivileged;
        std::string error;
    };
    const Case cases[] = {
        {"a symlink loop", [](const fs::path& base) {
             fs::create_directories(base);
             // The target is relative to the link's own folder, so the link points to itself and
             // looking through it cannot end.
             fs::create_directory_symlink("tidewick", base / "tidewick");
         }, false, "Too many levels of symbolic links (os error 40)"},
        {"a path through a file", [](const fs::path& base) {
             fs::create_directories(base);
             std::FILE* f = std::fopen((base / "tidewick").c_str(), "w");
             if (f) std::fclose(f);
         }, false, "Not a directory (os error 20)"},
        {"a folder of another user", [](const fs::path& base) {
             fs::create_directories(base / "tidewick");
             ::chmod(base.c_str(), 0700);
         }, true, "Permission denied (os error 13)"},
    };
    for (const Case& c : cases) {
        fs::remove_all(dir_);
        c.arrange(dir_);
        App& app = make(false, false);
        // The shell is not reset between the cases, so the number of windows so far is the
        // creation number of the one about to be opened.
        const size_t main_window = shell.windows.size();
        app.open_windows(loop_);
        // Pressed before the fork, so the child inherits the pending request and its redraw does
        // the saving.
        app.on_window_event(loop_, created(main_window).id, WindowEvent{WindowEventKind::Keyboard, true, Key::F12});

        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The group has to be changed first, since after giving up the user id the process may
            // no longer change it. Status 3 tells a failed change of user from a failed
            // screenshot.
            if (c.unprivileged && ::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
            ::dup2(fds[1], 2);
            ::close(fds[0]);
            app.redraw();
            // `_exit` does not flush the C streams. It is used so that the child does not run the
            // test program's own clean-up a second time.
            std::fflush(stderr);
            ::_exit(loop_.exit_requested ? 4 : 0);
        }
        ::close(fds[1]);
        std::string err;
        char buffer[512];
        // Reads to the end of the pipe before waiting, so a child with much to say cannot block on
        // a full pipe. The end comes because the parent has closed its own writing end.
        for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) err.append(buffer, static_cast<size_t>(n));
        ::close(fds[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.what << ": status " << status;

        const std::string prefix = "warning: cannot save " + (dir_ / "tidewick").string() + "/screenshot-";
        const std::string suffix = ".png: " + c.error + "\n";
        // Stops the case here if the message is too short, as the subtractions below would wrap
        // round in `size_t`.
        ASSERT_GT(err.size(), prefix.size() + suffix.size()) << c.what << ": " << err;
        EXPECT_EQ(err.substr(0, prefix.size()), prefix) << c.what;
        EXPECT_EQ(err.substr(err.size() - suffix.size()), suffix) << c.what;
        // The first candidate: the stamp alone, no number after it.
        const std::string stamp = err.substr(prefix.size(), err.size() - prefix.size() - suffix.size());
        // Eight digits, a dash and six digits make 15, as in 20261221-050102. A search that had
        // gone on to a second name would add "-2" and give 17.
        EXPECT_EQ(stamp.size(), 15u) << c.what << ": " << stamp;
        EXPECT_EQ(stamp.find_first_not_of("0123456789-"), std::string::npos) << c.what << ": " << stamp;
        ::chmod(dir_.c_str(), 0755);
        // With an error code the look-up reports the symlink loop as "no folder" and does not
        // throw.
        std::error_code ec;
        if (fs::is_directory(dir_ / "tidewick", ec)) {
            EXPECT_TRUE(fs::is_empty(dir_ / "tidewick", ec)) << c.what;
        }
        app_.reset();
    }
}

TEST_F(AppRun, SaverIgnoresInputInTheGracePeriodButEscapeStillWorks) {
    App& app = make(false, false, true);
    app.open_windows(loop_);
    WindowId id = created(0).id;
    app.on_window_event(loop_, id, key(true));
    app.on_window_event(loop_, id, cursor(10, 10));
    // A move of 290 px, far over the limit, but still inside the grace period.
    app.on_window_event(loop_, id, cursor(300, 10));
    EXPECT_FALSE(loop_.exit_requested);
    WindowEvent escape{WindowEventKind::Keyboard, true, Key::Escape};
    app.on_window_event(loop_, id, escape);
    EXPECT_TRUE(loop_.exit_requested);

    // The exit by Escape is still recorded in the old loop and would hide what the next events do.
    loop_ = EventLoop{};
    // Moves the start back by two seconds, so the grace period is over without the test having to
    // sleep.
    app.started = monotonic_now() - 2s;
    // The last report was at x = 300, so this is 287 px from there but 3 px from the first report
    // at 10. It goes on just because the reference from the grace period was kept.
    app.on_window_event(loop_, id, cursor(13, 10));
    EXPECT_FALSE(loop_.exit_requested) << "3 px from the first report";
    app.on_window_event(loop_, id, button(false));
    EXPECT_FALSE(loop_.exit_requested);
    app.on_window_event(loop_, id, wheel());
    EXPECT_TRUE(loop_.exit_requested);
}

}  // namespace
