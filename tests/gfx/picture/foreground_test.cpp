#include "gfx/picture/foreground.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "gfx/picture/frame.h"
#include "gfx/picture/layers.h"
#include "world/world.h"

#include "far_tick.h"

namespace {

TEST(PenguinSpot, WalksThePathThenHopsOffTheJetty) {
    struct Case {
        const char* where;
        float p;
        float x, y;
        float tolerance;
    };
    const Case cases[] = {
        {"at the water", 0.0f, 650.0f, 438.0f, 1e-4f},
        {"end of the first stretch", 34.98571f, 632.0f, 408.0f, 1e-3f},
        {"middle of the fourth stretch", 122.90654f, 595.0f, 329.0f, 1e-3f},
        {"top of the rocks", 132.80654f, 588.0f, 322.0f, 1e-3f},
        {"along the ground", 341.80654f, 379.0f, 322.0f, 1e-3f},
        {"down the steps", 600.0f, 140.67f, 361.49f, 0.01f},
        {"end of the jetty", 732.0074f, 24.0f, 392.0f, 1e-3f},
        {"in the middle of its hop", 740.0f, 16.0074f, 391.98f, 0.01f},
        {"in the water", 748.0074f, 8.0f, 432.0f, 1e-3f},
        {"long gone", 5000.0f, 8.0f, 432.0f, 1e-3f},
    };
    for (const Case& c : cases) {
        const std::optional<PenguinSpot> s = penguin_spot(0, c.p);
        ASSERT_TRUE(s) << c.where;
        EXPECT_NEAR(s->x, c.x, c.tolerance) << c.where;
        EXPECT_NEAR(s->y, c.y, c.tolerance) << c.where;
    }
}

// The second stretch runs (-14, -36) from (632, 408); its length is the
// f32 nearest to the square root of 1492, 38.6264153, not the decimal
// 38.62641 one float step below it. On these distances the two differ in
// the last bit of both coordinates.
TEST(PenguinSpot, SecondStretchIsAsLongAsItsRun) {
    const float first = 34.98571f;
    const float second = 38.6264153f;
    for (const float p : {48.3f, 52.71f, 58.79f}) {
        const float f = (p - first) / second;
        const std::optional<PenguinSpot> s = penguin_spot(0, p);
        ASSERT_TRUE(s) << p;
        EXPECT_EQ(s->x, 632.0f + -14.0f * f) << p;
        EXPECT_EQ(s->y, 408.0f + -36.0f * f) << p;
    }
}

TEST(PenguinSpot, WaddlesWithItsIndexAndDistanceAndStopsForTheHop) {
    struct Case {
        size_t index;
        float p;
        float phase;
    };
    const Case cases[] = {
        {0, 0.0f, 0.0f},
        {3, 100.0f, 48.0f},  // 3 + 0.45 x 100
        {1, 700.0f, 316.0f},
        {2, 740.0f, 0.0f},  // hopping
    };
    for (const Case& c : cases) {
        const std::optional<PenguinSpot> s = penguin_spot(c.index, c.p);
        ASSERT_TRUE(s) << c.p;
        EXPECT_NEAR(s->phase, c.phase, 1e-3f) << c.index << " at " << c.p;
    }
}

TEST(PenguinSpot, NotYetOutOfTheWaterIsNotDrawn) {
    for (const float p : {-0.01f, -100.0f, std::numeric_limits<float>::quiet_NaN()}) {
        EXPECT_FALSE(penguin_spot(0, p)) << p;
    }
}

// A canvas of known colour at scale 2, with the frame's tint for the world.
Canvas stage_canvas(const World& w, Colour fill) {
    Canvas canvas = Canvas::create(1280, 960);
    canvas.tint = frame_tint(compute_palette(w.minute, w.weather), w.weather);
    std::fill(canvas.pixels.begin(), canvas.pixels.end(), fill);
    return canvas;
}

Colour pixel_at(const Canvas& canvas, float x, float y) {
    const size_t col = size_t(x * canvas.scale);
    const size_t row = size_t(y * canvas.scale);
    return canvas.pixels[row * canvas.width + col];
}

TEST(ForegroundLayers, TheGalleryRailingIsPaintedEveryFrame) {
    using Edit = void (*)(World&);
    struct Case {
        const char* what;
        Edit edit;
        bool gaps_clear;  // nothing but the backdrop shows between the bars
    };
    const Case cases[] = {
        {"nobody about", [](World&) {}, true},
        {"keeper on the gallery behind it",
         [](World& w) {
             w.keeper.visible = true;
             w.keeper.place = KeeperPlace::Outside;
             w.keeper.on_gallery = true;
             w.keeper.x = 456;
         },
         false},
        {"foggy night", [](World& w) {
             w.weather = Weather::Fog;
             w.minute = 60;
             w.time_of_day = TimeOfDay::Night;
         },
         true},
    };
    // Points inside the two rails, the first and last bars, and gaps
    // between bars, all in picture units.
    const struct {
        float x, y;
        bool rail;
    } probes[] = {
        {450.2f, 113.2f, true},  {430.0f, 120.2f, true}, {422.2f, 116.5f, true},
        {489.7f, 116.5f, true},  {450.2f, 118.0f, true}, {425.0f, 116.5f, false},
        {486.5f, 116.5f, false},
    };
    constexpr Colour BACKDROP = 0x5a7a9a;
    for (const Case& c : cases) {
        World w;
        c.edit(w);
        Canvas canvas = stage_canvas(w, BACKDROP);
        draw_foreground_layers(w, canvas, compute_palette(w.minute, w.weather));
        const Colour rail = shade_colour(canvas, 0x20242c);
        for (const auto& p : probes) {
            const Colour got = pixel_at(canvas, p.x, p.y);
            if (p.rail) {
                EXPECT_EQ(got, rail) << c.what << " at " << p.x << "," << p.y;
            } else if (c.gaps_clear) {
                EXPECT_EQ(got, BACKDROP) << c.what << " at " << p.x << "," << p.y;
            }
        }
    }
}

struct Probe {
    float x, y;
};

// Paints the stage for a weather and wind and checks which probes it
// painted and which it left alone.
struct WindCase {
    const char* what;
    Weather weather;
    float wind;
    uint32_t tick;
    std::vector<Probe> painted, clear;
};

void check_wind_case(const WindCase& c, bool washing_out = false) {
    constexpr Colour BACKDROP = 0x5a7a9a;
    World w;
    w.weather = c.weather;
    w.wind = c.wind;
    w.tick = c.tick;
    w.washing_out = washing_out;
    Canvas canvas = stage_canvas(w, BACKDROP);
    draw_foreground_layers(w, canvas, compute_palette(w.minute, w.weather));
    for (const Probe& p : c.painted) {
        EXPECT_NE(pixel_at(canvas, p.x, p.y), BACKDROP) << c.what << " at " << p.x << "," << p.y;
    }
    for (const Probe& p : c.clear) {
        EXPECT_EQ(pixel_at(canvas, p.x, p.y), BACKDROP) << c.what << " at " << p.x << "," << p.y;
    }
}

TEST(ForegroundLayers, TheVanePointsDownwindAndNeverShrinksBelowItsShortestArrow) {
    // Shaft at y 213 about x 226; the head's tip lies 3.4 beyond 226 + d,
    // the tail's fins reach 2.4 beyond 226 - d.
    const WindCase cases[] = {
        // ws +0.9: s capped at 1, d = 7; head tip 236.4, tail fins to 216.6.
        {"storm, wind to the right", Weather::Storm, 1, 0, {{235.6f, 213}, {217.0f, 213}}, {{216.4f, 213}}},
        {"storm, wind to the left", Weather::Storm, -1, 0, {{216.4f, 213}, {235.0f, 213}}, {{235.6f, 213}}},
        // ws -0.08 at tick 0: s = -0.176, d = -1.75; head tip 220.85, tail fins to 230.15.
        // Each case probes the last half pixel the fins reach.
        {"calm, wind to the left", Weather::Calm, -1, 0, {{221.6f, 213}, {230.0f, 213}},
         {{220.4f, 213}, {230.6f, 213}, {235.6f, 213}, {216.4f, 213}}},
        {"calm, wind to the right", Weather::Calm, 1, 0, {{230.4f, 213}, {221.6f, 213}},
         {{231.6f, 213}, {221.0f, 213}, {235.6f, 213}, {216.4f, 213}}},
    };
    for (const WindCase& c : cases) check_wind_case(c);
}

TEST(ForegroundLayers, TheFlagDroopsInLightAirAndFliesStraightOutInRain) {
    // The flag hangs from x 526; in rain (e = 1) it is 19 long and 11 high
    // from y 248, in fog (e = 0.104) its free end is 1.98 from the pole.
    const WindCase cases[] = {
        {"rain to the right", Weather::Rain, 1, 0, {{544.6f, 254}, {530, 250}}, {{511, 254}, {545.6f, 254}}},
        {"rain to the left", Weather::Rain, -1, 0, {{507.2f, 254}, {522, 250}}, {{541, 254}, {506.4f, 254}}},
        {"fog to the right", Weather::Fog, 1, 0, {{526.8f, 258}}, {{528.6f, 258}, {524.0f, 258}}},
        {"fog to the left", Weather::Fog, -1, 0, {{525.2f, 258}}, {{523.4f, 258}, {528.0f, 258}}},
    };
    for (const WindCase& c : cases) check_wind_case(c);
}

TEST(ForegroundLayers, TheWashingHangsOnlyWhileItIsOut) {
    // The line sags from (272, 281) to (319, 281); the shirt hangs at x 281.4,
    // the trousers at 291.7, the socks at 301.1 and 310.5.
    const std::vector<Probe> washing = {{281.4f, 287}, {291.7f, 285}, {301.1f, 285}, {310.5f, 284}, {295.5f, 284}};
    for (const bool out : {false, true}) {
        for (const float wind : {-1.0f, 1.0f}) {
            WindCase c{out ? "out" : "in", Weather::Breezy, wind, 40, {}, {}};
            (out ? c.painted : c.clear) = washing;
            check_wind_case(c, out);
        }
    }
}

TEST(ForegroundLayers, TheCatIsDrawnUnlessItShelters) {
    constexpr Colour BACKDROP = 0x5a7a9a;
    for (uint8_t pose = 0; pose < 4; ++pose) {
        for (const bool sheltering : {false, true}) {
            World w;
            Canvas nobody = stage_canvas(w, BACKDROP);
            w.cat.x = -1000;  // off the picture
            draw_foreground_layers(w, nobody, compute_palette(w.minute, w.weather));
            w.cat.x = 400;
            w.cat.state = pose;
            w.cat.sheltering = sheltering;
            Canvas canvas = stage_canvas(w, BACKDROP);
            draw_foreground_layers(w, canvas, compute_palette(w.minute, w.weather));
            EXPECT_EQ(canvas.pixels == nobody.pixels, sheltering) << int(pose);
        }
    }
}

TEST(ForegroundLayers, TheSleepingCatStaysAboveTheGroundItLiesOn) {
    constexpr Colour BACKDROP = 0x5a7a9a;
    for (const float x : {60.0f, 140.0f, 400.0f}) {
        World w;
        w.cat.x = x;
        w.cat.state = 0;
        Canvas canvas = stage_canvas(w, BACKDROP);
        draw_foreground_layers(w, canvas, compute_palette(w.minute, w.weather));
        const size_t first_row = size_t(std::ceil(walk_line(x) * canvas.scale));
        bool below = false, above = false;
        for (size_t row = first_row - 16; row < first_row + 16; ++row) {
            for (float dx = -8; dx <= 8; dx += 0.5f) {
                const Colour c = canvas.pixels[row * canvas.width + size_t((x + dx) * canvas.scale)];
                (row < first_row ? above : below) |= c != BACKDROP;
            }
        }
        EXPECT_TRUE(above) << x;
        EXPECT_FALSE(below) << x;
    }
}

TEST(ForegroundLayers, TheCrabStandsOnTheWalkLine) {
    // Its red shell is 2.7 high about 3 above its feet, wherever the ground lies.
    constexpr Colour BACKDROP = 0x5a7a9a;
    for (const float x : {60.0f, 140.0f, 400.0f}) {
        for (const uint8_t state : {0, 1, 2}) {
            World w;
            w.crab = {x, x, state};
            Canvas canvas = stage_canvas(w, BACKDROP);
            draw_foreground_layers(w, canvas, compute_palette(w.minute, w.weather));
            const float feet = walk_line(x);
            EXPECT_EQ(pixel_at(canvas, x + 0.1f, feet - 1.8f), shade_colour(canvas, 0xd85a30)) << x;
            EXPECT_EQ(pixel_at(canvas, x + 0.1f, feet - 9.5f), BACKDROP) << x;
        }
    }
}

TEST(ForegroundLayers, AnArrivedCrabMovesItsLegsSixTimesSlower) {
    auto paint = [](uint8_t state, uint32_t tick) {
        World w;
        w.tick = tick;
        w.crab = {400, 400, state};
        Canvas canvas = stage_canvas(w, 0);
        draw_foreground_layers(w, canvas, compute_palette(w.minute, w.weather));
        // Only the crab's own patch: the vane and the flag move with the tick.
        std::vector<Colour> patch;
        for (float y = 308; y < 324; y += 0.5f) {
            for (float x = 388; x < 412; x += 0.5f) patch.push_back(pixel_at(canvas, x, y));
        }
        return patch;
    };
    // Standing, ticks 6000 to 6005 are one leg frame, 1000; walking they
    // are six, and frame 1000 is what a walking crab shows at tick 1000.
    EXPECT_EQ(paint(1, 6000), paint(1, 6005));
    EXPECT_EQ(paint(1, 6000), paint(0, 1000));
    EXPECT_NE(paint(0, 6000), paint(0, 6001));
}

TEST(ForegroundLayers, MonthsIntoARunTheVaneFlagAndWashingMoveAsOnTheFirstDay) {
    // At a tick of months later at which a motion, worked out from the
    // exact tick, stands where it stands at tick 1000, its part of the
    // picture is painted as at tick 1000 and goes on as it does then.
    struct Case {
        const char* what;
        double rate;  // radians a tick
        far_tick::Area area;
    };
    const Case cases[] = {
        {"vane", double(0.02f), {214, 208, 238, 218}},
        {"flag", double(0.35f), {524, 244, 548, 264}},
        {"washing", double(0.2f), {262, 278, 328, 300}},
    };
    auto painted = [](uint32_t tick) {
        World w;
        w.weather = Weather::Breezy;
        w.tick = tick;
        w.washing_out = true;
        Canvas canvas = stage_canvas(w, 0x5a7a9a);
        draw_foreground_layers(w, canvas, compute_palette(w.minute, w.weather));
        return canvas;
    };
    for (const Case& c : cases) {
        far_tick::expect_moves_as_on_the_first_day(painted, c.rate, c.what, c.area);
    }
}

TEST(ForegroundLayers, TheButterflyComesInAndLeavesFromTheUpperRight) {
    // Worked out by hand from its path: at 360 it is on the path point, at
    // 0 and past 700 it is 220 to the right of it and 60 above.
    struct Case {
        uint32_t age;
        float x, y;
    };
    const Case cases[] = {
        {0, 563.0f, 238.0f},
        {360, 303.7f, 311.4f},
        {800, 527.0f, 229.3f},
    };
    constexpr Colour BACKDROP = 0x5a7a9a;
    for (const Case& c : cases) {
        World w;
        w.butterfly = {true, c.age};
        Canvas canvas = stage_canvas(w, BACKDROP);
        draw_foreground_layers(w, canvas, compute_palette(w.minute, w.weather));
        auto painted_near = [&](float x, float y) {
            for (float dy = -3; dy <= 3; dy += 0.5f) {
                for (float dx = -3; dx <= 3; dx += 0.5f) {
                    if (pixel_at(canvas, x + dx, y + dy) != BACKDROP) return true;
                }
            }
            return false;
        };
        EXPECT_TRUE(painted_near(c.x, c.y)) << c.age;
        for (const Case& other : cases) {
            if (std::fabs(other.x - c.x) > 10) {
                EXPECT_FALSE(painted_near(other.x, other.y)) << c.age;
            }
        }
    }
}

// Every visitor of the picture at once, at night in a storm with the
// lightning on and the lamp turned to the viewer.
World busy_world() {
    World w;
    w.minute = 60;
    w.time_of_day = TimeOfDay::Night;
    w.weather = Weather::Storm;
    w.tick = 1234;
    w.flash_ticks = 2;
    w.beam_angle = 1.5f;
    w.washing_out = true;
    w.smoke = {{240, 200, 30}};
    w.splats = {{300, 322, 100}};
    w.notes = {{250, 300, 10}};
    w.particles = {{60, 420, 0.5f, -1, 5}};
    w.penguins = {100, 740};
    w.gulls = {Gull{false, 0, 0, 0.5f, 40, 300, 100}, Gull{true, 200, 80, 0, 0, 0, 0}};
    w.butterfly = {true, 300};
    w.cat.state = 2;
    w.crab = {400, 420, 1};
    w.hat = {300, 280, 2, 1, 0.7f, 0, 0};
    w.keeper.visible = true;
    w.keeper.place = KeeperPlace::Outside;
    w.keeper.x = 300;
    w.boat = {60, 1};
    w.seal = {80, 0, 0, 1};
    w.albatross = {520, 60, 2, 1};
    w.gull_bomb.state = 1;
    w.gull_bomb.gull_x = 300;
    w.gull_bomb.gull_y = 90;
    w.gull_bomb.bomb_x = 305;
    w.gull_bomb.bomb_y = 150;
    w.gull_thief.stolen = std::optional<std::string>("sandwich");
    w.gull_thief.x = 350;
    w.gull_thief.y = 200;
    w.fish_toss = {true, 100, 380, 8, 60, 430};
    w.periscope = {true, 50};
    w.ufo = {true, 120};
    return w;
}

TEST(FrameStages, LeaveTheCanvasSettingsAsDocumented) {
    using Stage = void (*)(const World&, Canvas&, const Palette&);
    struct Settings {
        bool mask_test;
        bool raw;
        float clip_bottom;
    };
    struct Case {
        const char* what;
        Stage stage;
        Settings entry, exit;
    };
    const Case cases[] = {
        {"sky layers", draw_sky_layers, {true, true, 200}, {true, false, 480}},
        {"sea layers", draw_sea_layers, {true, false, 480}, {false, false, 480}},
        {"foreground layers", draw_foreground_layers, {false, false, 480}, {false, false, 480}},
        {"foreground sea and weather", draw_foreground_sea_and_weather, {false, false, 480}, {false, false, 480}},
    };
    using Edit = void (*)(World&);
    const Edit worlds[] = {
        [](World&) {},
        [](World& w) { w = busy_world(); },
        // The seal that bobs up by chance lowers the clip while it is drawn.
        [](World& w) { w.seal = {40, 0, 0, 1}; },
        [](World& w) { w.time_of_day = TimeOfDay::Dusk; w.minute = 1100; w.boat = {100, 2}; w.aurora_age = 500; },
    };
    for (const Case& c : cases) {
        for (const Edit& edit : worlds) {
            World w;
            edit(w);
            Canvas canvas = Canvas::create(320, 240);
            const Palette palette = compute_palette(w.minute, w.weather);
            canvas.tint = frame_tint(palette, w.weather);
            for (size_t i = 0; i < canvas.mask.size(); ++i) canvas.mask[i] = uint8_t(i * 7);
            const std::vector<uint8_t> mask = canvas.mask;
            const Tint tint = canvas.tint;
            canvas.mask_test = c.entry.mask_test;
            canvas.tint.raw = c.entry.raw;
            canvas.clip_bottom = c.entry.clip_bottom;
            c.stage(w, canvas, palette);
            EXPECT_EQ(canvas.mask_test, c.exit.mask_test) << c.what;
            EXPECT_EQ(canvas.tint.raw, c.exit.raw) << c.what;
            EXPECT_EQ(canvas.clip_bottom, c.exit.clip_bottom) << c.what;
            EXPECT_EQ(canvas.mask_mode, MaskMode::Keep) << c.what;
            EXPECT_EQ(canvas.tint.r, tint.r) << c.what;
            EXPECT_EQ(canvas.tint.haze_amount, tint.haze_amount) << c.what;
            // Only the scenery painter writes the mask.
            EXPECT_EQ(canvas.mask, mask) << c.what;
        }
    }
}

TEST(DrawFrame, EndsWithTheFramesOwnSettingsWhateverWasPainted) {
    World w = busy_world();
    Canvas canvas = Canvas::create(320, 240);
    canvas.tint.raw = true;
    canvas.clip_bottom = 3;
    canvas.mask_test = true;
    draw_frame(w, canvas);
    const Tint want = frame_tint(compute_palette(w.minute, w.weather), w.weather);
    EXPECT_FALSE(canvas.mask_test);
    EXPECT_EQ(canvas.mask_mode, MaskMode::Keep);
    EXPECT_EQ(canvas.clip_bottom, 480.0f);
    EXPECT_FALSE(canvas.tint.raw);
    EXPECT_EQ(canvas.tint.r, want.r);
    EXPECT_EQ(canvas.tint.g, want.g);
    EXPECT_EQ(canvas.tint.b, want.b);
    EXPECT_EQ(canvas.tint.haze_colour, want.haze_colour);
    EXPECT_EQ(canvas.tint.haze_amount, want.haze_amount);
    // The mask is still the scenery's own.
    const std::vector<uint8_t> mask = canvas.mask;
    canvas.scenery_key = 0;
    draw_frame(w, canvas);
    EXPECT_EQ(canvas.mask, mask);
}

}  // namespace
