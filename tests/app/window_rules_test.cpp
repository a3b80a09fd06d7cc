#include <gtest/gtest.h>

#include <set>

#include "app/window_rules.h"

using namespace std::chrono_literals;

namespace {

const Instant T0 = Instant{} + 1000s;

TEST(StepTiming, Batches) {
    struct Case {
        const char* what;
        std::chrono::nanoseconds lag;  // now minus next_step
        uint64_t steps;
        std::chrono::nanoseconds next_after_now;  // new next_step minus now
    };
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

TEST(StepTiming, EarlyWakeKeepsTheSameDeadline) {
    StepBatch b = plan_due_steps(T0, T0 - 1ms);
    EXPECT_EQ(b.steps, 0u);
    EXPECT_EQ(b.next_step, T0);
}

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
        std::optional<CursorPosition> first;
        EXPECT_EQ(saver_input_ends_run(T0, first, T0 + c.since_start, c.event), c.ends) << c.what;
    }
}

TEST(SaverRules, CursorDistanceFromTheFirstReport) {
    std::optional<CursorPosition> first;
    // The cursor wanders during the grace period; the first report stays the
    // reference.
    EXPECT_FALSE(saver_input_ends_run(T0, first, T0 + 100ms, cursor(100, 100)));
    EXPECT_FALSE(saver_input_ends_run(T0, first, T0 + 200ms, cursor(140, 100)));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->first, 100);

    struct Case {
        double x, y;
        bool ends;
    };
    const Case after_grace[] = {
        {103, 100, false},  // 3 px
        {104, 100, false},  // exactly the limit
        {100, 96, false},
        {100, 104.5, true},  // y alone
        {95, 100, true},     // x alone, either side
    };
    for (const auto& c : after_grace) {
        std::optional<CursorPosition> copy = first;
        EXPECT_EQ(saver_input_ends_run(T0, copy, T0 + 2s, cursor(c.x, c.y)), c.ends) << c.x << "," << c.y;
    }
}

TEST(SaverRules, SmallStepsAddUpFromTheFirstPosition) {
    std::optional<CursorPosition> first;
    EXPECT_FALSE(saver_input_ends_run(T0, first, T0 + 1100ms, cursor(10, 10)));
    EXPECT_FALSE(saver_input_ends_run(T0, first, T0 + 1200ms, cursor(13, 10)));
    // Moved only 2 px since the last report, but 5 px from the first one.
    EXPECT_TRUE(saver_input_ends_run(T0, first, T0 + 1300ms, cursor(15, 10)));
}

TEST(WindowedSize, WholeFactorOfThePrimaryMonitor) {
    struct Case {
        uint32_t mw, mh, w, h;
    };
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

TEST(ScreenshotName, TakenNamesGetANumber) {
    std::set<std::string> files;
    auto taken = [&](const std::string& n) { return files.count(n) > 0; };
    EXPECT_EQ(screenshot_name("20261221-050102", taken), "screenshot-20261221-050102.png");
    files.insert("screenshot-20261221-050102.png");
    EXPECT_EQ(screenshot_name("20261221-050102", taken), "screenshot-20261221-050102-2.png");
    files.insert("screenshot-20261221-050102-2.png");
    EXPECT_EQ(screenshot_name("20261221-050102", taken), "screenshot-20261221-050102-3.png");
}

}  // namespace
