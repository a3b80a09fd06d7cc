// The clock, weather changes, and the weather's per-tick effects.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "world/phases.h"
#include "world/world.h"

namespace {

// Builds a world with an empty scene list, story chapter 1 and no chapter to play, so a test
// varies just the seed and the options.
World plain_world(uint64_t seed, const Options& options = {}) {
    return new_world({}, seed, options, 1, false);
}

// std::count returns a signed difference; the cast lets the result be compared with unsigned
// literals such as 1u.
size_t count_sound(const std::vector<SoundKind>& q, SoundKind s) {
    return static_cast<size_t>(std::count(q.begin(), q.end(), s));
}

}  // namespace

// Hour and minute combine to a minute of the day: 23:59 is 23 * 60 + 59 = 1439. Each call also
// moves the tick on by one, whatever time it is given.
TEST(Clock, MinuteTimeOfDayAndOverride) {
    World w = plain_world(1);
    advance_clock(w, 23, 59);
    EXPECT_EQ(w.tick, 1u);
    EXPECT_EQ(w.minute, 1439.0f);
    EXPECT_EQ(w.time_of_day, TimeOfDay::Night);
    advance_clock(w, 6, 0);
    EXPECT_EQ(w.time_of_day, TimeOfDay::Dawn);
    // The override replaces the time of day but not the minute: at noon the minute still becomes
    // 720, while the time of day reads Dusk instead of Day.
    w.time_override = TimeOfDay::Dusk;
    advance_clock(w, 12, 0);
    EXPECT_EQ(w.minute, 720.0f);
    EXPECT_EQ(w.time_of_day, TimeOfDay::Dusk);
    // The tick is an unsigned 32-bit count, so one more step from its largest value wraps to 0.
    w.tick = 0xFFFFFFFFu;
    advance_clock(w, 12, 0);
    EXPECT_EQ(w.tick, 0u);
}

TEST(WeatherChange, HappensInTheTickTheDurationRunsOut) {
    // Seed 9 starts in Fog for 11389 ticks: the count reaches 1 after tick
    // 11388 and the change comes in tick 11389.
    World w = plain_world(9);
    // The loop below is sized for this exact duration, so the test stops here if the seed gives
    // another one.
    ASSERT_EQ(w.weather_ticks, 11389u);
    // Just the number of clouds is compared later, because their positions drift from tick to
    // tick.
    std::vector<Cloud> first_clouds = w.clouds;
    for (uint32_t t = 1; t <= 11388; ++t) {
        advance_world(w, 12, 0);
        // The test empties the queue itself, so sounds do not pile up over thousands of ticks.
        w.sound_queue.clear();
    }
    EXPECT_EQ(w.weather_ticks, 1u);
    EXPECT_EQ(w.weather, Weather::Fog);
    ASSERT_EQ(w.clouds.size(), first_clouds.size());
    advance_world(w, 12, 0);
    // A new duration is 7000 + rand % 6000, which gives the range 7000 to 12999.
    EXPECT_GE(w.weather_ticks, 7000u);
    EXPECT_LE(w.weather_ticks, 12999u);
    // From Fog the next is Calm, Breezy or Fog again.
    EXPECT_NE(w.weather, Weather::Rain);
    EXPECT_NE(w.weather, Weather::Storm);
}

// 20000 ticks is longer than the longest duration, 12999, so a running count would have run out
// here. The count still holds its first value at the end: fixed weather stops the countdown
// itself, not just the change.
TEST(WeatherChange, FixedWeatherNeverChanges) {
    Options o;
    o.weather = Weather::Rain;
    World w = plain_world(9, o);
    for (int t = 0; t < 20000; ++t) {
        advance_world(w, 12, 0);
        w.sound_queue.clear();
    }
    EXPECT_EQ(w.weather, Weather::Rain);
    EXPECT_EQ(w.weather_ticks, 11389u);
}

// The roll is compared with running sums of the row for the current weather, and the cases sit on
// both sides of the limits. From Breezy, 0 to 24 gives Calm, 25 to 64 Breezy, 65 to 89 Rain and 90
// upwards Fog. A weather can follow itself, as when Rain rolls 69; one more, 70, brings Storm.
TEST(WeatherChange, RollWalksTheRowInOrder) {
    // Each seed's first draw gives the roll shown (rand % 100).
    struct Case {
        Weather from;
        uint64_t seed;
        uint32_t roll;
        Weather to;
    } cases[] = {
        {Weather::Calm, 21, 29, Weather::Calm},     {Weather::Calm, 18, 30, Weather::Breezy},
        {Weather::Calm, 53, 79, Weather::Breezy},   {Weather::Calm, 50, 80, Weather::Fog},
        {Weather::Calm, 64, 99, Weather::Fog},      {Weather::Breezy, 155, 0, Weather::Calm},
        {Weather::Breezy, 48, 24, Weather::Calm},   {Weather::Breezy, 75, 25, Weather::Breezy},
        {Weather::Breezy, 25, 64, Weather::Breezy}, {Weather::Breezy, 326, 65, Weather::Rain},
        {Weather::Breezy, 9, 89, Weather::Rain},    {Weather::Breezy, 89, 90, Weather::Fog},
        {Weather::Rain, 123, 39, Weather::Breezy},  {Weather::Rain, 73, 40, Weather::Rain},
        {Weather::Rain, 118, 69, Weather::Rain},    {Weather::Rain, 246, 70, Weather::Storm},
        {Weather::Fog, 123, 39, Weather::Calm},     {Weather::Fog, 73, 40, Weather::Breezy},
        {Weather::Fog, 53, 79, Weather::Breezy},    {Weather::Fog, 50, 80, Weather::Fog},
        {Weather::Storm, 13, 59, Weather::Rain},    {Weather::Storm, 94, 60, Weather::Breezy},
        {Weather::Storm, 64, 99, Weather::Breezy},
    };
    for (const Case& c : cases) {
        World w = plain_world(1);
        w.weather = c.from;
        // With 1 left, the count runs out in this very call and the roll is made.
        w.weather_ticks = 1;
        // The state is set after the world is built, because building it takes draws of its own.
        // The next draw is then the roll listed in the case.
        w.rng.x = c.seed;
        change_weather(w);
        EXPECT_EQ(w.weather, c.to) << "from " << weather_name(c.from) << " roll " << c.roll;
    }
}

TEST(Tick, DrawsComeInPhaseOrder) {
    // One tick in which the rain runs out, a scene is chosen, the keeper
    // blinks and the sea washes. From the generator's state the draws must
    // be: the weather roll, its duration, wind and clouds, the scene roll
    // (weights 10, 30, 60), the blink, the storm chance (only in a storm),
    // then the wash. Expected values come from stepping the generator by
    // hand in that order.
    struct Case {
        uint64_t state;
        Weather weather;
        uint32_t duration;
        float wind;
        float first_cloud_x;  // made by the change, then drifted once
        size_t scene;
        uint32_t blink;
        // The wash interval is the last draw of the tick, so a draw added, dropped or moved in an
        // earlier phase tends to show up here.
        uint32_t wash;
        uint32_t rainbow;
    } cases[] = {
        // roll 92 -> Storm; scene roll 25; storm chance drawn (232, no flash).
        {22, Weather::Storm, 10831, -1, 390.11453f, 1, 123, 281, 0},
        // roll 11 -> Breezy, a rainbow by day (1200, one tick gone); scene roll 33; no storm draw.
        {6, Weather::Breezy, 8974, -1, 672.9035f, 1, 83, 182, 1199},
    };
    for (const Case& c : cases) {
        std::vector<Scene> scenes;
        // The first weight covers rolls 0 to 9 and the second 10 to 39, so the scene rolls 25 and
        // 33 both choose index 1.
        for (uint32_t weight : {10u, 30u, 60u}) {
            Scene s;
            s.name = "w" + std::to_string(weight);
            s.weight = weight;
            Step wait;
            wait.kind = StepKind::wait;
            // The wait takes no draws and outlasts the tick. A scene that ended at once would draw
            // its pause and shift the draws after it.
            wait.ticks = 1000;
            s.steps.push_back(wait);
            scenes.push_back(s);
        }
        World w = new_world(std::move(scenes), 1, {}, 1, false);
        w.weather = Weather::Rain;
        // This count, the pause, the blink and the wash timer are all set to run out in the same
        // tick, so that each of their phases has to act.
        w.weather_ticks = 1;
        w.pause = 0;
        w.keeper.blink_ticks = 1;
        w.wash_timer = 1;
        // Set last, so that the draws made while building the world do not count.
        w.rng.x = c.state;
        // Noon makes it Day, which the rainbow in the second case depends on.
        advance_world(w, 12, 0);
        SCOPED_TRACE("state " + std::to_string(c.state));
        EXPECT_EQ(w.weather, c.weather);
        EXPECT_EQ(w.weather_ticks, c.duration);
        EXPECT_EQ(w.wind, c.wind);
        ASSERT_FALSE(w.clouds.empty());
        EXPECT_FLOAT_EQ(w.clouds[0].x, c.first_cloud_x);
        EXPECT_EQ(w.scene_index, c.scene);
        EXPECT_EQ(w.keeper.blink_ticks, c.blink);
        EXPECT_EQ(w.wash_timer, c.wash);
        EXPECT_EQ(w.flash_ticks, 0u);
        EXPECT_EQ(w.rainbow_timer, c.rainbow);
    }
}

TEST(WeatherChange, NothingDrawnWhileTheCountRuns) {
    World w = plain_world(1);
    w.weather_ticks = 2;
    uint64_t before = w.rng.x;
    change_weather(w);
    EXPECT_EQ(w.weather_ticks, 1u);
    // A draw steps the generator's state, so an unchanged state shows that none was taken.
    EXPECT_EQ(w.rng.x, before);
}

// A rainbow needs Rain turning to Calm or Breezy, by Day, at a tick other than 0; Storm clearing
// to Breezy brings none. The washing comes in when the new weather is Rain or Storm, even if it
// was raining already, and stays out in Fog.
TEST(SetWeather, RainbowAndWashing) {
    struct Case {
        Weather from, to;
        TimeOfDay time;
        uint32_t tick;
        bool rainbow;
        bool washing_stays;
    } cases[] = {
        {Weather::Rain, Weather::Breezy, TimeOfDay::Day, 5, true, true},
        {Weather::Rain, Weather::Calm, TimeOfDay::Day, 5, true, true},
        {Weather::Rain, Weather::Breezy, TimeOfDay::Dusk, 5, false, true},
        {Weather::Rain, Weather::Breezy, TimeOfDay::Dawn, 5, false, true},
        {Weather::Rain, Weather::Breezy, TimeOfDay::Day, 0, false, true},
        {Weather::Rain, Weather::Rain, TimeOfDay::Day, 5, false, false},
        {Weather::Fog, Weather::Calm, TimeOfDay::Day, 5, false, true},
        {Weather::Storm, Weather::Breezy, TimeOfDay::Day, 5, false, true},
        {Weather::Calm, Weather::Storm, TimeOfDay::Day, 5, false, false},
        {Weather::Calm, Weather::Fog, TimeOfDay::Day, 5, false, true},
    };
    for (const Case& c : cases) {
        World w = plain_world(1);
        w.weather = c.from;
        w.time_of_day = c.time;
        w.tick = c.tick;
        w.washing_out = true;
        set_weather(w, c.to);
        EXPECT_EQ(w.rainbow_timer, c.rainbow ? 1200u : 0u)
            << weather_name(c.from) << " to " << weather_name(c.to);
        EXPECT_EQ(w.washing_out, c.washing_stays)
            << weather_name(c.from) << " to " << weather_name(c.to);
        EXPECT_EQ(w.weather, c.to);
    }
}

// A cloud that drifts past one end is put exactly on the other, and the overshoot is dropped:
// 719.99 + 0.048 = 720.038 becomes -80, not -79.962. That is why the wrapped positions are
// compared exactly and the drifting ones as floats. In Fog, -79.99 - 0.024 = -80.014 becomes 720.
TEST(WeatherMotion, CloudsWrapAtBothEnds) {
    World w = plain_world(1);
    w.weather = Weather::Calm;  // factor 0.08: +0.048 a tick with wind +1
    w.wind = 1;
    w.clouds = {{719.99f, 50, 20}, {300, 50, 20}};
    move_weather(w);
    EXPECT_EQ(w.clouds[0].x, -80.0f);
    EXPECT_FLOAT_EQ(w.clouds[1].x, 300.048f);

    w.weather = Weather::Fog;  // 0.6 * -0.04 = -0.024 a tick
    w.wind = -1;
    w.clouds = {{-79.99f, 50, 20}, {300, 50, 20}};
    move_weather(w);
    EXPECT_EQ(w.clouds[0].x, 720.0f);
    EXPECT_FLOAT_EQ(w.clouds[1].x, 299.976f);
}

TEST(WeatherMotion, BeamTurnsAndStaysInRange) {
    World w = plain_world(1);
    move_weather(w);
    // One call turns the beam by pi / 60, so a full turn takes 120 calls.
    EXPECT_FLOAT_EQ(w.beam_angle, 0.05235988f);
    bool wrapped = false;
    // 10000 calls go round about 83 times, which gives rounding errors time to gather. The angle
    // must still stay below the float nearest to 2 pi.
    for (int i = 0; i < 10000; ++i) {
        float before = w.beam_angle;
        move_weather(w);
        ASSERT_GE(w.beam_angle, 0.0f);
        ASSERT_LT(w.beam_angle, 6.2831855f);
        // The angle grows with each call, so a smaller value than before means it has wrapped.
        if (w.beam_angle < before) wrapped = true;
    }
    EXPECT_TRUE(wrapped);
}

TEST(SkyAndSea, StormFlashAndThunder) {
    // Seed 94: the chance draw gives 0 (a flash), the next draw 6, so the
    // thunder count is 16, already 15 at the end of the flash tick.
    World w = plain_world(1);
    w.weather = Weather::Storm;
    // Keeps the wash out of this test; it would add a sound to the queue, which is expected to be
    // empty after the flash.
    w.wash_timer = 1000;
    w.rng.x = 94;
    update_sky_and_sea(w);
    EXPECT_EQ(w.flash_ticks, 4u);
    EXPECT_EQ(w.thunder_ticks, 15u);
    EXPECT_TRUE(w.sound_queue.empty());

    w.weather = Weather::Calm;  // no more flashes, the thunder still comes
    for (int call = 1; call <= 15; ++call) {
        w.sound_queue.clear();
        update_sky_and_sea(w);
        // The flash count still reads 4 when its own tick ends, then falls to 3, 2, 1 and 0 over
        // these four calls and stays there. The thunder count has already lost one by then, so the
        // thunder comes in call 15, not 16.
        if (call <= 4) {
            EXPECT_EQ(w.flash_ticks, static_cast<uint32_t>(4 - call));
        }
        EXPECT_EQ(count_sound(w.sound_queue, SoundKind::thunder), call == 15 ? 1u : 0u)
            << "call " << call;
    }
    EXPECT_EQ(w.thunder_ticks, 0u);
}

// The timer starts at 200 and goes back to 500 with each horn, which gives 200, 700 and 1200; the
// next would be at 1700, beyond the loop.
TEST(SkyAndSea, FoghornInLastingFog) {
    World w = plain_world(1);
    w.weather = Weather::Fog;
    std::vector<int> horns;
    for (int tick = 1; tick <= 1300; ++tick) {
        w.sound_queue.clear();
        update_sky_and_sea(w);
        if (count_sound(w.sound_queue, SoundKind::foghorn)) horns.push_back(tick);
    }
    EXPECT_EQ(horns, (std::vector<int>{200, 700, 1200}));
}

// The timer also runs down outside Fog, but it stops at 0 without a sound. After 300 calm ticks
// the 200 are long used up, so the first tick of Fog blows the horn at once.
TEST(SkyAndSea, FoghornAtOnceWhenFogFollowsAClearSpell) {
    World w = plain_world(1);
    w.weather = Weather::Calm;
    for (int tick = 1; tick <= 300; ++tick) update_sky_and_sea(w);
    w.sound_queue.clear();
    EXPECT_EQ(w.foghorn_timer, 0u);
    w.weather = Weather::Fog;
    update_sky_and_sea(w);
    EXPECT_EQ(count_sound(w.sound_queue, SoundKind::foghorn), 1u);
    // The tick of the horn leaves the full 500, so the next one is 500 ticks away.
    EXPECT_EQ(w.foghorn_timer, 500u);
}

TEST(SkyAndSea, WashFirstAtTickHundredThenByTheDraw) {
    World w = plain_world(1);
    w.weather = Weather::Calm;
    std::vector<int> washes;
    for (int tick = 1; tick <= 400; ++tick) {
        // The interval is 140 plus the draw % 160, so it lies between 140 and 299. The state is
        // set just before the call in which the wash draws, and Calm takes no storm draw ahead of
        // it.
        if (tick == 100) w.rng.x = 155;  // its draw % 160 is 100: the next wash 240 ticks on
        w.sound_queue.clear();
        update_sky_and_sea(w);
        if (count_sound(w.sound_queue, SoundKind::wash)) washes.push_back(tick);
    }
    EXPECT_EQ(washes, (std::vector<int>{100, 340}));
}

// The rainbow has one tick left but gets two calls: a timer at 0 must stay there, since an
// unsigned count would otherwise wrap to a huge value.
TEST(SkyAndSea, TimersRunDown) {
    World w = plain_world(1);
    w.aurora_age = 2;
    w.rainbow_timer = 1;
    update_sky_and_sea(w);
    update_sky_and_sea(w);
    EXPECT_EQ(w.aurora_age, 0u);
    EXPECT_EQ(w.rainbow_timer, 0u);
}
