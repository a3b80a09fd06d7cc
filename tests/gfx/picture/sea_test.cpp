#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "gfx/picture/layers.h"
#include "gfx/picture/palette.h"
#include "gfx/picture/sea_parts.h"
#include "gfx/engine/shapes.h"
#include "world/rng.h"
#include "world/world.h"

#include "far_tick.h"

using namespace sea_detail;

namespace {

constexpr Colour SEA = 0x204060;

World sea_world(float minute, TimeOfDay tod, Weather weather) {
    World w;
    w.minute = minute;
    w.time_of_day = tod;
    w.weather = weather;
    w.tick = 1234;
    return w;
}

// Every visitor of the sea at once, placed in the open.
void everyone_out(World& w) {
    w.iceberg = Iceberg{true, 560};
    w.serpent = Serpent{true, 480};
    w.ship = Ship{true, 300};
    w.whales = Whales{true, 250, 25};  // spouts and backs
    w.dolphins = Dolphins{true, 60};
    w.ship_close = ShipClose{200, 0, 1};
    w.ripples = {Puff{120, 414, 3}, Puff{300, 300, 10}};
    w.bottle = Bottle{330, 410, 5, 0};
    w.stone = Stone{true, 8};
    w.fish_jump = FishJump{true, 400, 12};
}

// A flat sea with no tint, no mask and the canvas settings the sea stage
// is entered with.
Canvas sea_canvas(size_t w, size_t h) {
    Canvas c = Canvas::create(w, h);
    std::fill(c.pixels.begin(), c.pixels.end(), SEA);
    c.mask_test = true;
    c.tint = Tint{};
    c.clip_bottom = 480.0f;
    c.mask_mode = MaskMode::Keep;
    return c;
}

Colour pixel_at(const Canvas& c, float x, float y) {
    return c.pixels[size_t(y * c.scale) * c.width + size_t(x * c.scale)];
}

bool any_change(const Canvas& a, const Canvas& b, float x0, float x1, float y0, float y1) {
    for (size_t r = size_t(y0 * a.scale); r < size_t(y1 * a.scale); ++r) {
        for (size_t col = size_t(x0 * a.scale); col < size_t(x1 * a.scale); ++col) {
            if (a.pixels[r * a.width + col] != b.pixels[r * a.width + col]) return true;
        }
    }
    return false;
}

TEST(SeaLayers, NothingShowsWhereTheSceneryMaskIsFull) {
    struct Case {
        float minute;
        TimeOfDay tod;
        Weather weather;
        size_t w, h;
    };
    for (const Case k : {Case{0, TimeOfDay::Night, Weather::Calm, 640, 480},
                         Case{750, TimeOfDay::Day, Weather::Breezy, 1023, 767},
                         Case{1100, TimeOfDay::Dusk, Weather::Storm, 1440, 1080}}) {
        World w = sea_world(k.minute, k.tod, k.weather);
        w.beam_angle = 0.3f;  // a beam to the right, over the island
        everyone_out(w);
        w.fish_jump.active = false;  // it leaps in front of the island (below)
        Canvas c = sea_canvas(k.w, k.h);
        // Stripes of full scenery across the whole picture.
        for (size_t i = 0; i < c.mask.size(); ++i) c.mask[i] = ((i % c.width) / 5) % 2 == 0 ? 255 : 0;
        const Palette palette = compute_palette(k.minute, k.weather);
        draw_sea_layers(w, c, palette);
        size_t changed_open = 0;
        for (size_t i = 0; i < c.pixels.size(); ++i) {
            if (c.mask[i] == 255) {
                ASSERT_EQ(c.pixels[i], SEA) << k.w << " pixel " << i;
            } else if (c.pixels[i] != SEA) {
                ++changed_open;
            }
        }
        EXPECT_GT(changed_open, 1000u) << k.w;  // the stripes between did show them
    }
}

TEST(SeaLayers, TheJumpingFishLeapsInFrontOfTheIsland) {
    // Full scenery down to the foreground band at 428, as in front of the
    // island: the fish looks the same as over open water all through its
    // leap, the top of which rises above the band; the stages after it
    // are still masked.
    struct Case {
        float x;  // 300 in front of the rock, 15 in front of the jetty's end
        uint32_t t;
    };
    for (const Case k : {Case{300, 6}, Case{300, 12}, Case{300, 18}, Case{15, 12}}) {
        World w = sea_world(720, TimeOfDay::Day, Weather::Calm);
        w.fish_jump = FishJump{true, k.x, k.t};
        const Palette palette = compute_palette(720, Weather::Calm);
        Canvas open = sea_canvas(1280, 960);
        Canvas island = sea_canvas(1280, 960);
        std::fill(island.mask.begin(), island.mask.begin() + 428 * 2 * island.width, uint8_t(255));
        draw_sea_objects(w, open, palette);
        draw_sea_objects(w, island, palette);
        EXPECT_EQ(island.pixels, open.pixels) << k.x << " at " << k.t;
        EXPECT_TRUE(island.mask_test);
        EXPECT_TRUE(any_change(sea_canvas(1280, 960), island, k.x - 6, k.x + 6, 418, 428)) << k.x << " at " << k.t;
    }
}

TEST(SeaLayers, LeaveTheSettingsTheForegroundExpects) {
    struct Case {
        TimeOfDay tod;
        Weather weather;
        float angle;
        bool visitors;
    };
    for (const Case k : {Case{TimeOfDay::Day, Weather::Calm, 0.0f, false},
                         Case{TimeOfDay::Night, Weather::Calm, 0.0f, true},
                         Case{TimeOfDay::Night, Weather::Rain, 1.5707964f, true},
                         Case{TimeOfDay::Day, Weather::Fog, 3.0f, false}}) {
        World w = sea_world(k.tod == TimeOfDay::Night ? 60.0f : 720.0f, k.tod, k.weather);
        w.beam_angle = k.angle;
        if (k.visitors) everyone_out(w);
        Canvas c = sea_canvas(320, 240);
        draw_sea_layers(w, c, compute_palette(w.minute, w.weather));
        EXPECT_FALSE(c.mask_test);
        EXPECT_FALSE(c.tint.raw);
        EXPECT_EQ(c.clip_bottom, 480.0f);
        EXPECT_EQ(c.mask_mode, MaskMode::Keep);
    }
}

TEST(SeaLayers, BeamShowsOnlyWhenTheLampIsLitAndTheBeamCrossesThePicture) {
    // Nothing else of the stage reaches above the horizon when no visitor
    // is out, so any change there is the beam.
    struct Case {
        TimeOfDay tod;
        Weather weather;
        float angle;
        bool beam;
    };
    for (const Case k : {Case{TimeOfDay::Night, Weather::Calm, 0.0f, true},
                         Case{TimeOfDay::Dusk, Weather::Breezy, 3.1415927f, true},
                         Case{TimeOfDay::Day, Weather::Fog, 0.5f, true},
                         Case{TimeOfDay::Day, Weather::Storm, 0.5f, true},
                         Case{TimeOfDay::Day, Weather::Calm, 0.0f, false},
                         Case{TimeOfDay::Day, Weather::Rain, 0.0f, false},
                         Case{TimeOfDay::Night, Weather::Calm, 1.5707964f, false},
                         Case{TimeOfDay::Night, Weather::Calm, 1.5110f, false},  // |cos| just below 0.06
                         Case{TimeOfDay::Night, Weather::Calm, 1.5007f, true}}) {
        World w = sea_world(720, k.tod, k.weather);
        w.beam_angle = k.angle;
        Canvas before = sea_canvas(640, 480);
        Canvas c = sea_canvas(640, 480);
        draw_sea_layers(w, c, compute_palette(w.minute, w.weather));
        EXPECT_EQ(any_change(before, c, 0, 640, 0, 199), k.beam) << int(k.tod) << " " << k.angle;
    }
}

TEST(SeaLayers, VisitorsTakeTheTintWhileSprayAndSparkleDoNot) {
    // The same stage painted under a plain tint and a dark one: a visitor
    // painted with raw off comes out darker at a solid point of it; the
    // spout, the ripples, the dashes, the glitter and the beam are raw, so
    // a world of nothing else paints the very same pixels under both.
    using Edit = void (*)(World&);
    struct Case {
        const char* what;
        Edit edit;
        TimeOfDay tod;
        float x, y;  // a solid point of a tinted visitor; x < 0: all raw
    };
    const Case cases[] = {
        {"iceberg", [](World& w) { w.iceberg = Iceberg{true, 300}; }, TimeOfDay::Day, 300, 228},
        {"serpent", [](World& w) { w.serpent = Serpent{true, 300}; }, TimeOfDay::Day, 299.5f, 247.5f},
        {"distant ship", [](World& w) { w.ship = Ship{true, 300}; }, TimeOfDay::Day, 300, 199.6f},
        {"back after the spout", [](World& w) { w.whales = Whales{true, 300, 25}; }, TimeOfDay::Day, 300, 263},
        {"dolphin splash", [](World& w) { w.dolphins = Dolphins{true, 3.1415927f / 0.05f}; }, TimeOfDay::Day,
         62.83f, 300.5f},
        {"close ship", [](World& w) { w.ship_close = ShipClose{200, 0, 1}; }, TimeOfDay::Day, 227, 284},
        {"bottle after a ripple",
         [](World& w) {
             w.ripples = {Puff{200, 300, 4}};
             w.bottle = Bottle{300, 400, 0, 0};
         },
         TimeOfDay::Day, 299.5f, 399.5f},
        {"stone", [](World& w) { w.stone = Stone{true, 8}; }, TimeOfDay::Day, 83, 373},
        {"fish", [](World& w) { w.fish_jump = FishJump{true, 300, 12}; }, TimeOfDay::Day, 300, 425},
        {"spout only", [](World& w) { w.whales = Whales{true, 300, 5}; }, TimeOfDay::Day, -1, 0},
        {"ripples", [](World& w) { w.ripples = {Puff{200, 300, 4}, Puff{400, 350, 20}}; }, TimeOfDay::Day, -1, 0},
        {"beam and moon glitter", [](World&) {}, TimeOfDay::Night, -1, 0},
    };
    for (const Case& k : cases) {
        World w = sea_world(k.tod == TimeOfDay::Night ? 60.0f : 720.0f, k.tod, Weather::Calm);
        w.beam_angle = 0.3f;
        k.edit(w);
        const Palette palette = compute_palette(w.minute, w.weather);
        Canvas plain = sea_canvas(1280, 960);
        Canvas dark = sea_canvas(1280, 960);
        dark.tint = Tint{0.5f, 0.5f, 0.5f, 0, 0.0f, false};
        draw_sea_layers(w, plain, palette);
        draw_sea_layers(w, dark, palette);
        if (k.x < 0.0f) {
            EXPECT_EQ(plain.pixels, dark.pixels) << k.what;
            EXPECT_NE(plain.pixels, sea_canvas(1280, 960).pixels) << k.what;
            continue;
        }
        const Colour a = pixel_at(plain, k.x, k.y);
        const Colour b = pixel_at(dark, k.x, k.y);
        EXPECT_NE(a, SEA) << k.what;
        EXPECT_LT((b >> 8) & 0xFFu, (a >> 8) & 0xFFu) << k.what;
    }
}

TEST(Beam, TurnsWithTheAngle) {
    struct Case {
        float angle;
        float x, y;  // a point lit by this angle's wedge only
    };
    // Across the picture the wedge is long and narrow; turned toward the
    // viewer it is short and wide.
    const Case cases[] = {{0.0f, 560, 108}, {3.1415927f, 350, 108}, {1.4f, 480, 115}, {1.74f, 432, 115}};
    for (const Case& lit : cases) {
        for (const Case& k : cases) {
            Canvas c = sea_canvas(640, 480);
            c.mask_test = false;
            draw_beam(c, beam_of(TimeOfDay::Night, Weather::Calm, k.angle));
            EXPECT_EQ(pixel_at(c, lit.x + 0.5f, lit.y + 0.5f) != SEA, &lit == &k)
                << "angle " << k.angle << " at " << lit.x << "," << lit.y;
        }
    }
}

TEST(Beam, StrengthColourAndReachFollowTheWeatherAndTheAngle) {
    struct Case {
        TimeOfDay tod;
        Weather weather;
        float angle;
        bool on;
        float strength;
        Colour colour;
        float half_far, far_x;
    };
    const Case cases[] = {
        {TimeOfDay::Night, Weather::Calm, 0.0f, true, 0.3f, 0xFFE680, 10.0f, 1356.0f},
        {TimeOfDay::Dawn, Weather::Breezy, 3.1415927f, true, 0.2f, 0xFFE680, 10.0f, -444.0f},
        {TimeOfDay::Day, Weather::Fog, 0.0f, true, 0.5f, 0xF4F4F0, 10.0f, 1356.0f},
        {TimeOfDay::Night, Weather::Fog, 0.0f, true, 0.5f, 0xF4F4F0, 10.0f, 1356.0f},
        {TimeOfDay::Day, Weather::Storm, 0.0f, true, 0.2f, 0xF4F4F0, 10.0f, 1356.0f},
        {TimeOfDay::Day, Weather::Calm, 0.0f, false, 0, 0, 0, 0},
        {TimeOfDay::Night, Weather::Calm, 1.5707964f, false, 0, 0, 0, 0},
    };
    for (const Case& k : cases) {
        const Beam b = beam_of(k.tod, k.weather, k.angle);
        ASSERT_EQ(b.on, k.on) << k.angle;
        if (!k.on) continue;
        EXPECT_EQ(b.strength, k.strength);
        EXPECT_EQ(b.colour, k.colour);
        EXPECT_NEAR(b.half_far, k.half_far, 1e-4f);
        EXPECT_NEAR(b.far_x, k.far_x, 1e-3f);
    }
    // Pointing right it fades out at 0.625 of the way, near x 1018.5,
    // brightest on its axis.
    const Beam b = beam_of(TimeOfDay::Night, Weather::Calm, 0.0f);
    EXPECT_GT(beam_alpha(b, 1018.0f, 108.0f, 1.0f), 0.0f);
    EXPECT_EQ(beam_alpha(b, 1019.0f, 108.0f, 1.0f), 0.0f);
    EXPECT_FLOAT_EQ(beam_alpha(b, 456.0f, 108.0f, 1.0f), 0.3f);
    EXPECT_GT(beam_alpha(b, 600.0f, 108.0f, 1.0f), beam_alpha(b, 600.0f, 110.0f, 1.0f));
}

// Runs the check with each count of lanes the processor offers for the
// beam, and leaves the painter's choice as it found it.
template <class Check>
void with_each_beam_lane_count(Check&& check) {
    const int chosen = sea_detail::beam_lane_count;
    for (int count : {1, 4, 8, 16}) {
        if (count > chosen) continue;
        sea_detail::beam_lane_count = count;
        check(count);
    }
    sea_detail::beam_lane_count = chosen;
}

// The beam the plain way: its outline through the rasteriser, with the
// rule evaluated afresh at each pixel centre.
void paint_beam_by_its_rule(Canvas& c, const Beam& beam) {
    Point outline[4];
    beam_outline(beam, outline);
    rasterise_polygon(c, std::span<const Point>(outline, 4), [&](size_t i, size_t col, size_t row, float v) {
        const float x = (float(col) + 0.5f) / c.scale;
        const float y = (float(row) + 0.5f) / c.scale;
        blend_pixel(c, i, beam.colour, beam_alpha(beam, x, y, v));
    });
}

TEST(Beam, AlphasOfARunAreTheRuleBitForBitAtEveryLaneCount) {
    with_each_beam_lane_count([](int lanes) {
        const Beam beam = beam_of(TimeOfDay::Night, Weather::Calm, 0.3f);
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> halves(0.1f, 60.0f), fades(0.0f, 1.0f), rows(0.0f, 80.0f);
        for (size_t n = 0; n <= 41; ++n) {
            const size_t count = n == 41 ? 333 : n;
            for (const float v : {0.3f, 1.0f, 1.7f}) {
                std::vector<float> half(count), fade(count), out(count + 16, -7.0f);
                for (size_t k = 0; k < count; ++k) {
                    half[k] = halves(rng);
                    fade[k] = fades(rng);
                }
                const float dy = rows(rng);
                beam_alphas(beam, half.data(), fade.data(), dy, v, out.data(), count);
                for (size_t k = 0; k < count; ++k) {
                    const float edge = 1.0f - std::min(1.0f, dy / half[k]);
                    const float want = std::min(v, 1.0f) * (0.35f + 0.65f * edge) * fade[k] * beam.strength;
                    ASSERT_EQ(std::memcmp(&out[k], &want, sizeof want), 0)
                        << lanes << " lanes, run of " << count << ", pixel " << k << ": " << out[k] << " vs " << want;
                }
                for (size_t k = count; k < out.size(); ++k) ASSERT_EQ(out[k], -7.0f) << "past the run of " << count;
            }
        }
    });
}

TEST(Beam, EveryPixelIsTheRuleAtItsCentre) {
    with_each_beam_lane_count([](int lanes) {
        // The painter keeps column terms in a table and the row term per row;
        // the result must be the direct rule at each pixel centre, bit for bit,
        // over a mask of every value.
        struct Case {
            size_t w, h;
            Weather weather;
            float angle;
        };
        for (const Case k : {Case{1440, 1080, Weather::Calm, 0.2f}, Case{1023, 767, Weather::Fog, 2.9f},
                             Case{2880, 2160, Weather::Storm, 1.45f}, Case{333, 250, Weather::Calm, 4.9f}}) {
            const Beam beam = beam_of(TimeOfDay::Night, k.weather, k.angle);
            ASSERT_TRUE(beam.on);
            Canvas a = sea_canvas(k.w, k.h);
            for (size_t i = 0; i < a.pixels.size(); ++i) {
                a.pixels[i] = hash_bits(uint32_t(i)) & 0xFFFFFFu;
                a.mask[i] = uint8_t(hash_bits(uint32_t(i) ^ 0x77u));
            }
            Canvas b = a;
            draw_beam(a, beam);
            paint_beam_by_its_rule(b, beam);
            ASSERT_EQ(a.pixels, b.pixels) << k.w << ", " << lanes << " lanes";
            EXPECT_NE(a.pixels, sea_canvas(k.w, k.h).pixels);
        }
    });
}

TEST(Beam, BehindOpenAndSolidSceneryIsTheRuleAtEveryPixel) {
    with_each_beam_lane_count([](int lanes) {
        // Stripes of mask 0 and 255 wider than a mask block, beside stripes of
        // every other value, slanting so that runs start and end anywhere in
        // them, and the beam running off the picture's last column.
        for (const float angle : {0.2f, 0.35f}) {
            const Beam beam = beam_of(TimeOfDay::Night, Weather::Calm, angle);
            ASSERT_TRUE(beam.on);
            Canvas a = sea_canvas(1023, 767);
            for (size_t i = 0; i < a.pixels.size(); ++i) {
                const size_t x = i % a.width;
                const size_t y = i / a.width;
                const size_t stripe = (x + y / 2) / 41;
                a.mask[i] = stripe % 3 == 0 ? 0 : (stripe % 3 == 1 ? 255 : uint8_t(hash_bits(uint32_t(i))));
                a.pixels[i] = hash_bits(uint32_t(i) ^ 0x55u);
            }
            Canvas b = a;
            draw_beam(a, beam);
            paint_beam_by_its_rule(b, beam);
            ASSERT_EQ(a.pixels, b.pixels) << angle << ", " << lanes << " lanes";
        }
    });
}

TEST(Whales, SpoutBackAndTailFollowTheCycle) {
    struct Case {
        uint32_t t;
        bool spout, back;
        float tail;
    };
    const Case cases[] = {
        {0, true, false, 0},    {19, true, false, 0},   {20, true, true, 0},   {29, true, true, 0},
        {30, false, true, 0},   {89, false, true, 0},   {90, false, false, 0}, {159, false, false, 0},
        {160, true, false, 0},  {180, true, true, 0},   {520, false, true, 0}, {521, false, true, 0.5f},
        {545, false, true, 12.5f}, {559, false, true, 19.5f}, {560, false, true, 20.0f},
        {599, false, false, 0.5f}, {600, false, false, 0},
    };
    for (const Case& k : cases) {
        const WhalePhase p = whale_phase(k.t);
        EXPECT_EQ(p.spout, k.spout) << k.t;
        EXPECT_EQ(p.back, k.back) << k.t;
        EXPECT_EQ(p.tail_height, k.tail) << k.t;
    }
}

TEST(Whales, PaintTheirPhasesWhereTheyBelong) {
    // Whales at x 300: the adult's spout rises over x 289.8, its back is
    // a dome on y 264, the tail fluke stands at x 330.
    struct Case {
        uint32_t t;
        bool spray_above, back, tail, anything;
    };
    const Case cases[] = {
        {5, true, false, false, true},
        {50, false, true, false, true},
        {100, false, false, false, false},
        {545, false, true, true, true},
    };
    for (const Case& k : cases) {
        World w = sea_world(720, TimeOfDay::Day, Weather::Calm);
        w.whales = Whales{true, 300, k.t};
        const Canvas blank = sea_canvas(640, 480);
        Canvas c = sea_canvas(640, 480);
        draw_sea_objects(w, c, compute_palette(720, Weather::Calm));
        EXPECT_EQ(any_change(blank, c, 0, 640, 0, 480), k.anything) << k.t;
        EXPECT_EQ(any_change(blank, c, 280, 300, 236, 252), k.spray_above) << k.t;
        EXPECT_EQ(pixel_at(c, 310.5f, 255.5f) == 0x3C4654u, k.back) << k.t;
        EXPECT_EQ(pixel_at(c, 329.5f, 254.5f) == 0x3C4654u, k.tail) << k.t;
    }
}

TEST(Dolphins, LeapSplashOrStayUnder) {
    struct Case {
        float s;
        DolphinCase want;
    };
    for (const Case k : {Case{1.0f, DolphinCase::Leap}, Case{1e-7f, DolphinCase::Leap}, Case{0.0f, DolphinCase::Splash},
                         Case{-0.1f, DolphinCase::Splash}, Case{-0.2499f, DolphinCase::Splash},
                         Case{-0.25f, DolphinCase::Under}, Case{-1.0f, DolphinCase::Under}}) {
        EXPECT_EQ(dolphin_case(k.s), k.want) << k.s;
    }
}

TEST(Dolphins, LeapWithTheFinUpAndTheNoseLeading) {
    // The dolphins swim left. Each case puts the first one at a phase
    // angle theta: at the top of its leap, rising, falling; the splash and
    // the dive under show no dolphin.
    struct Case {
        float theta;
        bool nose_up;  // rising: the nose (to the left) is above the tail
        bool level;
    };
    const float top = 1.5707964f;
    for (const Case k : {Case{top, false, true}, Case{2.2f, true, false}, Case{0.8f, false, false}}) {
        World w = sea_world(720, TimeOfDay::Day, Weather::Calm);
        w.dolphins = Dolphins{true, k.theta / 0.05f};
        Canvas c = Canvas::create(2560, 1920);  // scale 4
        std::fill(c.pixels.begin(), c.pixels.end(), SEA);
        c.tint = Tint{};
        draw_sea_objects(w, c, compute_palette(720, Weather::Calm));
        const float xi = w.dolphins.x;
        const float ly = 300.0f - 20.0f * std::sin(0.05f * xi);
        // Topmost painted body rows left and right of the centre.
        float top_left = 1e9f, top_right = 1e9f;
        for (size_t r = size_t((ly - 14) * c.scale); r < size_t((ly + 14) * c.scale); ++r) {
            for (size_t col = size_t((xi - 13) * c.scale); col < size_t((xi + 13) * c.scale); ++col) {
                const Colour p = c.pixels[r * c.width + col];
                const float x = (float(col) + 0.5f) / c.scale;
                const float y = (float(r) + 0.5f) / c.scale;
                if (p == 0x5C7890u) {
                    if (x < xi - 5) top_left = std::min(top_left, y);
                    if (x > xi + 5) top_right = std::min(top_right, y);
                }
            }
        }
        // In the dolphin's own frame (nose along +x, back up): the fin's
        // middle is on the back and not mirrored under the belly, the pale
        // belly line is underneath.
        const float d = 0.9f * std::atan(std::cos(0.05f * xi));
        const Frame f{xi, ly, -1.0f, std::cos(d), -std::sin(d)};
        const Point fin = frame_point(f, -1.17f, 3.13f);
        const Point under = frame_point(f, -1.17f, -3.13f);
        const Point belly = frame_point(f, 0.0f, -1.6f);
        EXPECT_EQ(pixel_at(c, fin.x, fin.y), 0x4E667Au) << k.theta;
        EXPECT_EQ(pixel_at(c, under.x, under.y), SEA) << k.theta;
        EXPECT_EQ(pixel_at(c, belly.x, belly.y), 0xC8D4DCu) << k.theta;
        EXPECT_LT(fin.y, ly) << k.theta;
        if (k.level) {
            EXPECT_NEAR(top_left, top_right + 0.0f, 1.0f) << k.theta;
        } else {
            EXPECT_EQ(top_left < top_right, k.nose_up) << k.theta << " " << top_left << " " << top_right;
        }
    }
}

TEST(Dolphins, SplashAtTheSurfaceOnlyWhileDiving) {
    struct Case {
        float theta;
        bool splash;
    };
    // sin(theta) 0 splashes; below -0.25 nothing at all.
    for (const Case k : {Case{3.1415927f, true}, Case{3.3f, true}, Case{4.0f, false}}) {
        World w = sea_world(720, TimeOfDay::Day, Weather::Calm);
        w.dolphins = Dolphins{true, k.theta / 0.05f};
        const Canvas blank = sea_canvas(640, 480);
        Canvas c = sea_canvas(640, 480);
        draw_sea_objects(w, c, compute_palette(720, Weather::Calm));
        const float xi = w.dolphins.x;
        EXPECT_EQ(any_change(blank, c, xi - 5, xi + 5, 299, 302), k.splash) << k.theta;
        EXPECT_FALSE(any_change(blank, c, xi - 12, xi + 12, 270, 298)) << k.theta;
    }
}

TEST(SeaObjects, PaintNothingOnceSpentOrGone) {
    using Edit = void (*)(World&);
    struct Case {
        const char* what;
        Edit edit;
        bool paints;
    };
    const Case cases[] = {
        {"ripple at 35", [](World& w) { w.ripples = {Puff{300, 300, 35}}; }, true},
        {"ripple at 36", [](World& w) { w.ripples = {Puff{300, 300, 36}}; }, false},
        {"stone at 15", [](World& w) { w.stone = Stone{true, 15}; }, true},
        {"stone at 16", [](World& w) { w.stone = Stone{true, 16}; }, false},
        {"bottle floating", [](World& w) { w.bottle = Bottle{300, 400, 0, 0}; }, true},
        {"bottle gone", [](World& w) { w.bottle = Bottle{300, 400, 0, 2}; }, false},
        {"close ship gone", [](World& w) { w.ship_close = ShipClose{200, 0, 255}; }, false},
    };
    for (const Case& k : cases) {
        World w = sea_world(720, TimeOfDay::Day, Weather::Calm);
        k.edit(w);
        const Canvas blank = sea_canvas(640, 480);
        Canvas c = sea_canvas(640, 480);
        draw_sea_objects(w, c, compute_palette(720, Weather::Calm));
        EXPECT_EQ(c.pixels != blank.pixels, k.paints) << k.what;
    }
}

TEST(SeaObjects, MoveAlongTheirCountersInSmallSteps) {
    // Counters divided in single precision: the stone flies its arc, the
    // fish leaps and a ripple widens from one tick to the next.
    using Edit = void (*)(World&);
    struct Case {
        const char* what;
        Edit edit;
        float x, y;  // a point that must be painted
        float nx, ny;  // and one that must not
    };
    const Case cases[] = {
        {"stone at 0", [](World& w) { w.stone = Stone{true, 0}; }, 46, 368, 83, 373},
        {"stone at 8", [](World& w) { w.stone = Stone{true, 8}; }, 83, 373, 46, 368},
        {"stone at 15", [](World& w) { w.stone = Stone{true, 15}; }, 115.375f, 407.6f, 83, 373},
        {"fish at 0", [](World& w) { w.fish_jump = FishJump{true, 300, 0}; }, 300, 440, 300, 430},
        {"fish at 12", [](World& w) { w.fish_jump = FishJump{true, 300, 12}; }, 300, 425, 300, 440},
        {"ripple at 4", [](World& w) { w.ripples = {Puff{300, 300, 4}}; }, 303, 300, 306, 300},
        {"ripple at 20", [](World& w) { w.ripples = {Puff{300, 300, 20}}; }, 310, 300, 300, 303},
    };
    for (const Case& k : cases) {
        World w = sea_world(720, TimeOfDay::Day, Weather::Calm);
        k.edit(w);
        Canvas c = Canvas::create(2560, 1920);
        std::fill(c.pixels.begin(), c.pixels.end(), SEA);
        c.tint = Tint{};
        draw_sea_objects(w, c, compute_palette(720, Weather::Calm));
        EXPECT_NE(pixel_at(c, k.x, k.y), SEA) << k.what;
        EXPECT_EQ(pixel_at(c, k.nx, k.ny), SEA) << k.what;
    }
    // A ripple fades as it widens.
    auto centre_red = [](uint32_t age) {
        World w = sea_world(720, TimeOfDay::Day, Weather::Calm);
        w.ripples = {Puff{300, 300, age}};
        Canvas c = sea_canvas(640, 480);
        draw_sea_objects(w, c, compute_palette(720, Weather::Calm));
        return (pixel_at(c, 300.5f, 300.5f) >> 16) & 0xFF;
    };
    EXPECT_GT(centre_red(2), centre_red(18));
    EXPECT_GT(centre_red(18), centre_red(34));
}

TEST(Dashes, CandidatesFollowTheSea) {
    struct Case {
        Weather weather;
        uint32_t count;
        bool caps;
    };
    for (const Case k : {Case{Weather::Calm, 170, false}, Case{Weather::Breezy, 280, true},
                         Case{Weather::Rain, 280, true}, Case{Weather::Fog, 170, false},
                         Case{Weather::Storm, 280, true}}) {
        EXPECT_EQ(dash_candidates(k.weather), k.count);
        World w = sea_world(720, TimeOfDay::Day, k.weather);
        bool any_cap = false;
        for (uint32_t tick = 0; tick < 54; ++tick) {
            w.tick = tick;
            for (uint32_t i = 0; i < k.count; ++i) {
                const Dash d = dash_at(w, i, 0x808080);
                if (d.shown && d.colour == 0xFFFFFFu) any_cap = true;
            }
        }
        EXPECT_EQ(any_cap, k.caps) << int(k.weather);
    }
}

TEST(Dashes, EachShowsFor24OfEvery54TicksAndFadesInAndOut) {
    // Every candidate is skipped in the off part of its cycle; while shown
    // its alpha changes from tick to tick (the phase moves by a sixth each
    // tick, not in steps of six ticks) and rises from near 0 to its peak.
    World w = sea_world(720, TimeOfDay::Day, Weather::Calm);
    for (uint32_t i = 0; i < 170; ++i) {
        int shown = 0;
        int steady = 0;
        float prev = -1.0f;
        float peak = 0.0f;
        for (uint32_t tick = 5400; tick < 5400 + 54; ++tick) {
            w.tick = tick;
            const Dash d = dash_at(w, i, 0x808080);
            if (!d.shown) {
                prev = -1.0f;
                continue;
            }
            ++shown;
            if (d.alpha == prev) ++steady;
            prev = d.alpha;
            peak = std::max(peak, d.alpha);
            EXPECT_GE(d.x, 0.0f);
            EXPECT_LT(d.x, 640.0f);
            EXPECT_GE(d.y, 203.0f);
            EXPECT_LT(d.y, 477.0f);
        }
        EXPECT_GE(shown, 23) << i;
        EXPECT_LE(shown, 25) << i;
        EXPECT_LE(steady, 1) << i;
        EXPECT_GT(peak, 0.5f) << i;
    }
}

TEST(Dashes, DriftWithTheWindAndWrap) {
    struct Case {
        float wind;
    };
    for (const Case k : {Case{1.0f}, Case{-1.0f}}) {
        World w = sea_world(720, TimeOfDay::Day, Weather::Storm);
        w.wind = k.wind;
        w.tick = 100000;
        for (uint32_t i = 0; i < 280; ++i) {
            const Dash d = dash_at(w, i, 0x808080);
            if (!d.shown) continue;
            EXPECT_GE(d.x, 0.0f) << i;
            EXPECT_LT(d.x, 640.0f) << i;
        }
        // Over one tick a dash moves by (d + 0.3) times the wind strength.
        for (uint32_t i = 0; i < 280; ++i) {
            w.tick = 2;
            const Dash a = dash_at(w, i, 0x808080);
            w.tick = 3;
            const Dash b = dash_at(w, i, 0x808080);
            if (!a.shown || !b.shown) continue;
            const float d = std::sqrt((a.y - 203.0f) / 274.0f);
            float step = b.x - a.x;
            if (step > 320.0f) step -= 640.0f;
            if (step < -320.0f) step += 640.0f;
            EXPECT_NEAR(step, (d + 0.3f) * 0.9f * k.wind, 1e-3f) << i;
        }
    }
}

TEST(Dashes, MonthsIntoARunStillShowFor24OfEvery54TicksAndDriftEveryTick) {
    // At 6 x 10^7 and 3 x 10^8 ticks a float tick is 4 and 32 apart: the
    // sixth of a tick by which the phase moves and the drift of each tick
    // must still show, as they do on the first day.
    for (const uint32_t from : far_tick::MONTHS_ON) {
        for (const float wind : {1.0f, -1.0f}) {
            World w = sea_world(720, TimeOfDay::Day, Weather::Storm);
            w.wind = wind;
            for (uint32_t i = 0; i < 280; ++i) {
                const float d = hash_unit(i * 0x9E3779B1u ^ 0x83F7091Du);
                const float drift = (d + 0.3f) * 0.9f * wind;
                int shown = 0;
                int steady = 0;
                Dash prev;
                for (uint32_t tick = from; tick < from + 54; ++tick) {
                    w.tick = tick;
                    const Dash now = dash_at(w, i, 0x808080);
                    if (now.shown) {
                        ++shown;
                        if (prev.shown && now.alpha == prev.alpha) ++steady;
                        if (prev.shown) {
                            float step = now.x - prev.x;
                            if (step > 320.0f) step -= 640.0f;
                            if (step < -320.0f) step += 640.0f;
                            ASSERT_NEAR(step, drift, 0.01f * std::fabs(drift)) << i << " at tick " << tick;
                        }
                    }
                    prev = now;
                }
                EXPECT_GE(shown, 23) << i << " from " << from;
                EXPECT_LE(shown, 25) << i << " from " << from;
                EXPECT_LE(steady, 1) << i << " from " << from;
            }
        }
    }
}

TEST(SeaObjects, MonthsIntoARunEachMovesAsOnTheFirstDay) {
    // At a tick of months later at which its motion, worked out from the
    // exact tick, stands where it stands at tick 1000, each visitor is
    // painted as at tick 1000 and goes on through the next ticks as then.
    struct Case {
        const char* what;
        double rate;  // radians a tick
        void (*place)(World&);
    };
    const Case cases[] = {
        {"penguins hopping on the iceberg", double(0.1f), [](World& w) { w.iceberg = Iceberg{true, 300}; }},
        {"serpent's coils", double(0.08f), [](World& w) { w.serpent = Serpent{true, 300}; }},
        {"bottle bobbing", double(0.125f), [](World& w) { w.bottle = Bottle{300, 400, 0, 0}; }},
    };
    for (const Case& c : cases) {
        auto painted = [&c](uint32_t tick) {
            World w = sea_world(720, TimeOfDay::Day, Weather::Calm);
            c.place(w);
            w.tick = tick;
            Canvas canvas = sea_canvas(1280, 960);
            draw_sea_objects(w, canvas, compute_palette(720, Weather::Calm));
            return canvas;
        };
        far_tick::expect_moves_as_on_the_first_day(painted, c.rate, c.what);
    }
}

TEST(Glitter, SourceFollowsTheSunThenTheMoon) {
    struct Case {
        float minute;
        Weather weather;
        float night_level;
        bool on;
        float x;
        Colour colour;
        float strength;
    };
    const Case cases[] = {
        {750, Weather::Calm, 0.0f, true, 323.0f, 0xFFFBE6, 0.55f},
        {1100, Weather::Breezy, 0.1f, true, 566.0f - 486.0f * (740.0f / 780.0f), 0xFFC071, 0.819f},
        {1130, Weather::Calm, 0.2f, true, 566.0f - 486.0f * (770.0f / 780.0f), 0xFFB050, 0.85f},
        {750, Weather::Rain, 0.0f, false, 0, 0, 0},
        {750, Weather::Fog, 0.0f, false, 0, 0, 0},
        {0, Weather::Calm, 0.9f, true, 297.0f, 0xDCE6FF, 0.4f},
        {1170, Weather::Calm, 0.5f, true, 90.0f, 0xDCE6FF, 0.4f},
        {0, Weather::Calm, 0.4f, false, 0, 0, 0},  // a moon, but not dark enough
        {1160, Weather::Calm, 0.9f, false, 0, 0, 0},  // sun set, moon not yet up
        {340, Weather::Calm, 0.9f, false, 0, 0, 0},   // moon set at 330, sun up at 360
    };
    for (const Case& k : cases) {
        const GlitterSource g = glitter_source(k.minute, k.weather, k.night_level);
        ASSERT_EQ(g.on, k.on) << k.minute;
        if (!k.on) continue;
        EXPECT_NEAR(g.x, k.x, 1e-3f) << k.minute;
        EXPECT_EQ(g.colour, k.colour) << k.minute;
        EXPECT_NEAR(g.strength, k.strength, 1e-3f) << k.minute;
    }
}

TEST(Glitter, LengthsChangeEveryFiveTicksAndTheJitterEverySeven) {
    // The seeds take whole fifths and sevenths of the tick, so the glints
    // hold still between those steps instead of flickering every tick.
    struct Case {
        uint32_t a, b;
        bool same;
    };
    for (const Case k : {Case{35, 39, true},    // 7 fifths, 5 sevenths both
                         Case{39, 40, false},   // a new fifth: new lengths
                         Case{40, 41, true},    // 8 fifths, 5 sevenths both
                         Case{41, 42, false},   // a new seventh: new jitter
                         Case{70, 74, true}}) {
        auto paint = [](uint32_t tick) {
            World w = sea_world(750, TimeOfDay::Day, Weather::Calm);
            w.tick = tick;
            Canvas c = sea_canvas(640, 480);
            c.tint.raw = true;
            draw_glitter(w, c, compute_palette(750, Weather::Calm));
            return c.pixels;
        };
        EXPECT_EQ(paint(k.a) == paint(k.b), k.same) << k.a << " " << k.b;
    }
}

TEST(SeaColours, SprayIsThreeQuartersWhiteAndDashesDarkenAtNight) {
    struct Case {
        float night_level;
        Colour spray, dash;
    };
    // Over a sea top of 0x204060.
    for (const Case k : {Case{0.0f, 0xC7CFD7, 0x8F9FAF}, Case{0.5f, 0xC7CFD7, 0x8F9FAF},
                         Case{0.51f, 0xC7CFD7, 0x506982}, Case{1.0f, 0xC7CFD7, 0x506982}}) {
        Palette p;
        p.sea_top = 0x204060;
        p.night_level = k.night_level;
        EXPECT_EQ(spray_colour(p), k.spray) << k.night_level;
        EXPECT_EQ(dash_colour(p), k.dash) << k.night_level;
    }
}

TEST(Glitter, AColumnUnderTheSourceFromTheHorizonDown) {
    World w = sea_world(750, TimeOfDay::Day, Weather::Calm);
    Palette p = compute_palette(750, Weather::Calm);
    const Canvas blank = sea_canvas(640, 480);
    Canvas c = sea_canvas(640, 480);
    c.tint.raw = true;
    draw_glitter(w, c, p);
    EXPECT_TRUE(any_change(blank, c, 310, 336, 202, 215));
    EXPECT_TRUE(any_change(blank, c, 300, 346, 400, 425));
    EXPECT_FALSE(any_change(blank, c, 0, 640, 0, 201));
    EXPECT_FALSE(any_change(blank, c, 0, 280, 0, 480));
    EXPECT_FALSE(any_change(blank, c, 366, 640, 0, 480));
    EXPECT_FALSE(any_change(blank, c, 0, 640, 430, 480));
}

}  // namespace
