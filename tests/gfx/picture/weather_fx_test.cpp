#include "gfx/picture/weather_fx.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "gfx/picture/layers.h"
#include "gfx/picture/palette.h"
#include "world/rng.h"
#include "world/world.h"

#include "far_tick.h"

namespace {

TEST(RainStreak, SlantsWithTheWindsSign) {
    struct Case {
        float k;
        float wind;
        float dx;
    };
    const Case cases[] = {
        {0.4f, -1.0f, -2.56f},
        {0.4f, 1.0f, 2.56f},
        {0.9f, 1.0f, 5.76f},
        {0.9f, -1.0f, -5.76f},
    };
    for (const Case& c : cases) {
        for (const uint32_t tick : {0u, 77u, 4000000000u}) {
            for (uint32_t i = 0; i < 340; ++i) {
                const RainStreak s = rain_streak(i, tick, c.k, c.wind);
                ASSERT_NEAR(s.dx, c.dx, 1e-5f) << c.k << " " << c.wind;
                ASSERT_GE(s.x, 0.0f);
                ASSERT_LE(s.x, 640.0f);
                ASSERT_GE(s.y, 0.0f);
                ASSERT_LT(s.y, 480.0f);
            }
        }
    }
}

// The plain formula, exact while the tick is small.
RainStreak plain_streak(uint32_t i, uint32_t tick, float k, float wind) {
    const uint32_t h = i * 0x9E3779B1u;
    const float t = float(tick);
    float x = std::fmod(640.0f * hash_unit(h ^ 0xD315E565u) + 8.0f * k * wind * t, 640.0f);
    if (x < 0.0f) x += 640.0f;
    const float y = std::fmod(480.0f * hash_unit(h ^ 0x55392BECu) + 11.0f * t, 480.0f);
    return {x, y, 6.4f * k * wind};
}

TEST(RainStreak, EarlyTicksFollowThePlainFormula) {
    for (const float wind : {-1.0f, 1.0f}) {
        for (const float k : {0.4f, 0.9f}) {
            for (const uint32_t tick : {0u, 1u, 200u, 479u}) {
                for (uint32_t i = 0; i < 340; i += 17) {
                    const RainStreak got = rain_streak(i, tick, k, wind);
                    const RainStreak want = plain_streak(i, tick, k, wind);
                    EXPECT_EQ(got.x, want.x) << i << " at " << tick;
                    EXPECT_EQ(got.y, want.y) << i << " at " << tick;
                }
            }
        }
    }
}

// Distance from a to b going round a circle of the given length.
float round_distance(float a, float b, float length) {
    const float d = std::fmod(std::fabs(a - b), length);
    return std::fmin(d, length - d);
}

TEST(RainStreak, AfterDaysOfRunningStillFallsEvenlyAndSmoothly) {
    // 3 x 10^8 ticks are about 174 days; the float tick alone is 32 units
    // coarse there, so 11 t in floats would drop the streaks into 15 rows.
    constexpr uint32_t LATE = 300000000u;
    for (const float k : {0.4f, 0.9f}) {
        std::set<int> rows;
        for (uint32_t i = 0; i < 340; ++i) {
            for (uint32_t tick = LATE - 2; tick <= LATE + 2; ++tick) {
                const RainStreak a = rain_streak(i, tick, k, 1.0f);
                const RainStreak b = rain_streak(i, tick + 1, k, 1.0f);
                ASSERT_LT(round_distance(b.y, a.y + 11.0f, 480.0f), 1e-3f) << i << " at " << tick;
                ASSERT_LT(round_distance(b.x, a.x + 8.0f * k, 640.0f), 1e-3f) << i << " at " << tick;
            }
            rows.insert(int(rain_streak(i, LATE, k, 1.0f).y));
        }
        EXPECT_GT(rows.size(), 200u) << k;
    }
}

TEST(LightningX, HoldsFiftyTicksCountedOnTheSignedTick) {
    for (uint32_t tick : {0u, 49u, 50u, 12345u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
        const float x = lightning_x(tick);
        EXPECT_GE(x, 120.0f) << tick;
        EXPECT_LT(x, 520.0f) << tick;
    }
    EXPECT_EQ(lightning_x(0), lightning_x(49));
    EXPECT_NE(lightning_x(0), lightning_x(50));
    // Past 2^31 the tick counts as negative and the division truncates
    // toward zero: -1 .. -49 share the place of 0 .. 49, and -50 .. -99 one
    // of their own.
    EXPECT_EQ(lightning_x(0xFFFFFFFFu), lightning_x(0));
    EXPECT_EQ(lightning_x(0xFFFFFFCFu), lightning_x(0));
    EXPECT_EQ(lightning_x(0xFFFFFFCEu), lightning_x(0xFFFFFF9Du));
    EXPECT_NE(lightning_x(0xFFFFFFCEu), lightning_x(0xFFFFFF9Cu));
}

// A world with nothing in it but what a case adds.
World empty_world(Weather weather) {
    World w;
    w.weather = weather;
    w.minute = 720;
    w.time_of_day = TimeOfDay::Day;
    w.keeper.place = KeeperPlace::Outside;
    return w;
}

struct Painted {
    Canvas canvas;
    Colour fill;
};

Painted paint_stage(const World& w, size_t width = 640, size_t height = 480, Colour fill = 0x204060) {
    Canvas canvas = Canvas::create(width, height);
    const Palette palette = compute_palette(w.minute, w.weather);
    canvas.tint = frame_tint(palette, w.weather);
    std::fill(canvas.pixels.begin(), canvas.pixels.end(), fill);
    draw_foreground_sea_and_weather(w, canvas, palette);
    return {std::move(canvas), fill};
}

Colour pixel_at(const Canvas& canvas, float x, float y) {
    return canvas.pixels[size_t(y * canvas.scale) * canvas.width + size_t(x * canvas.scale)];
}

// Distance from (px, py) to the centre line of a streak.
float distance_to_streak(const RainStreak& s, float px, float py) {
    const float vx = s.dx, vy = 7.0f;
    float u = ((px - s.x) * vx + (py - s.y) * vy) / (vx * vx + vy * vy);
    u = std::fmin(std::fmax(u, 0.0f), 1.0f);
    return std::hypot(px - (s.x + u * vx), py - (s.y + u * vy));
}

TEST(Rain, StreaksAreDrawnInRainAndStormOnlyAndLeanWithTheWind) {
    struct Case {
        Weather weather;
        float wind;
        bool rain;
    };
    const Case cases[] = {
        {Weather::Calm, 1, false}, {Weather::Breezy, -1, false}, {Weather::Fog, 1, false},
        {Weather::Rain, -1, true}, {Weather::Rain, 1, true},     {Weather::Storm, 1, true},
        {Weather::Storm, -1, true},
    };
    for (const Case& c : cases) {
        World w = empty_world(c.weather);
        w.wind = c.wind;
        const Painted p = paint_stage(w, 1280, 960, 0);
        const float k = c.weather == Weather::Storm ? 0.9f : 0.4f;
        const uint32_t n = c.rain ? (c.weather == Weather::Storm ? 340 : 180) : 340;
        // Far down a streak it is painted; the same distance down on the
        // other slant it is not, unless another streak passes there.
        size_t checked = 0;
        for (uint32_t i = 0; i < n; ++i) {
            const RainStreak s = rain_streak(i, 0, k, c.wind);
            // Clear of the edges, the foam and the storm's bursts.
            if (s.x < 10 || s.x > 630 || s.y > 370) continue;
            const float ax = s.x + 0.8f * s.dx, bx = s.x - 0.8f * s.dx, y = s.y + 5.6f;
            bool other_near_b = false;
            for (uint32_t j = 0; j < n; ++j) {
                const RainStreak o = rain_streak(j, 0, k, c.wind);
                if (j != i && distance_to_streak(o, bx, y) < 1.5f) other_near_b = true;
            }
            EXPECT_EQ(pixel_at(p.canvas, ax, y) != 0, c.rain) << i;
            if (!other_near_b) {
                EXPECT_EQ(pixel_at(p.canvas, bx, y), 0u) << i;
            }
            ++checked;
        }
        EXPECT_GT(checked, n / 2);
    }
}

TEST(Lightning, MixesTheWholeCanvasOnlyOnItsFlashTicks) {
    struct Case {
        uint32_t flash_ticks;
        bool flash;
    };
    const Case cases[] = {{0, false}, {1, false}, {2, true}, {3, false}, {4, true}, {30, true}};
    for (const Case& c : cases) {
        // Calm, so that no rain lies over the pixels looked at.
        World w = empty_world(Weather::Calm);
        w.flash_ticks = c.flash_ticks;
        w.tick = 77;
        const Painted p = paint_stage(w, 1280, 960, 0);
        // Corners and edges, where nothing else is painted.
        const Colour want = c.flash ? 0x727272u : 0u;
        const size_t wd = p.canvas.width, ht = p.canvas.height;
        for (const size_t i : {size_t(0), wd - 1, (ht - 1) * wd, ht * wd - 1, (ht / 2) * wd, (ht / 2) * wd + wd - 1}) {
            EXPECT_EQ(p.canvas.pixels[i], want) << c.flash_ticks << " at " << i;
        }
        // The bolt itself, pure white, along its first segment.
        const float x = lightning_x(w.tick + w.flash_ticks);
        bool white = false;
        for (float dx = -12; dx <= 12; dx += 0.5f) white |= pixel_at(p.canvas, x + dx, 22) == 0xffffffu;
        EXPECT_EQ(white, c.flash) << c.flash_ticks;
    }
}

TEST(Lightning, BoltKeepsItsPlaceThroughOneFlash) {
    // A flash shows at flash_ticks 4 and, two ticks on, at 2. Begun at
    // these ticks its two showings fall either side of a 50-tick turn.
    for (const uint32_t start : {48u, 49u, 0xFFFFFFFEu}) {
        World first = empty_world(Weather::Calm);
        first.tick = start;
        first.flash_ticks = 4;
        World second = first;
        second.tick = start + 2;
        second.flash_ticks = 2;
        const Painted a = paint_stage(first, 1280, 960, 0);
        const Painted b = paint_stage(second, 1280, 960, 0);
        // The sky, where nothing but the flash and the bolt is painted.
        const size_t rows = 210 * 2;
        const std::vector<Colour> sky_a(a.canvas.pixels.begin(), a.canvas.pixels.begin() + rows * a.canvas.width);
        const std::vector<Colour> sky_b(b.canvas.pixels.begin(), b.canvas.pixels.begin() + rows * b.canvas.width);
        EXPECT_EQ(sky_a, sky_b) << start;
    }
}

TEST(Lightning, FlashIsTheWhiteMixOfEveryPixelWhateverItsColour) {
    // Sizes whose pixel counts leave 0 to 3 over a multiple of four.
    for (const size_t width : {size_t(640), size_t(162), size_t(163), size_t(167)}) {
        World w = empty_world(Weather::Calm);
        w.flash_ticks = 2;
        Canvas canvas = Canvas::create(width, width * 3 / 4);
        uint32_t seed = 12345;
        for (Colour& p : canvas.pixels) {
            seed = seed * 1664525u + 1013904223u;
            p = seed >> 8;  // any colour, top byte 0
        }
        const std::vector<Colour> before = canvas.pixels;
        const Palette palette = compute_palette(w.minute, w.weather);
        draw_foreground_sea_and_weather(w, canvas, palette);
        // Above the bolt and below the foam nothing else is painted.
        for (size_t row = 0; row < canvas.height; ++row) {
            const float y = (float(row) + 0.5f) / canvas.scale;
            if (y > 15.0f && y < 440.0f) continue;
            for (size_t col = 0; col < canvas.width; ++col) {
                const size_t i = row * canvas.width + col;
                ASSERT_EQ(canvas.pixels[i], mix_colour(before[i], 0xffffff, 115)) << width << " at " << i;
            }
        }
    }
}

TEST(LampFlash, ShinesOnlyWhenTheLitBeamPointsAtTheViewer) {
    struct Case {
        TimeOfDay time;
        Weather weather;
        float beam_angle;
        bool flash;
    };
    const float half_pi = 1.5707964f;
    const Case cases[] = {
        {TimeOfDay::Night, Weather::Calm, half_pi, true},
        {TimeOfDay::Day, Weather::Fog, half_pi, true},
        {TimeOfDay::Day, Weather::Calm, half_pi, false},  // the lamp is out
        {TimeOfDay::Night, Weather::Calm, 0.8f, false},   // sin 0.717
        {TimeOfDay::Night, Weather::Calm, 4.7f, false},   // turned away
    };
    for (const Case& c : cases) {
        World w = empty_world(c.weather);
        w.time_of_day = c.time;
        w.beam_angle = c.beam_angle;
        const Painted p = paint_stage(w, 640, 480, 0);
        EXPECT_EQ(pixel_at(p.canvas, 459.5f, 108.5f) == 0xffffffu, c.flash) << c.beam_angle;
        EXPECT_EQ(pixel_at(p.canvas, 456.5f, 80.5f) != 0, c.flash) << c.beam_angle;  // the glow, 28 up
    }
}

TEST(PostRings, BlinkTogetherEverySixTicks) {
    struct Case {
        uint32_t tick;
        bool shown;
    };
    const Case cases[] = {{0, true}, {5, true}, {6, false}, {11, false}, {12, true}, {18, true}, {24, false}};
    for (const Case& c : cases) {
        World w = empty_world(Weather::Calm);
        w.tick = c.tick;
        const Painted p = paint_stage(w);
        for (const float x : {34.2f, 58.2f, 82.2f}) {
            EXPECT_EQ(pixel_at(p.canvas, x, 428.2f) != p.fill, c.shown) << c.tick << " at " << x;
        }
    }
}

TEST(Periscope, RisesOnlyBetweenItsEnds) {
    struct Case {
        uint32_t age;
        bool mast_up;  // the mast reaches 10 units above the water
    };
    const Case cases[] = {{0, false}, {1, false}, {20, true}, {30, true}, {200, true},
                          {219, false}, {220, false}, {400, false}, {0xFFFFFFF0u, false}};
    for (const Case& c : cases) {
        World w = empty_world(Weather::Calm);
        w.periscope = {true, c.age};
        const Painted p = paint_stage(w);
        EXPECT_EQ(pixel_at(p.canvas, 330.5f, 440.5f) != p.fill, c.mast_up) << c.age;
    }
}

TEST(SupplyBoat, SailingOutIsTheMirrorImageOfSailingIn) {
    // bx = x + 40 = 200 lies on a pixel edge, so pixel column c mirrors to
    // 2 * 200 * scale - 1 - c. Antialiased edges may differ by a step or two.
    for (const uint32_t tick : {0u, 37u}) {
        World in = empty_world(Weather::Calm);
        in.tick = tick;
        in.boat = {160, 0};
        World out = in;
        out.boat.state = 2;
        const Painted a = paint_stage(in);
        const Painted b = paint_stage(out);
        const size_t axis2 = size_t(2 * 200 * a.canvas.scale);
        size_t painted = 0;
        for (size_t row = size_t(380 * a.canvas.scale); row < size_t(425 * a.canvas.scale); ++row) {
            for (size_t col = size_t(140 * a.canvas.scale); col < axis2 / 2; ++col) {
                const Colour p = a.canvas.pixels[row * a.canvas.width + col];
                const Colour q = b.canvas.pixels[row * b.canvas.width + (axis2 - 1 - col)];
                painted += p != a.fill;
                for (const int shift : {0, 8, 16}) {
                    const int d = int((p >> shift) & 0xff) - int((q >> shift) & 0xff);
                    ASSERT_LE(std::abs(d), 3) << "tick " << tick << " row " << row << " col " << col;
                }
            }
        }
        EXPECT_GT(painted, 500u);   // the hull's left end, the cabin, pipe and windows
    }
}

TEST(Seal, AChanceVisitorBobsUpAtX164AndTurnsItsHeadEveryFortyTicks) {
    // Fully up its head is a disc of 3.6 round (164, 435) with the muzzle
    // 2.8 to the side it looks at; the water line at 439.5 hides the rest.
    struct Case {
        uint32_t counter;
        bool head_top;  // (164, 432): only when fully up
        bool head_low;  // (164, 437): once half up
        int looks;      // +1 right, -1 left, 0 not checked
    };
    const Case cases[] = {
        {0, false, false, 0},  {7, false, true, 0},  {14, true, true, 1},  {39, true, true, 1},
        {40, true, true, -1},  {79, true, true, -1}, {80, true, true, 1},  {153, false, true, 0},
        {160, false, false, 0},
    };
    for (const Case& c : cases) {
        World w = empty_world(Weather::Calm);
        w.seal = {c.counter, 0, 0, 1};
        const Painted p = paint_stage(w, 1280, 960);
        const auto painted = [&](float x, float y) { return pixel_at(p.canvas, x, y) != p.fill; };
        EXPECT_EQ(painted(164, 432), c.head_top) << c.counter;
        EXPECT_EQ(painted(164, 437), c.head_low) << c.counter;
        if (c.looks != 0) {
            EXPECT_EQ(painted(168.2f, 436), c.looks > 0) << c.counter;
            EXPECT_EQ(painted(159.8f, 436), c.looks < 0) << c.counter;
        }
        // Nothing of it below the water line; nothing at all when it is under.
        for (float y = 430; y < 446; y += 0.5f) {
            for (float x = 155; x < 173; x += 0.5f) {
                if (y >= 439.5f || (!c.head_low && !c.head_top)) {
                    ASSERT_FALSE(painted(x, y)) << c.counter << " at " << x << "," << y;
                }
            }
        }
    }
}

TEST(GullThief, CarriesWhatItStole) {
    // The thief at (300, 200): a fish from (296, 204.5) to (305, 205.5),
    // a sandwich 297..303 by 203..206, any other word a bundle round (300, 204).
    const Colour fill = 0x204060;
    auto paint = [](std::optional<std::optional<std::string>> stolen) {
        World w = empty_world(Weather::Calm);
        w.gull_thief.stolen = std::move(stolen);
        w.gull_thief.x = 300;
        w.gull_thief.y = 200;
        return paint_stage(w, 1280, 960);
    };
    const Painted fish = paint(std::optional<std::string>("fish"));
    const Painted bigfish = paint(std::optional<std::string>("bigfish"));
    EXPECT_EQ(fish.canvas.pixels, bigfish.canvas.pixels);
    EXPECT_NE(pixel_at(fish.canvas, 302.0f, 205.0f), fill);

    struct Case {
        const char* word;  // nullptr: the thief carries nothing
        Colour at_bundle, at_sandwich_corner;
    };
    const Painted probe = paint(std::optional<std::string>("lantern"));
    const Colour bundle = shade_colour(probe.canvas, 0xc8a064);
    const Colour bread = shade_colour(probe.canvas, 0xd8b070);
    const Case cases[] = {
        {"lantern", bundle, fill},
        {"rope", bundle, fill},
        {"sandwich", bread, bread},
        {nullptr, fill, fill},
    };
    for (const Case& c : cases) {
        const Painted p = c.word ? paint(std::optional<std::string>(c.word)) : paint(std::optional<std::string>());
        EXPECT_EQ(pixel_at(p.canvas, 300.2f, 204.2f), c.at_bundle) << (c.word ? c.word : "nothing");
        EXPECT_EQ(pixel_at(p.canvas, 302.0f, 205.0f), c.at_sandwich_corner) << (c.word ? c.word : "nothing");
    }
    // No thief at all: no gull either.
    EXPECT_NE(paint(std::nullopt).canvas.pixels, paint(std::optional<std::string>()).canvas.pixels);
}

// The mean x of the beak's orange pixels within a box: the beak is on the
// side a bird faces.
float beak_mean_x(const Canvas& canvas, float x0, float y0, float x1, float y1) {
    double sum = 0;
    size_t n = 0;
    for (size_t r = size_t(y0 * canvas.scale); r < size_t(y1 * canvas.scale); ++r) {
        for (size_t c = size_t(x0 * canvas.scale); c < size_t(x1 * canvas.scale); ++c) {
            const Colour px = canvas.pixels[r * canvas.width + c];
            const int red = int(px >> 16), green = int((px >> 8) & 0xff), blue = int(px & 0xff);
            if (red < blue + 80 || green < blue + 40) continue;
            sum += (double(c) + 0.5) / canvas.scale;
            ++n;
        }
    }
    return n ? float(sum / double(n)) : NAN;
}

TEST(Gulls, FaceTheWayTheyFly) {
    struct Case {
        const char* what;
        float bx, by;  // where the bird is drawn
        bool faces_right;
    };
    constexpr float PI = 3.14159265f;
    const Case cases[] = {
        // Phase rising: the near half of the circle is flown leftwards.
        {"circling, near half", 200, 100 + 0.4f * 30 * std::sin(PI / 2), false},
        {"circling, far half", 200, 200 + 0.4f * 30 * std::sin(3 * PI / 2), true},
        {"leaving", 300, 100, false},
        {"thief approaching", 400, 100, false},
        {"bomber", 500, 100, true},
    };
    World w = empty_world(Weather::Calm);
    w.gulls = {{false, 0, 0, PI / 2, 30, 200, 100}, {false, 0, 0, 3 * PI / 2, 30, 200, 200}, {true, 300, 100, 0, 0, 0, 0}};
    w.gull_thief.stolen = std::optional<std::string>();
    w.gull_thief.x = 400;
    w.gull_thief.y = 100;
    w.gull_bomb.state = 0;
    w.gull_bomb.gull_x = 500;
    w.gull_bomb.gull_y = 100;
    const Painted p = paint_stage(w, 1280, 960);
    for (const Case& c : cases) {
        const float mean = beak_mean_x(p.canvas, c.bx - 15, c.by - 8, c.bx + 15, c.by + 8);
        if (c.faces_right) {
            EXPECT_GT(mean, c.bx + 2) << c.what;
        } else {
            EXPECT_LT(mean, c.bx - 2) << c.what;
        }
    }
}

TEST(Birds, MonthsIntoARunBeatTheirWingsAsOnTheFirstDay) {
    // At a tick of months later at which a wing beat, worked out from the
    // exact tick, stands where it stands at tick 1000, the bird is painted
    // as at tick 1000 and goes on beating as it does then.
    struct Case {
        const char* what;
        double rate;  // radians a tick
        void (*place)(World&);
        far_tick::Area area;
    };
    constexpr float HALF_PI = 1.5707964f;
    const Case cases[] = {
        {"circling gull", double(0.5f), [](World& w) { w.gulls = {{false, 0, 0, HALF_PI, 30, 200, 100}}; },
         {185, 100, 215, 124}},
        {"bombing gull", double(0.6f),
         [](World& w) {
             w.gull_bomb.state = 0;
             w.gull_bomb.gull_x = 500;
             w.gull_bomb.gull_y = 100;
         },
         {485, 88, 515, 112}},
        {"thieving gull", double(0.7f),
         [](World& w) {
             w.gull_thief.stolen = std::optional<std::string>();
             w.gull_thief.x = 400;
             w.gull_thief.y = 100;
         },
         {385, 88, 415, 112}},
        {"albatross flying past", double(0.25f), [](World& w) { w.albatross = Albatross{300, 150, 0, 1}; },
         {276, 136, 324, 164}},
    };
    for (const Case& c : cases) {
        auto painted = [&c](uint32_t tick) {
            World w = empty_world(Weather::Calm);
            c.place(w);
            w.tick = tick;
            return paint_stage(w, 1280, 960).canvas;
        };
        far_tick::expect_moves_as_on_the_first_day(painted, c.rate, c.what, c.area);
    }
}

TEST(SeaAndWeather, NightWindowsAndNotesShineWhateverTheTint) {
    struct Case {
        TimeOfDay time;
        float minute;
        bool shine;
    };
    const Case cases[] = {{TimeOfDay::Night, 60, true}, {TimeOfDay::Day, 720, false}};
    for (const Case& c : cases) {
        World w = empty_world(Weather::Fog);  // hazy by day, no rain
        w.time_of_day = c.time;
        w.minute = c.minute;
        w.wind = 1;
        w.boat = {60, 1};                 // the middle window is 93..97 across, 399..403 down
        w.notes = {{300, 300, 0}};         // the note head at (300, 300)
        const Painted p = paint_stage(w);
        const Colour window = c.shine ? 0xffe27au : shade_colour(p.canvas, 0x3a6a9a);
        const Colour note = c.shine ? 0xf4f4f0u : shade_colour(p.canvas, 0x20242c);
        EXPECT_EQ(pixel_at(p.canvas, 95.5f, 401.5f), window);
        EXPECT_EQ(pixel_at(p.canvas, 300.5f, 300.5f), note);
    }
}

}  // namespace
