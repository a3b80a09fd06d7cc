#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <span>
#include <vector>

#include "gfx/engine/blend_runs.h"
#include "gfx/picture/layers.h"
#include "gfx/engine/raster.h"
#include "gfx/picture/scenery.h"
#include "gfx/engine/shapes.h"
#include "gfx/picture/sky_aurora.h"
#include "world/rng.h"
#include "world/tick_time.h"
#include "world/world.h"

namespace {

constexpr float PI = 3.1415927f;
constexpr float TWO_PI = 6.2831855f;

constexpr std::array<Colour, 6> RAINBOW_COLOURS = {0xE84030, 0xF09030, 0xF0E040, 0x50C050, 0x4080E0, 0x8050C0};

struct Puff {
    float dx, dy, rx, ry;  // in units of the cloud's size, dy beside the layer's 3-unit drop
};
// Odd puffs sit a quarter size higher.
constexpr std::array<Puff, 4> SHADE_PUFFS = {{{-1.0f, 0.0f, 0.7f, 0.4f},
                                              {-0.4f, 0.25f, 0.7f, 0.4f},
                                              {0.2f, 0.0f, 0.7f, 0.4f},
                                              {0.8f, 0.25f, 0.7f, 0.4f}}};
constexpr std::array<Puff, 4> BRIGHT_PUFFS = {{{-1.0f, 0.0f, 0.62f, 0.35f},
                                               {-0.4f, 0.25f, 0.62f, 0.35f},
                                               {0.2f, 0.0f, 0.62f, 0.35f},
                                               {0.8f, 0.25f, 0.62f, 0.35f}}};

float clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

bool fair(Weather w) { return w == Weather::Calm || w == Weather::Breezy; }

void draw_stars(const World& world, Canvas& canvas, const Palette& palette) {
    const float n = (palette.night_level - 0.25f) / 0.75f;
    const float t = tick_angle(world.tick, 0.07f);
    for (uint32_t i = 0; i < 130; ++i) {
        const uint32_t k = i * 0x9E3779B1u;
        const float x = 640.0f * hash_unit(k ^ 0x97DF9C0Fu);
        const float y = 186.0f * hash_unit(k ^ 0x19E3C296u);
        const float twinkle = 0.55f + 0.45f * std::sin(40.0f * hash_unit(k ^ 0x83F7091Du) + t);
        const float r = 0.35f + 0.6f * hash_unit(k ^ 0x059B7FA4u);
        const Colour colour = i % 7 == 0 ? 0xFFE8A0 : 0xFFFFFF;
        const float alpha = (1.0f - y / 400.0f) * twinkle * n;
        fill_ellipse(canvas, x, y, r, r, colour, alpha);
    }
}

void draw_shooting_star(const World& world, Canvas& canvas) {
    const ShootingStar& s = world.shooting_star;
    const float f = 1.0f - float(s.age) / 17.0f;
    for (int k = 0; k < 6; ++k) {
        const float fk = float(k);
        const float fk1 = float(k + 1);
        stroke_line(canvas, s.x + 7.0f * fk, s.y - 2.9f * fk, s.x + 7.0f * fk1, s.y - 2.9f * fk1, 0.75f - 0.1f * fk,
                    0xFFFFFF, f * float(6 - k) / 6.0f);
    }
}

// A curtain's alphas blended exactly as blend_pixel blends them, with the
// mask test on and the mask kept, several pixels at a time. An aurora
// alpha never exceeds 0.35 (its strength times factors of at most 1), so
// no pixel gets the colour whole: each is mix_colour'ed with trunc(256 a),
// or keeps all its bytes below 0.004. Each returns how many it did.
namespace aurora_blend {

#if defined(__SSE2__)
size_t groups_of_4(Colour* px, const uint8_t* mask, Colour colour, const float* alpha, size_t n) {
    using namespace lanes;
    const I4 paint = channel_lanes(splat(int32_t(colour)));
    size_t k = 0;
    for (; k + 4 <= n; k += 4) {
        const F4 a = load(alpha + k) * blend_runs::mask_factor4(mask + k);
        const M4 painted = a >= splat(0.004f);
        const I4 old = load(px + k);
        store(px + k, select(painted, mix_colours(old, paint, to_i32(keep(painted, splat(256.0f) * a))), old));
    }
    return k;
}
#else
size_t groups_of_4(Colour*, const uint8_t*, Colour, const float*, size_t) { return 0; }
#endif

#ifdef TIDEWICK_WIDE_LANES
// The same eight and sixteen pixels at a time, where the processor has
// the lanes: the mix is mix_colour's, which for a weight below 256 is the
// rule above, and a pixel the rule leaves alone keeps all its bytes.
EIGHT_LANES size_t groups_of_8(Colour* px, const uint8_t* mask, Colour colour, const float* alpha, size_t n) {
    using namespace lanes;
    const I8 paint = channel_lanes(splat8(int32_t(colour)));
    const F8 full = splat8(255.0f), unit = splat8(0.003921569f), least = splat8(0.004f), steps = splat8(256.0f);
    size_t k = 0;
    for (; k + 8 <= n; k += 8) {
        const F8 a = load8(alpha + k) * ((full - to_f32(load_widened8(mask + k))) * unit);
        const M8 painted = a >= least;
        const I8 old = load8(px + k);
        store(px + k, select(painted, mix_colours(old, paint, to_i32(keep(painted, steps * a))), old));
    }
    return k;
}

#if defined(__GNUC__) && !defined(__clang__)
// The compiler's own sixteen-lane headers draw a false warning of an
// unset value.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
SIXTEEN_LANES size_t groups_of_16(Colour* px, const uint8_t* mask, Colour colour, const float* alpha, size_t n) {
    using namespace lanes;
    const I16 paint = channel_lanes(splat16(int32_t(colour)));
    const F16 full = splat16(255.0f), unit = splat16(0.003921569f), least = splat16(0.004f), steps = splat16(256.0f);
    size_t k = 0;
    for (; k + 16 <= n; k += 16) {
        const F16 a = load16(alpha + k) * ((full - to_f32(load_widened16(mask + k))) * unit);
        const M16 painted = a >= least;
        const I16 old = load16(px + k);
        store(px + k, select(painted, mix_colours(old, paint, to_i32(keep(painted, steps * a))), old));
    }
    return k;
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif

// The first pixels of a run of n, as many as the lanes take; returns how many.
size_t groups_in_lanes(Colour* px, const uint8_t* mask, Colour colour, const float* alpha, size_t n) {
#ifdef TIDEWICK_WIDE_LANES
    size_t k = 0;
    if (aurora_detail::lane_count >= 16) k = groups_of_16(px, mask, colour, alpha, n);
    if (aurora_detail::lane_count >= 8) return k + groups_of_8(px + k, mask + k, colour, alpha + k, n - k);
#endif
    return groups_of_4(px, mask, colour, alpha, n);
}

}  // namespace aurora_blend

struct AuroraBlend {
    Canvas& canvas;
    Colour colour;

    void pixel(size_t index, float alpha) { blend_pixel(canvas, index, colour, alpha); }
    void block(size_t index, float* alpha, size_t n) {
        size_t k = 0;
        if (canvas.mask_test && canvas.mask_mode == MaskMode::Keep) {
            Colour* px = canvas.pixels.data() + index;
            const uint8_t* mask = canvas.mask.data() + index;
            k = aurora_blend::groups_in_lanes(px, mask, colour, alpha, n);
        }
        for (; k < n; ++k) blend_pixel(canvas, index + k, colour, alpha[k]);
    }
};

void draw_aurora(const World& world, Canvas& canvas) {
    std::vector<float> columns;
    walk_aurora(canvas, aurora_clock(world.aurora_age, world.tick), columns, [&canvas](size_t c) {
        return AuroraBlend{canvas, shade_colour(canvas, AURORA_CURTAINS[c].colour)};
    });
}

void draw_sun(const World& world, Canvas& canvas) {
    const float f = (world.minute - 360.0f) / 780.0f;
    if (!(f >= 0.0f && f <= 1.0f)) return;
    const float x = 566.0f - 486.0f * f;
    const float y = 210.0f - 160.0f * std::sin(PI * f);
    const uint32_t s = uint32_t(256.0f * clamp01(1.0f - clamp01((200.0f - y) / 70.0f)));
    fill_glow(canvas, x, y, 70.0f, mix_colour(0xFFF6C8, 0xFFA040, s), 0.4f);
    fill_ellipse(canvas, x, y, 15.5f, 15.5f, mix_colour(0xFFE680, 0xFF8C30, s), 1.0f);
    fill_ellipse(canvas, x, y, 11.0f, 11.0f, mix_colour(0xFFFBE6, 0xFFC060, s), 1.0f);
}

// The circle as fill_ellipse outlines it.
size_t circle_points(const Canvas& canvas, float cx, float cy, float r, std::array<Point, 72>& out) {
    const size_t n = ellipse_point_count(canvas, r, r);
    for (size_t i = 0; i < n; ++i) {
        const float t = (float(i) / float(n)) * TWO_PI;
        out[i] = Point{cx + std::cos(t) * r, cy + std::sin(t) * r};
    }
    return n;
}

// The part of the convex polygon `subject` inside the convex polygon
// `window` (both wound the same way as circle_points winds them).
size_t clip_convex(std::span<const Point> subject, std::span<const Point> window, std::array<Point, 160>& out) {
    std::array<Point, 160> buffer;
    size_t n = 0;
    for (const Point& p : subject) {
        if (n == out.size()) break;
        out[n++] = p;
    }
    for (size_t e = 0; e < window.size() && n > 0; ++e) {
        const Point a = window[e];
        const Point b = window[e + 1 == window.size() ? 0 : e + 1];
        const float ex = b.x - a.x;
        const float ey = b.y - a.y;
        auto side = [&](Point p) { return ex * (p.y - a.y) - ey * (p.x - a.x); };
        size_t m = 0;
        for (size_t i = 0; i < n && m + 2 <= buffer.size(); ++i) {
            const Point p = out[i];
            const Point q = out[i + 1 == n ? 0 : i + 1];
            const float sp = side(p);
            const float sq = side(q);
            if (sp >= 0.0f) buffer[m++] = p;
            if ((sp >= 0.0f) != (sq >= 0.0f)) {
                const float u = sp / (sp - sq);
                buffer[m++] = Point{p.x + (q.x - p.x) * u, p.y + (q.y - p.y) * u};
            }
        }
        std::copy_n(buffer.begin(), m, out.begin());
        n = m;
    }
    return n;
}

void draw_moon(const World& world, Canvas& canvas, const Palette& palette) {
    float g = std::fmod(world.minute - 1170.0f, 1440.0f);
    if (g < 0.0f) g = g + 1440.0f;
    const float f = g / 600.0f;
    if (!(f >= 0.0f && f <= 1.0f)) return;
    const float x = 90.0f + 460.0f * f;
    const float y = 184.0f - 124.0f * std::sin(PI * f);
    float a = clamp01(2.0f * (palette.night_level - 0.2f));
    if (world.weather == Weather::Rain || world.weather == Weather::Fog) a = a * 0.5f;
    fill_glow(canvas, x, y, 46.0f, 0xC8D8FF, 0.22f * a);
    fill_ellipse(canvas, x, y, 12.5f, 12.5f, 0xF4F0DC, a);

    // The crescent: the sky's own colour over the upper right of the disc.
    // The cover circle reaches past the rim; kept inside the disc, it does
    // not cut a dark notch out of the glow around it.
    const ColourStop sky[3] = {{0.0f, palette.sky_top}, {0.55f, palette.sky_mid}, {1.0f, palette.sky_horizon}};
    const Colour q = gradient_colour(sky, (y - 5.0f) / 200.0f);
    std::array<Point, 72> disc;
    std::array<Point, 72> cover;
    const size_t nd = circle_points(canvas, x, y, 12.5f, disc);
    const size_t nc = circle_points(canvas, x + 5.6f, y - 4.4f, 11.0f, cover);
    std::array<Point, 160> lens;
    const size_t nl = clip_convex({cover.data(), nc}, {disc.data(), nd}, lens);
    fill_polygon(canvas, {lens.data(), nl}, q, a);
}

void draw_rainbow(const World& world, Canvas& canvas) {
    const uint32_t t = world.rainbow_timer;
    const uint32_t left = t > 1200 ? 0 : 1200 - t;
    const float alpha = 0.3f * std::fmin(1.0f, float(std::min(t, left)) / 160.0f);
    for (size_t i = 0; i < RAINBOW_COLOURS.size(); ++i) {
        const float outer = 176.0f - 3.4f * float(i);
        const float inner = outer - 3.4f;
        fill_ring_sector(canvas, 410.0f, 230.0f, inner, outer, PI, TWO_PI, RAINBOW_COLOURS[i], alpha);
    }
}

void draw_puffs(Canvas& canvas, const Cloud& cloud, const std::array<Puff, 4>& puffs, float drop, Colour colour,
                float alpha) {
    const float s = cloud.size;
    for (const Puff& p : puffs) {
        fill_ellipse(canvas, cloud.x + p.dx * s, cloud.y + drop - p.dy * s, p.rx * s, p.ry * s, colour, alpha);
    }
}

}  // namespace

void draw_sky_layers(const World& world, Canvas& canvas, const Palette& palette) {
    const bool fair_weather = fair(world.weather);
    if (fair_weather && palette.night_level > 0.25f) draw_stars(world, canvas, palette);
    if (world.shooting_star.active) draw_shooting_star(world, canvas);
    if (fair_weather && world.aurora_age != 0) draw_aurora(world, canvas);
    if (fair_weather) draw_sun(world, canvas);
    if (world.weather != Weather::Storm && palette.night_level > 0.2f) draw_moon(world, canvas, palette);
    if (world.rainbow_timer != 0) draw_rainbow(world, canvas);

    // Clouds may drift below the horizon line.
    canvas.clip_bottom = 480.0f;
    canvas.tint.raw = true;
    for (const Cloud& cloud : world.clouds) {
        draw_puffs(canvas, cloud, SHADE_PUFFS, 3.0f, palette.cloud_shade, 0.92f);
        draw_puffs(canvas, cloud, BRIGHT_PUFFS, 0.0f, palette.cloud_light, 0.95f);
    }
    canvas.tint.raw = false;
}
