/*
 * Paints the sky stage (stars, sun, moon, shooting star, rainbow, aurora and clouds) into small
 * canvases and reads pixels back to check it. Most tests start from night_world, change a few
 * fields, and go through paint_on_black, where a pixel of 0 means that nothing was painted, or
 * through paint_over_scenery, which keeps a copy from before the stage for comparison. Both put
 * the canvas into the state of enter_sky_stage before calling draw_sky_layers. Positions are in
 * canvas units, which at() turns into pixels through the canvas scale. Expected values come from
 * formulas repeated here, so a change to a painter's constants has to be made in both places. The
 * aurora tests also switch the shared lane count, which with_each_lane_width puts back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "gfx/picture/frame.h"
#include "gfx/picture/layers.h"
#include "gfx/engine/raster.h"
#include "gfx/engine/shapes.h"
#include "gfx/picture/sky_aurora.h"
#include "world/rng.h"
#include "world/tick_time.h"
#include "world/world.h"

namespace {

// The canvas as draw_frame hands it to the sky stage.
void enter_sky_stage(Canvas& c) {
    // These settings have to be made after begin_frame and before draw_sky_layers. The clip at 200
    // is the horizon in canvas units, not in pixels, and the stage is expected to hand the canvas
    // back with raw off and the clip at 480.
    c.mask_test = true;
    c.tint.raw = true;
    c.clip_bottom = 200.0f;
    c.mask_mode = MaskMode::Keep;
}

struct SkyRun {
    Canvas before;
    Canvas after;
    Palette palette;
};

// The world's scenery, then the sky stage over it.
SkyRun paint_over_scenery(const World& w, size_t width, size_t height) {
    // Both copies are taken after the scenery is painted and the stage settings are made, and the
    // sky goes into the second alone. Any difference between before and after is therefore the
    // sky's doing.
    Canvas c = Canvas::create(width, height);
    const FrameSetup s = begin_frame(w, c);
    enter_sky_stage(c);
    SkyRun run{c, c, s.palette};
    draw_sky_layers(w, run.after, s.palette);
    return run;
}

// A black canvas with no scenery, so that painted values can be read off.
Canvas paint_on_black(const World& w, const Palette& p, size_t width, size_t height) {
    Canvas c = Canvas::create(width, height);
    enter_sky_stage(c);
    draw_sky_layers(w, c, p);
    return c;
}

// Gives the pixel that contains a point in canvas units. With scale 2 and width 1280, the point
// (323, 50) is row 100, column 646, so index 128646. There is no range check: an x past the right
// edge lands in the next row, and a negative value must not be passed at all.
size_t index_at(const Canvas& c, float x, float y) {
    return size_t(std::floor(y * c.scale)) * c.width + size_t(std::floor(x * c.scale));
}
Colour at(const Canvas& c, float x, float y) { return c.pixels[index_at(c, x, y)]; }

// A calm midnight with a fixed tick, so that the twinkle is repeatable. The moon is up at minute
// 0, so a test that needs an empty sky sets NO_SUN_NOR_MOON. Aurora, rainbow, shooting star and
// clouds keep World's defaults, and the tests that expect a wholly black canvas depend on these
// painting nothing.
World night_world() {
    World w;
    w.minute = 0.0f;
    w.tick = 4321;
    w.time_of_day = TimeOfDay::Night;
    w.weather = Weather::Calm;
    w.keeper.place = KeeperPlace::cottage;
    return w;
}

// Everything of the stage at once.
void spawn_all(World& w) {
    // 600 lies on the plateau of both fades: the aurora takes min(600, 500) / 140 and the rainbow
    // min(600, 600) / 160, both capped at 1. The shooting star has age 2 of 17 and is still
    // bright. Clouds are left to the caller.
    w.aurora_age = 600;
    w.rainbow_timer = 600;
    w.shooting_star = ShootingStar{true, 430.0f, 120.0f, 2};
}

// Neither sun nor moon at this minute.
constexpr float NO_SUN_NOR_MOON = 345.0f;

// A palette for a frame with nothing but what the test asks for.
Palette palette_with_night(float night_level) {
    // The night level is overwritten after the palette is computed, so it no longer follows from
    // the minute. The world's own minute is separate: a test may set it to 0 to have the moon in
    // the sky and still choose the moon's strength through this palette. Below 0.25 there are no
    // stars.
    Palette p = compute_palette(NO_SUN_NOR_MOON, Weather::Calm);
    p.night_level = night_level;
    return p;
}

// A mask value of 255 marks a pixel wholly covered by scenery, and there the sky must not change
// even one bit. Partly covered pixels are left out, since they may rightly take some of the sky.
TEST(SkyLayers, NothingShowsWhereTheSceneryMaskIsFull) {
    struct Case {
        const char* what;
        float minute;
        TimeOfDay tod;
        Weather weather;
    };
    const Case cases[] = {
        {"night", 0.0f, TimeOfDay::Night, Weather::Calm},
        {"noon", 750.0f, TimeOfDay::Day, Weather::Calm},
        {"dusk", 1100.0f, TimeOfDay::Dusk, Weather::Breezy},
    };
    for (const Case& k : cases) {
        World w = night_world();
        w.minute = k.minute;
        w.time_of_day = k.tod;
        w.weather = k.weather;
        spawn_all(w);
        // Clouds over the lantern and over the island.
        w.clouds = {Cloud{456.0f, 110.0f, 24.0f}, Cloud{300.0f, 380.0f, 30.0f}};
        const SkyRun run = paint_over_scenery(w, 1023, 767);
        const Canvas& b = run.before;
        const Canvas& a = run.after;
        size_t hidden = 0;
        for (size_t i = 0; i < a.pixels.size(); ++i) {
            if (b.mask[i] != 255) continue;
            ++hidden;
            ASSERT_EQ(a.pixels[i], b.pixels[i]) << k.what << " pixel " << i;
        }
        // Without a fully masked pixel the loop above would pass with nothing compared.
        EXPECT_GT(hidden, 0u);
        struct Probe {
            const char* what;
            float x, y;
        };
        const Probe probes[] = {{"tower", 456, 250}, {"lantern", 456, 100}, {"island", 300, 380}};
        for (const Probe& p : probes) {
            // The probe must first prove that its point is scenery. If the tower or the island
            // moved, this line would fail rather than let the next one compare open sky.
            EXPECT_EQ(b.mask[index_at(b, p.x, p.y)], 255) << k.what << " " << p.what;
            EXPECT_EQ(at(a, p.x, p.y), at(b, p.x, p.y)) << k.what << " " << p.what;
        }
        // Beside the lantern the aurora, the rainbow's band and the cloud
        // do show, so the probes above are not vacuous.
        EXPECT_NE(at(a, 424, 100), at(b, 424, 100)) << k.what;
        EXPECT_NE(at(a, 480, 110), at(b, 480, 110)) << k.what;
    }
}

TEST(SkyLayers, OnlyTheCloudsReachBelowTheHorizon) {
    struct Case {
        const char* what;
        float minute;  // a low sun, a low moon
        float reach_x;  // where the sun's or moon's glow shows just above the horizon
        bool cloud;
    };
    const Case cases[] = {
        {"low sun", 370.0f, 560.0f, false},
        {"low moon", 1172.0f, 92.0f, false},
        {"low sun and a cloud", 370.0f, 560.0f, true},
    };
    for (const Case& k : cases) {
        World w = night_world();
        w.minute = k.minute;
        // spawn_all sets a shooting star of its own, so the one below has to be assigned after
        // this call or it would be overwritten.
        spawn_all(w);
        // A shooting star whose trail starts below the horizon line.
        w.shooting_star = ShootingStar{true, 100.0f, 206.0f, 0};
        if (k.cloud) w.clouds = {Cloud{320.0f, 300.0f, 30.0f}};
        // At width 640 the horizon falls exactly between two rows. At 1023 the scale is just under
        // 1.6, so the horizon cuts through row 319, and both cases are needed to test the clip.
        for (size_t width : {size_t(640), size_t(1023)}) {
            const SkyRun run = paint_over_scenery(w, width, width * 3 / 4);
            const Canvas& b = run.before;
            const Canvas& a = run.after;
            // Rounding up leaves out a row that the horizon cuts through, because its upper part
            // may rightly hold sky. At width 1023 the horizon is near 319.7, so counting starts at
            // row 320.
            const size_t first_row = size_t(std::ceil(200.0f * a.scale));
            size_t changed = 0;
            for (size_t i = first_row * a.width; i < a.pixels.size(); ++i) changed += a.pixels[i] != b.pixels[i];
            if (k.cloud) {
                EXPECT_GT(changed, 0u) << k.what << " " << width;
                EXPECT_NE(at(a, 320, 300), at(b, 320, 300)) << k.what << " " << width;
            } else {
                EXPECT_EQ(changed, 0u) << k.what << " " << width;
            }
            // Shows that the glow really comes down to the horizon, two units above it. Without
            // this, an unchanged lower half could simply mean that sun or moon was nowhere near.
            EXPECT_NE(at(a, k.reach_x, 198), at(b, k.reach_x, 198)) << k.what << " " << width;
        }
    }
}

// The star field's own placement: centre and radius of star i.
struct StarPlace {
    float x, y, r;
};
// The multiplier, the three keys and the ranges have to agree with the painter's, or the star
// tests look in the wrong places. Centres lie above y 186, clear of the horizon at 200, and radii
// run from 0.35 to just under 0.95. The product wraps modulo 2^32, which is well defined for
// unsigned values.
StarPlace star_place(uint32_t i) {
    const uint32_t k = i * 0x9E3779B1u;
    return {640.0f * hash_unit(k ^ 0x97DF9C0Fu), 186.0f * hash_unit(k ^ 0x19E3C296u),
            0.35f + 0.6f * hash_unit(k ^ 0x059B7FA4u)};
}

TEST(StarField, IsTheSameInTwoFramesOfOneTickAndMovesOnlyByItsTwinkle) {
    World w = night_world();
    w.minute = NO_SUN_NOR_MOON;
    const Palette p = palette_with_night(1.0f);
    const Canvas first = paint_on_black(w, p, 1280, 960);

    // A frame of another tick in between must not change the next one.
    World other = w;
    other.tick = w.tick + 61;
    const Canvas later = paint_on_black(other, p, 1280, 960);
    const Canvas again = paint_on_black(w, p, 1280, 960);
    EXPECT_EQ(first.pixels, again.pixels);

    // Every pixel that differs between the two ticks lies on a star.
    auto near_a_star = [&](size_t i) {
        const float x = (float(i % first.width) + 0.5f) / first.scale;
        const float y = (float(i / first.width) + 0.5f) / first.scale;
        for (uint32_t s = 0; s < 130; ++s) {
            const StarPlace st = star_place(s);
            const float reach = st.r + 1.0f / first.scale;
            if (std::fabs(x - st.x) <= reach && std::fabs(y - st.y) <= reach) return true;
        }
        return false;
    };
    size_t moved = 0;
    for (size_t i = 0; i < first.pixels.size(); ++i) {
        if (first.pixels[i] == later.pixels[i]) continue;
        ++moved;
        ASSERT_TRUE(near_a_star(i)) << "pixel " << i;
    }
    EXPECT_GT(moved, 100u);
    // And every star is painted in both frames.
    for (uint32_t s = 0; s < 130; ++s) {
        const StarPlace st = star_place(s);
        // No star can go dark in these frames: the twinkle never falls below 0.55 - 0.45 = 0.1 and
        // the fade toward the horizon not below 1 - 186 / 400 = 0.535. Even the faintest alpha,
        // about 0.05, has a weight of 13 of 256 and leaves a mark.
        EXPECT_NE(at(first, st.x, st.y), 0u) << "star " << s;
        EXPECT_NE(at(later, st.x, st.y), 0u) << "star " << s;
    }
}

// Whether no other of the 130 stars lies within 3 units of star s, so
// that its centre pixel is its own.
bool star_alone(uint32_t s) {
    const StarPlace st = star_place(s);
    for (uint32_t o = 0; o < 130; ++o) {
        const StarPlace ot = star_place(o);
        if (o != s && std::fabs(ot.x - st.x) < 3.0f && std::fabs(ot.y - st.y) < 3.0f) return false;
    }
    return true;
}

TEST(StarField, CentresFollowTheTwinkleFadeAndColour) {
    // At 2880 x 2160 even the smallest star covers its centre pixel fully,
    // so the centre holds the star's colour at exactly its alpha.
    struct Case {
        uint32_t tick;
        float night_level;
    };
    for (Case k : {Case{0, 1.0f}, Case{977, 0.7f}, Case{4000000000u, 0.4f}}) {
        World w = night_world();
        w.minute = NO_SUN_NOR_MOON;
        w.tick = k.tick;
        const Canvas c = paint_on_black(w, palette_with_night(k.night_level), 2880, 2160);
        // Stars begin at a night level of 0.25 and reach full strength at 1, so 0.7 gives 0.6 and
        // 0.4 gives 0.2. The phase below comes from tick_angle itself; the next test checks that
        // phase against double arithmetic.
        const float n = (k.night_level - 0.25f) / 0.75f;
        const float t = tick_angle(k.tick, 0.07f);
        size_t checked = 0;
        for (uint32_t s = 0; s < 130; ++s) {
            const StarPlace st = star_place(s);
            if (!star_alone(s)) continue;
            const uint32_t key = s * 0x9E3779B1u;
            const float twinkle = 0.55f + 0.45f * std::sin(40.0f * hash_unit(key ^ 0x83F7091Du) + t);
            const float alpha = (1.0f - st.y / 400.0f) * twinkle * n;
            const Colour colour = s % 7 == 0 ? 0xFFE8A0 : 0xFFFFFF;
            // Alpha above 0.996 stores the colour unmixed; otherwise the weight is cut down to a
            // whole number of 256ths. At night level 0.7, a star at y 100 with its twinkle at 1
            // has alpha 0.75 x 1 x 0.6 = 0.45, hence weight 115.
            const Colour expected = alpha > 0.996f ? colour : mix_colour(0, colour, uint32_t(256.0f * alpha));
            EXPECT_EQ(at(c, st.x, st.y), expected) << "star " << s << " tick " << k.tick;
            ++checked;
        }
        // Overlapping stars are skipped, so this makes sure that enough of the 130 were really
        // compared.
        EXPECT_GT(checked, 100u);
    }
}

TEST(StarField, MonthsIntoARunTwinklesAsTheExactTickSays) {
    // The twinkle at 6 x 10^7 ticks and later, worked out from the exact
    // tick: a float tick there is 4 to 256 apart, and 0.07 x it coarser.
    for (const uint32_t tick : {60000001u, 60000002u, 300000005u, 300000019u, 4000000000u}) {
        World w = night_world();
        w.minute = NO_SUN_NOR_MOON;
        w.tick = tick;
        const Canvas c = paint_on_black(w, palette_with_night(1.0f), 2880, 2160);
        // The factor is the float 0.07 widened, not the double 0.07. The two differ by about 3 x
        // 10^-10, which at tick 4000000000 would already shift the phase by about 1.2 radians.
        const double t = double(0.07f) * double(tick);
        size_t checked = 0;
        for (uint32_t s = 0; s < 130; ++s) {
            const StarPlace st = star_place(s);
            if (!star_alone(s)) continue;
            const uint32_t key = s * 0x9E3779B1u;
            const double twinkle = 0.55 + 0.45 * std::sin(40.0 * double(hash_unit(key ^ 0x83F7091Du)) + t);
            const double alpha = (1.0 - double(st.y) / 400.0) * twinkle;
            const Colour colour = s % 7 == 0 ? 0xFFE8A0 : 0xFFFFFF;
            const Colour want = mix_colour(0, colour, uint32_t(256.0 * alpha));
            const Colour got = at(c, st.x, st.y);
            // Channels may differ by 1, because float and double can fall on different sides of a
            // whole number when the weight is truncated. A phase that was off by several ticks
            // would show up far beyond that on many stars.
            for (int shift : {0, 8, 16}) {
                EXPECT_NEAR(int((got >> shift) & 0xFF), int((want >> shift) & 0xFF), 1)
                    << "star " << s << " tick " << tick;
            }
            ++checked;
        }
        EXPECT_GT(checked, 100u);
    }
}

TEST(StarField, ShowsOnlyInFairWeatherAtNight) {
    struct Case {
        float night_level;
        Weather weather;
        bool stars;
    };
    // The night level has to be strictly above 0.25, and a NaN must count as no night. Rain, fog
    // and storm hide the stars even at full night. With neither sun nor moon at this minute, any
    // lit pixel is a star.
    const Case cases[] = {
        {1.0f, Weather::Calm, true},   {1.0f, Weather::Breezy, true}, {0.3f, Weather::Calm, true},
        {0.25f, Weather::Calm, false}, {0.1f, Weather::Calm, false},  {NAN, Weather::Calm, false},
        {1.0f, Weather::Rain, false},  {1.0f, Weather::Fog, false},   {1.0f, Weather::Storm, false},
    };
    for (const Case& k : cases) {
        World w = night_world();
        w.minute = NO_SUN_NOR_MOON;
        w.weather = k.weather;
        const Canvas c = paint_on_black(w, palette_with_night(k.night_level), 640, 480);
        size_t lit = 0;
        for (Colour px : c.pixels) lit += px != 0;
        if (k.stars) {
            EXPECT_GT(lit, 100u) << k.night_level << " " << int(k.weather);
        } else {
            EXPECT_EQ(lit, 0u) << k.night_level << " " << int(k.weather);
        }
    }
}

// Walks outward from the centre in four directions. The pale inner disc must still hold at 9.5 and
// the yellow ring from 12 to 14.5, while at 16.5 just the glow is left. This pins both edges to
// within a few units and catches a sun that is off centre. The sun is expected although
// time_of_day is still Night, so the minute has to place it.
TEST(Sun, AtMinute750StandsAt323By50InItsPaleColours) {
    World w = night_world();
    w.minute = 750.0f;
    const Canvas c = paint_on_black(w, compute_palette(750.0f, Weather::Calm), 1280, 960);
    struct Ring {
        float distance;
        Colour colour;  // 0: the glow, neither disc colour
    };
    const Ring rings[] = {{0.0f, 0xFFFBE6}, {9.5f, 0xFFFBE6}, {12.0f, 0xFFE680}, {14.5f, 0xFFE680}, {16.5f, 0}};
    const float dirs[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (const Ring& r : rings) {
        for (const auto& d : dirs) {
            const Colour px = at(c, 323.0f + d[0] * r.distance, 50.0f + d[1] * r.distance);
            if (r.colour != 0) {
                EXPECT_EQ(px, r.colour) << r.distance << " " << d[0] << "," << d[1];
            } else {
                EXPECT_NE(px, 0xFFE680u) << r.distance;
                EXPECT_NE(px, 0u) << r.distance;
            }
        }
    }
}

TEST(Sun, AtSunsetIsDeepColouredAndCutAtTheHorizon) {
    World w = night_world();
    w.minute = 1140.0f;  // x 80, y 210
    const Canvas c = paint_on_black(w, compute_palette(1140.0f, Weather::Calm), 1280, 960);
    // The centre is at y 210, below the horizon. The point at 196 is 14 units above it and still
    // on the disc. The points at 201 and 215 are 9 and 5 units from the centre, well within the
    // disc, so only the clip at 200 can leave them black.
    EXPECT_EQ(at(c, 80, 196), 0xFF8C30u);
    EXPECT_EQ(at(c, 80, 201), 0u);
    EXPECT_EQ(at(c, 80, 215), 0u);
}

TEST(Sun, ShowsOnlyInCalmAndBreezyWeather) {
    struct Case {
        Weather weather;
        bool shown;
    };
    const Case cases[] = {{Weather::Calm, true},
                          {Weather::Breezy, true},
                          {Weather::Rain, false},
                          {Weather::Fog, false},
                          {Weather::Storm, false}};
    for (const Case& k : cases) {
        World w = night_world();
        w.minute = 750.0f;
        w.weather = k.weather;
        const Canvas c = paint_on_black(w, compute_palette(750.0f, k.weather), 1280, 960);
        EXPECT_EQ(at(c, 323.0f, 50.0f), k.shown ? 0xFFFBE6u : 0u) << word_of(k.weather);
        // Not even the glow shows when the sun is hidden.
        if (!k.shown) {
            EXPECT_EQ(at(c, 323.0f, 110.0f), 0u) << word_of(k.weather);
        }
    }
}

TEST(Moon, AtMinute0ShowsItsCrescentNear297By61) {
    World w = night_world();
    w.minute = 0.0f;
    const Palette p = compute_palette(0.0f, Weather::Calm);
    // The rim is compared with the exact disc colour, which needs a moon painted at full strength.
    // A palette change that made midnight lighter would stop here with a clear cause.
    ASSERT_GE(p.night_level, 0.7f);  // full strength
    const Canvas c = paint_on_black(w, p, 1280, 960);
    const float x = 297.0f;
    const float y = 61.5f;
    const ColourStop sky[3] = {{0.0f, p.sky_top}, {0.55f, p.sky_mid}, {1.0f, p.sky_horizon}};
    // The dark part of the moon is painted in a sky colour, not left open, so it shows even on
    // this black canvas. Its colour is the sky gradient five units above the moon's centre: (61.5
    // - 5) / 200 = 0.2825, about halfway between the top and the middle stop.
    const Colour cover = gradient_colour(sky, (y - 5.0f) / 200.0f);
    struct Probe {
        const char* what;
        float dx, dy;
        Colour colour;  // 0: outside the disc, neither disc nor cover
    };
    const Probe probes[] = {
        {"left rim", -11.0f, 0.0f, 0xF4F0DC},
        {"lower rim", 0.0f, 11.0f, 0xF4F0DC},
        {"lower left rim", -7.8f, 7.8f, 0xF4F0DC},
        {"centre", 0.0f, 0.0f, cover},
        {"upper right", 5.0f, -4.0f, cover},
        {"beyond the left rim", -14.0f, 0.0f, 0},
        {"beyond the lower rim", 0.0f, 14.0f, 0},
    };
    for (const Probe& pr : probes) {
        const Colour px = at(c, x + pr.dx, y + pr.dy);
        if (pr.colour != 0) {
            EXPECT_EQ(px, pr.colour) << pr.what;
        } else {
            EXPECT_NE(px, 0xF4F0DCu) << pr.what;
            EXPECT_NE(px, cover) << pr.what;
        }
    }
}

TEST(Moon, CrescentCoverLeavesTheGlowOutsideTheDiscWhole) {
    // The cover circle reaches past the disc's rim toward the upper right.
    // There the glow must be as it is on the mirror side, left of the moon.
    for (Weather weather : {Weather::Rain, Weather::Fog}) {
        // Rain and fog show the moon without stars, which could otherwise fall on one side and
        // upset the comparison.
        World w = night_world();
        w.minute = 0.0f;
        w.weather = weather;
        const Canvas c = paint_on_black(w, compute_palette(0.0f, weather), 1280, 960);
        const float x = 297.0f;
        const float y = 61.5f;
        // Walks from the centre along the direction (5.6, -4.4), from just outside the disc's rim
        // outward. The mirror point has the same height, so both samples lie in one row at equal
        // distance from the moon. The tolerance of 1 allows for the two pixel centres not being
        // exact mirror images.
        const float len = std::sqrt(5.6f * 5.6f + 4.4f * 4.4f);
        for (float r = 13.5f; r <= 18.5f; r += 0.5f) {
            const float dx = 5.6f / len * r;
            const float dy = -4.4f / len * r;
            const Colour right = at(c, x + dx, y + dy);
            const Colour left = at(c, x - dx, y + dy);
            for (int shift : {0, 8, 16}) {
                const int a = int((right >> shift) & 0xFF);
                const int b = int((left >> shift) & 0xFF);
                EXPECT_LE(std::abs(a - b), 1) << word_of(weather) << " at " << r;
            }
        }
    }
}

TEST(Moon, ShowsAtHalfStrengthInRainAndFogAndNotInAStorm) {
    struct Case {
        Weather weather;
        bool half;
        bool shown;
    };
    for (Case k : {Case{Weather::Rain, true, true}, Case{Weather::Fog, true, true}, Case{Weather::Storm, false, false}}) {
        World w = night_world();
        w.weather = k.weather;
        // The palette is that of a calm midnight on purpose, whatever the weather of the world.
        // The halving must then come from the weather the world reports, not from a weaker night
        // level in the palette.
        const Palette p = compute_palette(0.0f, Weather::Calm);  // full night, full strength
        const Canvas c = paint_on_black(w, p, 1280, 960);
        const Colour px = at(c, 286.0f, 61.5f);  // on the lit rim
        if (!k.shown) {
            EXPECT_EQ(px, 0u);
            continue;
        }
        // Half the disc colour over the faint glow.
        EXPECT_GT((px >> 16) & 0xFF, 0xF4u / 2) << word_of(k.weather);
        EXPECT_LT((px >> 16) & 0xFF, 0xF4u * 3 / 4) << word_of(k.weather);
    }
}

TEST(Moon, NeedsANightLevelAbovePointTwo) {
    struct Case {
        float night_level;
        bool shown;
    };
    // 0.21 gives the disc an alpha of 0.02, just enough to leave a mark.
    for (Case k : {Case{1.0f, true}, Case{0.21f, true}, Case{0.2f, false}, Case{0.1f, false}, Case{NAN, false}}) {
        World w = night_world();
        w.minute = 0.0f;
        const Canvas c = paint_on_black(w, palette_with_night(k.night_level), 1280, 960);
        const Colour rim = at(c, 286.0f, 61.5f);
        if (k.shown) {
            EXPECT_NE(rim, 0u) << k.night_level;
        } else {
            // The whole canvas can be demanded black because 0.2 and 0.1 also lie below the 0.25
            // at which stars begin. For the same reason the mark at 0.21 must come from the moon
            // and not from a star.
            for (Colour px : c.pixels) ASSERT_EQ(px, 0u) << k.night_level;
        }
    }
}

TEST(ShootingStar, TrailFadesOverSeventeenTicksOfAge) {
    struct Case {
        uint32_t age;
        uint32_t weight;  // of the first segment's middle; 256 stores white
    };
    // f = 1 - age / 17 in floating point: 8 gives 0.529..., 135 of 256.
    for (Case k : {Case{0, 256}, Case{8, 135}, Case{16, 15}, Case{17, 0}, Case{40, 0}}) {
        World w = night_world();
        w.minute = NO_SUN_NOR_MOON;
        w.shooting_star = ShootingStar{true, 200.0f, 100.0f, k.age};
        const Canvas c = paint_on_black(w, palette_with_night(0.0f), 1280, 960);
        const Colour expected = k.weight == 256 ? 0xFFFFFF : mix_colour(0, 0xFFFFFF, k.weight);
        // The trail runs up and to the right from the star's position. This point is the middle of
        // its first segment, 3.5 units across and 1.45 up from (200, 100).
        EXPECT_EQ(at(c, 203.5f, 98.55f), expected) << k.age;
        if (k.weight == 0) {
            for (Colour px : c.pixels) ASSERT_EQ(px, 0u) << k.age;
        }
    }
}

TEST(Rainbow, BandsFadeInAndOutWithTheTimer) {
    const Colour bands[6] = {0xE84030, 0xF09030, 0xF0E040, 0x50C050, 0x4080E0, 0x8050C0};
    struct Case {
        uint32_t timer;
        uint32_t weight;  // trunc(256 x alpha)
    };
    // 0.3 x min(t, 1200 - t) / 160 in floating point.
    for (Case k : {Case{600, 76}, Case{80, 38}, Case{1150, 24}, Case{1200, 0}, Case{0, 0}}) {
        World w = night_world();
        w.minute = NO_SUN_NOR_MOON;
        w.rainbow_timer = k.timer;
        const Canvas c = paint_on_black(w, palette_with_night(0.0f), 1280, 960);
        for (int i = 0; i < 6; ++i) {
            // The arcs are centred on (410, 230). The outermost band starts at radius 176 and each
            // band is 3.4 wide, so its middle lies 1.7 further in. Straight above the centre, band
            // 0 is read at y 55.7 and band 5 at y 72.7.
            const float mid = 176.0f - 3.4f * float(i) - 1.7f;
            EXPECT_EQ(at(c, 410.0f, 230.0f - mid), mix_colour(0, bands[i], k.weight)) << k.timer << " band " << i;
        }
        // The feet stand on the horizon line.
        EXPECT_EQ(at(c, 247.0f, 201.0f), 0u);
        if (k.weight != 0) {
            EXPECT_NE(at(c, 247.0f, 199.0f), 0u) << k.timer;
        }
    }
}

// The clouds as their puff table reads, each puff one fill_ellipse.
void paint_clouds_by_the_table(Canvas& c, const std::vector<Cloud>& clouds, const Palette& p) {
    // Order matters because the puffs are translucent. Within one cloud the four shade puffs come
    // first, 3 units lower and slightly larger, then the four bright ones. The next cloud starts
    // only after that, so its shade may darken the cloud before it.
    for (const Cloud& cl : clouds) {
        const float s = cl.size;
        const float cx[4] = {cl.x - s, cl.x - 0.4f * s, cl.x + 0.2f * s, cl.x + 0.8f * s};
        const float lift[4] = {0.0f, 0.25f * s, 0.0f, 0.25f * s};
        for (int k = 0; k < 4; ++k) {
            fill_ellipse(c, cx[k], cl.y + 3.0f - lift[k], 0.7f * s, 0.4f * s, p.cloud_shade, 0.92f);
        }
        for (int k = 0; k < 4; ++k) {
            fill_ellipse(c, cx[k], cl.y - lift[k], 0.62f * s, 0.35f * s, p.cloud_light, 0.95f);
        }
    }
}

TEST(Clouds, ShadePuffsThenBrightPuffsOneCloudAfterTheOther) {
    struct Case {
        const char* what;
        std::vector<Cloud> clouds;
        bool blank;
    };
    const Case cases[] = {
        {"one cloud", {Cloud{200.0f, 100.0f, 30.0f}}, false},
        // The second cloud's shade lies over the first one's bright puffs.
        {"overlapping clouds", {Cloud{200.0f, 100.0f, 30.0f}, Cloud{222.0f, 112.0f, 24.0f}}, false},
        {"across the horizon line", {Cloud{320.0f, 194.0f, 30.0f}}, false},
        {"sizes of 0 or less", {Cloud{100.0f, 100.0f, 0.0f}, Cloud{300.0f, 100.0f, -20.0f}}, true},
    };
    Palette p = palette_with_night(0.0f);
    p.cloud_light = 0xF4E8D0;
    p.cloud_shade = 0x506070;
    for (const Case& k : cases) {
        World w = night_world();
        w.minute = NO_SUN_NOR_MOON;
        w.clouds = k.clouds;
        Canvas c = Canvas::create(1280, 960);
        enter_sky_stage(c);
        // A tint the clouds must not take on.
        c.tint.r = c.tint.g = c.tint.b = 0.5f;
        // The copy is made before any painting, so both canvases start with the same mask and
        // tint. Its clip is then moved to 480, since clouds may cross the horizon while the stage
        // begins with a clip at 200.
        Canvas expected = c;
        expected.clip_bottom = 480.0f;
        draw_sky_layers(w, c, p);
        paint_clouds_by_the_table(expected, k.clouds, p);
        size_t differ = 0;
        size_t lit = 0;
        for (size_t i = 0; i < c.pixels.size(); ++i) {
            differ += c.pixels[i] != expected.pixels[i];
            lit += c.pixels[i] != 0;
        }
        EXPECT_EQ(differ, 0u) << k.what;
        if (k.blank) {
            EXPECT_EQ(lit, 0u) << k.what;
        } else {
            EXPECT_GT(lit, 1000u) << k.what;
        }
    }
    // Bright over shade at the first puff's centre, shade alone just below
    // the bright layer.
    World w = night_world();
    w.minute = NO_SUN_NOR_MOON;
    w.clouds = {Cloud{200.0f, 100.0f, 30.0f}};
    const Canvas c = paint_on_black(w, p, 1280, 960);
    const Colour shade = mix_colour(0, 0x506070, 235);
    // The first puff is centred at x 200 - 30 = 170. Its bright ellipse ends at y 100 + 10.5 =
    // 110.5 and its shade at 103 + 12 = 115, so 113 meets shade alone. The weight 235 is 256 x
    // 0.92, truncated.
    EXPECT_EQ(at(c, 170.0f, 113.0f), shade);
    // x 224 is the centre of the fourth puff, which is lifted by 7.5. There the bright ellipse
    // starts at y 82 and the shade at 83.5, so 84.5 holds both, the bright one on top with weight
    // 243 from 256 x 0.95.
    EXPECT_EQ(at(c, 224.0f, 84.5f), mix_colour(shade, 0xF4E8D0, 243));
}

TEST(SkyLayers, LeaveTheCanvasAsTheSeaLayersExpectIt) {
    struct Case {
        const char* what;
        bool clouds;
        bool everything;
    };
    for (Case k : {Case{"empty sky", false, false}, Case{"clouds", true, false}, Case{"everything", true, true}}) {
        World w = night_world();
        if (k.everything) spawn_all(w);
        if (k.clouds) w.clouds = {Cloud{100.0f, 100.0f, 20.0f}, Cloud{500.0f, 60.0f, 30.0f}};
        Canvas c = Canvas::create(320, 240);
        const FrameSetup s = begin_frame(w, c);
        enter_sky_stage(c);
        draw_sky_layers(w, c, s.palette);
        // What the stage changes it must put back however little was drawn. The tint's own values
        // stay as begin_frame set them, and just its raw flag is switched off. The cover and area
        // buffers must be zero throughout, so that no coverage is left over for a later shape.
        EXPECT_TRUE(c.mask_test) << k.what;
        EXPECT_FALSE(c.tint.raw) << k.what;
        EXPECT_EQ(c.clip_bottom, 480.0f) << k.what;
        EXPECT_EQ(c.mask_mode, MaskMode::Keep) << k.what;
        EXPECT_EQ(c.tint.r, s.tint.r) << k.what;
        EXPECT_EQ(c.tint.haze_amount, s.tint.haze_amount) << k.what;
        for (float v : c.cover) ASSERT_EQ(v, 0.0f) << k.what;
        for (float v : c.area) ASSERT_EQ(v, 0.0f) << k.what;
    }
}

// One covered pixel of a curtain and its alpha.
struct Touch {
    uint32_t curtain;
    size_t index;
    float alpha;
    bool operator==(const Touch&) const = default;
};

// The aurora the plain way: every term evaluated afresh at each pixel
// centre, in a per-pixel function without shortcuts. Each pixel's alpha
// is recorded and then blended.
std::vector<Touch> plain_aurora(Canvas& c, uint32_t age, uint32_t tick) {
    const float bases[3] = {38.0f, 60.0f, 82.0f};
    const Colour colours[3] = {0x58F0A0, 0x48D8C8, 0xA070E8};
    // The guard keeps the unsigned subtraction from wrapping for ages past 1100. Strength rises
    // and falls over 140 ticks at either end: age 600 gives the full 0.34, age 1050 gives 50 / 140
    // of it, about 0.121, and age 1100 gives 0.
    const uint32_t rest = age > 1100 ? 0 : 1100 - age;
    const float e = float(age < rest ? age : rest) / 140.0f;
    const float strength = std::fmin(e, 1.0f) * 0.34f;
    const float t1 = tick_angle(tick, 0.013f), t2 = tick_angle(tick, 0.008f);
    const float t3 = tick_angle(tick, 0.03f), t5 = tick_angle(tick, 0.05f);
    std::vector<Touch> touches;
    for (uint32_t k = 0; k < 3; ++k) {
        const float ck = float(k);
        auto top = [&](float x) {
            return bases[k] + 20.0f * std::sin(0.011f * x + t2 + 2.1f * ck) + 8.0f * std::sin(0.03f * x - t1);
        };
        std::vector<Point> outline;
        // The upper edge is sampled at 33 points, 20 units apart, and then followed back from
        // right to left 70 units lower, which closes the outline as a band. Between the points the
        // edges are straight.
        for (int j = 0; j <= 32; ++j) outline.push_back({20.0f * float(j), top(20.0f * float(j))});
        for (int j = 32; j >= 0; --j) outline.push_back({20.0f * float(j), top(20.0f * float(j)) + 70.0f});
        rasterise_polygon(c, outline, [&](size_t i, size_t col, size_t row, float v) {
            const float x = (float(col) + 0.5f) / c.scale;
            const float y = (float(row) + 0.5f) / c.scale;
            // The straight edges do not follow the curved top exactly, so a covered pixel may lie
            // slightly above the curve or more than 70 below it; the clamp handles both. Alpha
            // climbs from 0 at the top to its peak at a sixth of the depth, then fades to 0 at the
            // bottom: halfway down, the factor is 1 x 0.5.
            const float d = std::fmin(std::fmax((y - top(x)) / 70.0f, 0.0f), 1.0f);
            const float shimmer = 0.55f + 0.45f * std::cos(0.07f * x - t3) * std::sin(0.21f * x + t5 + ck);
            const float alpha = std::fmin(v, 1.0f) * std::fmin(6.0f * d, 1.0f) * (1.0f - d) * strength * shimmer;
            touches.push_back({k, i, alpha});
            blend_pixel(c, i, colours[k], alpha);
        });
    }
    return touches;
}

// The painter's own walk, with a sink that records instead of blending.
std::vector<Touch> recorded_aurora(Canvas& c, uint32_t age, uint32_t tick) {
    struct Recorder {
        std::vector<Touch>* out;
        uint32_t curtain;
        void pixel(size_t i, float a) { out->push_back({curtain, i, a}); }
        // A block stands for n neighbouring pixels starting at index i. Unrolling it in order lets
        // the record be compared entry by entry with plain_aurora, whichever way the walk groups
        // its pixels.
        void block(size_t i, const float* a, size_t n) {
            for (size_t k = 0; k < n; ++k) pixel(i + k, a[k]);
        }
    };
    std::vector<Touch> touches;
    std::vector<float> columns;
    walk_aurora(c, aurora_clock(age, tick), columns,
                [&touches](size_t curtain) { return Recorder{&touches, uint32_t(curtain)}; });
    return touches;
}

struct AuroraCase {
    size_t width, height;
    uint32_t age, tick;
};
const AuroraCase AURORA_CASES[] = {
    {1023, 767, 600, 123457},     // full strength
    {1440, 1080, 1050, 0},        // fading in: 50 / 140
    {333, 250, 30, 4000000000u},  // fading out, a far tick
    {640, 480, 1100, 77},         // invisible
};

// Runs the check with each lane width the processor offers, and leaves
// the painter's choice as it found it.
template <class Check>
void with_each_lane_width(Check&& check) {
    // lane_count is shared by the whole program, so this must not run while another thread paints
    // an aurora. Four lanes are tested on any processor, the wider ones just where lane_width()
    // allows. A failing ASSERT inside the check returns from the check alone, so the old value is
    // still restored.
    const int chosen = aurora_detail::lane_count;
    for (int count : {4, 8, 16}) {
        if (count > 4 && count > lanes::lane_width()) continue;
        aurora_detail::lane_count = count;
        check(count == 4 ? "four lanes" : count == 8 ? "eight lanes" : "sixteen lanes");
    }
    aurora_detail::lane_count = chosen;
}

TEST(Aurora, EveryAlphaIsTheRuleAtThePixelCentre) {
    with_each_lane_width([](const char* lanes) {
        for (const AuroraCase& k : AURORA_CASES) {
            Canvas c = Canvas::create(k.width, k.height);
            enter_sky_stage(c);
            Canvas plain = c;
            const std::vector<Touch> walked = recorded_aurora(c, k.age, k.tick);
            const std::vector<Touch> direct = plain_aurora(plain, k.age, k.tick);
            // Holds for the invisible case too: at strength 0 the walk must still report its
            // covered pixels, with alpha 0. Without this check the loop below could read past the
            // end of the shorter list.
            ASSERT_EQ(walked.size(), direct.size()) << k.width;
            for (size_t i = 0; i < walked.size(); ++i) {
                // Bit for bit: the same float, not merely a close one.
                ASSERT_EQ(walked[i].curtain, direct[i].curtain) << k.width << " touch " << i;
                ASSERT_EQ(walked[i].index, direct[i].index) << k.width << " touch " << i;
                ASSERT_EQ(std::memcmp(&walked[i].alpha, &direct[i].alpha, sizeof(float)), 0)
                    << lanes << " " << k.width << " touch " << i << ": " << walked[i].alpha << " vs " << direct[i].alpha;
            }
        }
    });
}

TEST(Aurora, PaintsEveryPixelAsThePlainRuleDoes) {
    with_each_lane_width([](const char* lanes) {
        for (const AuroraCase& k : AURORA_CASES) {
            World w = night_world();
            w.minute = NO_SUN_NOR_MOON;
            w.tick = k.tick;
            w.aurora_age = k.age;
            // Over a real scenery, so that the mask test and its partial
            // values take part in the blends.
            Canvas c = Canvas::create(k.width, k.height);
            begin_frame(w, c);
            enter_sky_stage(c);
            Canvas plain = c;
            draw_sky_layers(w, c, palette_with_night(0.0f));
            plain_aurora(plain, k.age, k.tick);
            ASSERT_EQ(c.pixels.size(), plain.pixels.size());
            size_t differ = 0;
            for (size_t i = 0; i < c.pixels.size(); ++i) differ += c.pixels[i] != plain.pixels[i];
            EXPECT_EQ(differ, 0u) << lanes << " " << k.width << " age " << k.age << " tick " << k.tick;
        }
    });
}

TEST(Aurora, MonthsIntoARunEveryWaveMovesEachTickAsOnTheFirstDay) {
    // Each of the curtains' time terms turns by as much every tick at
    // 6 x 10^7 and 3 x 10^8 ticks (a float tick 4 and 32 apart) as at
    // tick 1000, modulo a whole turn.
    struct Term {
        const char* name;
        float AuroraClock::*term;
    };
    const Term terms[] = {{"t1", &AuroraClock::t1}, {"t2", &AuroraClock::t2}, {"t3", &AuroraClock::t3},
                          {"t5", &AuroraClock::t5}};
    // How far one time term turns from a tick to the next. The remainder brings the difference to
    // between minus and plus half a turn, so a step on which the angle wraps from just under a
    // whole turn to near 0 does not look like a jump backwards.
    auto turned = [](float AuroraClock::*term, uint32_t tick) {
        const double a = aurora_clock(600, tick).*term;
        const double b = aurora_clock(600, tick + 1).*term;
        return std::remainder(b - a, 6.283185307179586);
    };
    for (const Term& k : terms) {
        const double first_day = turned(k.term, 1000);
        for (const uint32_t from : {60000000u, 300000000u}) {
            // Two thousand ticks in a row are needed: with a rounded tick the term would stand
            // still for several ticks and then jump by their sum, and a single step could miss
            // that. The allowance is one hundredth of the step itself.
            for (uint32_t tick = from; tick < from + 2000; ++tick) {
                ASSERT_NEAR(turned(k.term, tick), first_day, 0.01 * first_day) << k.name << " at tick " << tick;
            }
        }
    }
}

TEST(Aurora, IsDrawnOnlyInFairWeather) {
    for (Weather weather : {Weather::Calm, Weather::Breezy, Weather::Rain, Weather::Fog, Weather::Storm}) {
        World w = night_world();
        w.minute = NO_SUN_NOR_MOON;
        w.weather = weather;
        w.aurora_age = 600;
        const Canvas c = paint_on_black(w, palette_with_night(0.0f), 640, 480);
        const bool fair = weather == Weather::Calm || weather == Weather::Breezy;
        // With no sun, moon or stars in this sky, a lit pixel here can only come from the aurora.
        EXPECT_EQ(at(c, 320, 110) != 0, fair) << word_of(weather);
    }
}

}  // namespace
