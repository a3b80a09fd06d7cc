// Building the world, and its ground line and clock.
#include <gtest/gtest.h>

#include <cmath>

#include "world/world.h"

namespace {

World plain_world(uint64_t seed, const Options& options = {}, uint32_t story_chapter = 1,
                  bool play_chapter = false) {
    return new_world({}, seed, options, story_chapter, play_chapter);
}

}  // namespace

// The ground is level at 392 up to x 118, climbs to 322 at x 170 and is level from there; y grows
// downwards. Halfway up, at 144, t is 26 / 52 = 0.5 and y is 392 - 35 = 357. Positions beyond
// either end, such as -50 and 1000, take the height of that end.
TEST(WalkLine, FollowsThePolyline) {
    struct Case {
        float x, y;
    } cases[] = {
        {-50, 392}, {0, 392}, {28, 392}, {118, 392}, {144, 357}, {170, 322},
        {400, 322}, {588, 322}, {600, 322}, {1000, 322},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(walk_line(c.x), c.y) << "x " << c.x;
}

TEST(WalkLine, PositionThatIsNotANumberStandsOnTheGround) {
    // The clamp takes the larger of t and 0 first: a NaN t becomes 0, so the
    // flat top segment gives 322 rather than 322 + 0 * NaN.
    EXPECT_EQ(walk_line(NAN), 322.0f);
}

TEST(KeeperFeet, GroundOrGalleryPlusOffsets) {
    Keeper k;
    k.x = 144;
    // The offset moves the feet sideways but not the point where the ground is looked up. On this
    // slope the ground at 146 would be about 354.3, whereas the expected 356 starts from the 357
    // at x 144.
    k.dx = 2;
    k.dy = 3;
    k.bob = -4;
    FootPoint f = keeper_feet(k);
    EXPECT_FLOAT_EQ(f.x, 146);
    EXPECT_FLOAT_EQ(f.y, 356);  // 357 + 3 - 4
    // On the gallery a constant 128 takes the place of the ground height, whatever x is; the
    // offsets still apply.
    k.on_gallery = true;
    EXPECT_FLOAT_EQ(keeper_feet(k).y, 127);  // 128 + 3 - 4
}

// Each period includes its first minute: Dawn starts at 300 (5:00), Day at 450 (7:30), Dusk at
// 1065 (17:45) and Night at 1215 (20:15). A minute past the end of the day is not wrapped: 100000
// % 1440 is 640, which would be Day, yet the answer is Night.
TEST(TimeOfDayAt, Boundaries) {
    struct Case {
        uint32_t minute;
        TimeOfDay t;
    } cases[] = {
        {0, TimeOfDay::Night},    {299, TimeOfDay::Night}, {300, TimeOfDay::Dawn},
        {449, TimeOfDay::Dawn},   {450, TimeOfDay::Day},   {1064, TimeOfDay::Day},
        {1065, TimeOfDay::Dusk},  {1214, TimeOfDay::Dusk}, {1215, TimeOfDay::Night},
        {1439, TimeOfDay::Night}, {100000, TimeOfDay::Night},
    };
    for (const Case& c : cases) EXPECT_EQ(time_of_day_at(c.minute), c.t) << c.minute;
}

// The limits are 20, 58, 76 and 90, so r 19 is Calm and r 20 Breezy. Both 7000 and 6000 are
// multiples of 100, so the last two digits of a duration repeat r: r 57 goes with 10457.
TEST(NewWorld, FirstWeatherFromTheSeed) {
    // Seeds whose first output gives r = rand % 100 at each boundary, and
    // the first duration 7000 + rand % 6000 from that same output.
    struct Case {
        uint64_t seed;
        uint32_t r;
        Weather weather;
        uint32_t duration;
    } cases[] = {
        {86, 19, Weather::Calm, 7619},    {524, 20, Weather::Breezy, 12420},
        {82, 57, Weather::Breezy, 10457}, {162, 58, Weather::Rain, 10558},
        {91, 75, Weather::Rain, 7675},    {120, 76, Weather::Fog, 12976},
        {9, 89, Weather::Fog, 11389},     {89, 90, Weather::Storm, 11490},
    };
    for (const Case& c : cases) {
        // first_weather has to agree with the weather new_world really starts in, so both are
        // checked against the same case.
        EXPECT_EQ(first_weather(c.seed, {}), c.weather) << "r " << c.r;
        World w = plain_world(c.seed);
        EXPECT_EQ(w.weather, c.weather) << "r " << c.r;
        EXPECT_EQ(w.weather_ticks, c.duration) << "r " << c.r;
        EXPECT_FALSE(w.weather_fixed);
    }
}

// The order of the draws matters as much as their number: if the wind were drawn after the clouds,
// every cloud value would shift by one draw. The last cloud is checked as well as the first to
// cover the whole run.
TEST(NewWorld, FirstWeatherDrawsTwentyOneCloudValuesAfterDurationAndWind) {
    // Seed 9: Fog, duration 11389, wind draw 15 (< 50, so +1), then seven
    // clouds of three unit draws each.
    World w = plain_world(9);
    EXPECT_EQ(w.wind, 1.0f);
    ASSERT_EQ(w.clouds.size(), 7u);
    EXPECT_NEAR(w.clouds[0].x, 355.76212f, 1e-3);
    EXPECT_NEAR(w.clouds[0].y, 99.12763f, 1e-3);
    EXPECT_NEAR(w.clouds[0].size, 31.03442f, 1e-3);
    EXPECT_NEAR(w.clouds[6].x, -55.09311f, 1e-3);
    EXPECT_NEAR(w.clouds[6].y, 86.97522f, 1e-3);
    EXPECT_NEAR(w.clouds[6].size, 14.14342f, 1e-3);
    // 1 + 1 + 21 steps of the generator have been taken.
    EXPECT_EQ(w.rng.x, 0x9DA65804D56ABD85ULL);
    EXPECT_EQ(w.rainbow_timer, 0u);  // tick 0: no rainbow
}

TEST(NewWorld, WeatherOptionFixesTheWeatherWithoutAFirstDraw) {
    Options o;
    o.weather = Weather::Storm;
    World w = plain_world(9, o);
    EXPECT_EQ(w.weather, Weather::Storm);
    EXPECT_TRUE(w.weather_fixed);
    EXPECT_EQ(w.weather_ticks, 11389u);  // still the seed's first output
    // The number of clouds depends on the weather: nine in Storm, against seven in Fog.
    EXPECT_EQ(w.clouds.size(), 9u);
}

// The option wins over the story chapter, and an option of 0 counts as given, so it stays 0.
// Without an option, a story chapter of 0 becomes 1. The story is pending if an option is given or
// the chapter is to be played, but forced just by the option.
TEST(NewWorld, ChapterAndStoryFlags) {
    struct Case {
        std::optional<uint32_t> option;
        uint32_t story_chapter;
        bool play_chapter;
        uint32_t chapter;
        bool pending;
        bool forced;
    } cases[] = {
        {std::nullopt, 0, false, 1, false, false},
        {std::nullopt, 5, true, 5, true, false},
        {0u, 5, false, 0, true, true},
        {7u, 2, true, 7, true, true},
    };
    for (const Case& c : cases) {
        Options o;
        o.chapter = c.option;
        World w = plain_world(1, o, c.story_chapter, c.play_chapter);
        EXPECT_EQ(w.chapter, c.chapter);
        EXPECT_EQ(w.story_pending, c.pending);
        EXPECT_EQ(w.chapter_forced, c.forced);
        EXPECT_FALSE(w.story_running);
        EXPECT_FALSE(w.story_shown);
    }
}

TEST(NewWorld, StartState) {
    Options o;
    o.debug = true;
    World w = plain_world(3, o);
    EXPECT_TRUE(w.debug);
    const Keeper& k = w.keeper;
    EXPECT_FALSE(k.visible);
    EXPECT_EQ(k.place, KeeperPlace::cottage);
    EXPECT_TRUE(k.facing_right);
    // The same x at which "exit cottage" puts him, so he starts hidden where he would come out.
    EXPECT_EQ(k.x, 225);
    EXPECT_EQ(k.blink_ticks, 60u);
    EXPECT_EQ(k.pose_angles.near_shoulder, 0.08f);
    EXPECT_EQ(k.pose_angles.far_hip, -0.06f);
    EXPECT_EQ(k.pose_angles.body_roll, 0.0f);
    EXPECT_EQ(w.hat.state, 2);  // cap on
    EXPECT_EQ(w.cat.state, 0);  // asleep at home
    EXPECT_EQ(w.cat.x, 200);
    EXPECT_EQ(w.cat.timer, 400u);
    EXPECT_EQ(w.boat.state, 255);
    EXPECT_EQ(w.albatross.visit, 2);
    EXPECT_EQ(w.seal.visit, 2);
    EXPECT_EQ(w.bottle.state, 2);
    EXPECT_EQ(w.gull_bomb.state, 2u);
    EXPECT_FALSE(w.gull_thief.stolen.has_value());
    EXPECT_TRUE(w.smoke.empty() && w.notes.empty() && w.ripples.empty() && w.splats.empty() &&
                w.particles.empty() && w.gulls.empty() && w.penguins.empty() &&
                w.sound_queue.empty());
    EXPECT_FALSE(scene_running(w));
    // The pause runs before the first scene; tests that want a scene chosen at once set it to 0.
    EXPECT_EQ(w.pause, 30u);
    EXPECT_EQ(w.tick, 0u);
    // Noon stands until the first advance_clock sets the real minute.
    EXPECT_EQ(w.minute, 720.0f);
    EXPECT_EQ(w.time_of_day, TimeOfDay::Day);
    // These two starting values decide when the first foghorn and the first wash come: ticks 200
    // and 100, if it is foggy from the start for the horn.
    EXPECT_EQ(w.foghorn_timer, 200u);
    EXPECT_EQ(w.wash_timer, 100u);
}
