// The surface of the sea: the wind's dashes, the glitter under the sun or
// the moon, and the sweeping beam of the lamp.
#include <algorithm>
#include <cmath>
#include <vector>

#include "gfx/engine/blend_runs.h"
#include "gfx/engine/lanes.h"
#include "gfx/picture/sea_parts.h"
#include "gfx/engine/shapes.h"
#include "world/rng.h"
#include "world/tick_time.h"
#include "world/world.h"

namespace sea_detail {

namespace {

constexpr uint32_t GOLDEN = 0x9E3779B1u;

// With lo as the first argument of std::max, a NaN comes out as lo.
float clampf(float v, float lo, float hi) { return std::min(hi, std::max(lo, v)); }

}  // namespace

Colour spray_colour(const Palette& palette) { return mix_colour(0xFFFFFF, palette.sea_top, 64); }

// The last argument is the share of the sea colour out of 256, so dashes are half white by day and
// under a quarter white at night. It switches at once when night_level passes 0.5.
Colour dash_colour(const Palette& palette) {
    return mix_colour(0xFFFFFF, palette.sea_top, palette.night_level > 0.5f ? 200u : 128u);
}

bool choppy(Weather weather) {
    return weather == Weather::Breezy || weather == Weather::Rain || weather == Weather::Storm;
}

// These are candidates, not visible dashes: dash_at shows one for 4 of the 9 units of its phase,
// so about 124 of 280 or 76 of 170 are stroked at a time.
uint32_t dash_candidates(Weather weather) { return choppy(weather) ? 280u : 170u; }

// A dash is a pure function of the tick, the weather and its index, with no state kept between
// frames. The one value d sets its depth, speed, length and thickness together, so dashes lower in
// the picture are also faster, longer and thicker.
Dash dash_at(const World& world, uint32_t i, Colour dash_col) {
    const uint32_t k = i * GOLDEN;
    const float d = hash_unit(k ^ 0x83F7091Du);
    Dash dash;
    // The phase grows by a sixth a tick and wraps at 9: every 54 ticks.
    const float ph = std::fmod(9.0f * hash_unit(k ^ 0x8FAEA22Bu) + tick_time(world.tick, 54.0) / 6.0f, 9.0f);
    // Visible for 24 of the 54 ticks. Returning here leaves the other fields at their defaults, so
    // callers must test shown first.
    if (ph >= 4.0f) return dash;
    dash.shown = true;
    // Squaring d crowds the dashes towards the horizon: d = 0.5 lands at y = 271.5, a quarter of
    // the way down.
    dash.y = 203.0f + 274.0f * (d * d);
    // The dash drifts by `drift` a tick and wraps at the picture's width.
    const float drift = (d + 0.3f) * wind_strength(world);
    // The period is the time one crossing of 640 takes, so wrapping the time moves the dash by a
    // whole width and causes no jump. With d = 0.5 and a wind strength of 1, drift is 0.8 and the
    // period 800 ticks.
    const float t = tick_time(world.tick, 640.0 / std::fabs(double(drift)));
    float x = std::fmod(drift * t + 640.0f * hash_unit(k ^ 0x059B7FA4u), 640.0f);
    // fmod keeps the sign of its first argument, so a drift to the left can give a negative x.
    if (x < 0.0f) x += 640.0f;
    dash.x = x;
    // ph runs from 0 to 4 here, so the alpha swells from 0 and returns to 0 and the dash does not
    // pop in or out.
    const float v = std::sin(PI * ph / 4.0f);
    if (choppy(world.weather) && hash_bits(k ^ 0x31B2E8B2u) % 3u == 0u) {
        dash.colour = 0xFFFFFF;
        dash.alpha = 0.75f * v;
    } else {
        dash.colour = dash_col;
        dash.alpha = 0.55f * v;
    }
    dash.x_end = x + 1.0f + 8.0f * d;
    dash.radius = 0.3f + 0.5f * d;
    return dash;
}

void draw_dashes(const World& world, Canvas& canvas, const Palette& palette) {
    // Left on at return; draw_glitter, called next, paints under the same setting.
    canvas.tint.raw = true;
    const Colour col = dash_colour(palette);
    const uint32_t n = dash_candidates(world.weather);
    for (uint32_t i = 0; i < n; ++i) {
        const Dash d = dash_at(world, i, col);
        if (!d.shown) continue;
        stroke_line(canvas, d.x, d.y, d.x_end, d.y, d.radius, d.colour, d.alpha);
    }
}

GlitterSource glitter_source(float minute, Weather weather, float night_level) {
    GlitterSource g;
    if (weather != Weather::Calm && weather != Weather::Breezy) return g;
    // The sun's share of its day, from minute 360 to minute 1140. The moon's span starts at 1170
    // and ends at 330 the next morning, so the two never overlap.
    const float f = (minute - 360.0f) / 780.0f;
    if (f >= 0.0f && f <= 1.0f) {
        const float ys = 210.0f - 160.0f * std::sin(PI * f);
        // ys is the sun's height, with smaller values higher up. e1 reaches 1 only at the top of
        // the arc, ys = 50, while e2 reaches it at ys = 130, by minute 490. So the glitter loses
        // its orange early, but its strength keeps falling until the middle of the day, from 0.85
        // down to 0.55.
        const float e1 = std::max((200.0f - ys) / 150.0f, 0.0f);
        const float e2 = std::max((200.0f - ys) / 70.0f, 0.0f);
        g.on = true;
        g.x = 566.0f - 486.0f * f;
        g.colour = mix_colour(0xFFFBE6, 0xFFB050, uint32_t(256.0f * clampf(1.0f - std::min(1.0f, e2), 0.0f, 1.0f)));
        g.strength = 0.55f + 0.3f * (1.0f - std::min(1.0f, e1));
        return g;
    }
    // Minutes after midnight come out negative and are moved up by a day: minute 90 gives -1080,
    // then 360, so fm = 0.6 and x = 366.
    float m = std::fmod(minute - 1170.0f, 1440.0f);
    if (m < 0.0f) m += 1440.0f;
    const float fm = m / 600.0f;
    if (fm >= 0.0f && fm <= 1.0f && night_level > 0.4f) {
        g.on = true;
        g.x = 90.0f + 460.0f * fm;
        g.colour = 0xDCE6FF;
        g.strength = 0.4f;
    }
    return g;
}

void draw_glitter(const World& world, Canvas& canvas, const Palette& palette) {
    const GlitterSource src = glitter_source(world.minute, world.weather, palette.night_level);
    if (!src.on) return;
    // Together with k this makes the same hash input as lattice_code(i, tick / 5). The seeds hold
    // for 5 and 7 ticks, so the lengths and the sideways shifts change at different moments
    // instead of all at once.
    const uint32_t seed_a = ((world.tick / 5u) * 0x85EBCA77u) ^ 0x12345678u;
    const uint32_t seed_b = ((world.tick / 7u + 1u) * 0x85EBCA77u) ^ 0x12345678u;
    for (uint32_t i = 0; i < 44; ++i) {
        const uint32_t k = i * GOLDEN;
        const float fi = float(i);
        // The jitter stays below the row spacing of 5, so the streaks keep their order down the
        // picture.
        const float y = 202.0f + 5.0f * fi + 4.0f * hash_unit(k ^ 0xA77E4857u);
        const float half = 0.5f * (4.0f + fi / 3.0f + 9.0f * hash_unit(k ^ seed_a));
        const float cx = src.x + 8.0f * (hash_unit(k ^ seed_b) - 0.5f);
        // The fade is still about 0.28 at the last streak, i = 43, so the alpha stays positive;
        // more than 60 streaks would take it below 0.
        stroke_line(canvas, cx - half, y, cx + half, y, 0.55f, src.colour, (1.0f - fi / 60.0f) * src.strength);
    }
}

Beam beam_of(TimeOfDay time_of_day, Weather weather, float beam_angle) {
    Beam b;
    const float c = std::cos(beam_angle);
    // A beam pointing almost at the viewer or away is dropped. This also keeps the divisor 900 * c
    // in beam_column away from 0, and writing the test as a negated >= rejects a NaN angle too.
    if (!lamp_lit(time_of_day, weather) || !(std::fabs(c) >= 0.06f)) return b;
    b.on = true;
    b.c = c;
    if (weather == Weather::Fog) {
        b.strength = 0.5f;
    } else {
        b.strength = time_of_day == TimeOfDay::Night ? 0.3f : 0.2f;
    }
    b.colour = weather == Weather::Fog || weather == Weather::Storm ? 0xF4F4F0 : 0xFFE680;
    // The beam widens as it turns away from side-on: a half height of 10 at |c| = 1, and 47.6 at
    // the cutoff of 0.06.
    b.half_far = 10.0f + 40.0f * (1.0f - std::fabs(c));
    b.far_x = 456.0f + 900.0f * c;
    return b;
}

// The corners go round the wedge, so its sides do not cross. The near edge is 6 high about the
// axis y = 108, matching the half height of 3 that beam_column starts from.
void beam_outline(const Beam& beam, Point out[4]) {
    out[0] = {456.0f, 105.0f};
    out[1] = {456.0f, 111.0f};
    out[2] = {beam.far_x, 108.0f + beam.half_far};
    out[3] = {beam.far_x, 108.0f - beam.half_far};
}

namespace {

// The share of the way to the far end, the half height there and the fade,
// for a logical x.
struct BeamColumn {
    float half;
    float fade;
};

BeamColumn beam_column(const Beam& beam, float x) {
    // For a beam to the left both the difference and the divisor are negative, so u still grows
    // away from the lamp. With c = -0.5 and half_far = 30, x = 231 gives u = 0.5, a half height of
    // 16.5 and a fade of 0.2. The fade reaches 0 at u = 0.625, well before the far end.
    const float u = clampf((x - 456.0f) / (900.0f * beam.c), 0.0f, 1.0f);
    return {std::max(3.0f + (beam.half_far - 3.0f) * u, 0.1f), std::max(0.0f, 1.0f - 1.6f * u)};
}

// On the axis edge is 1 and at the half height it is 0, where 35 percent of the light remains.
// With half = 16.5, fade = 0.2, strength = 0.3 and full coverage, dy = 8.25 gives 0.675 * 0.2 *
// 0.3 = 0.0405. The lane versions repeat these operations in this order; a change here must be
// made in all of them to keep the results equal.
float beam_rule(const Beam& beam, const BeamColumn& col, float dy, float v) {
    const float edge = 1.0f - std::min(1.0f, dy / col.half);
    return std::min(v, 1.0f) * (0.35f + 0.65f * edge) * col.fade * beam.strength;
}

// The rule for n pixels of one row, from the column terms half[k] and
// fade[k], the row's distance dy from the axis and the coverage's part
// vv = min(v, 1), several at a time in the rule's own order; each returns
// how many it did.
#if defined(__SSE2__)
size_t beam_rules4(const float* half, const float* fade, float dy, float vv, float strength, float* out, size_t n) {
    using namespace lanes;
    const F4 d = splat(dy), one = splat(1.0f), v = splat(vv), s = splat(strength);
    const F4 base = splat(0.35f), slope = splat(0.65f);
    size_t k = 0;
    // Stops before a partial group, so nothing past n is read or written; beam_alphas finishes the
    // rest.
    for (; k + 4 <= n; k += 4) {
        const F4 edge = one - min(d / load(half + k), one);
        store(out + k, v * (base + slope * edge) * load(fade + k) * s);
    }
    return k;
}
#endif

#ifdef TIDEWICK_WIDE_LANES
EIGHT_LANES size_t beam_rules8(const float* half, const float* fade, float dy, float vv, float strength, float* out,
                               size_t n) {
    using namespace lanes;
    const F8 d = splat8(dy), one = splat8(1.0f), v = splat8(vv), s = splat8(strength);
    const F8 base = splat8(0.35f), slope = splat8(0.65f);
    size_t k = 0;
    for (; k + 8 <= n; k += 8) {
        const F8 edge = one - min(d / load8(half + k), one);
        store(out + k, v * (base + slope * edge) * load8(fade + k) * s);
    }
    return k;
}

#if defined(__GNUC__) && !defined(__clang__)
// The compiler's own sixteen-lane headers draw a false warning of an
// unset value.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
SIXTEEN_LANES size_t beam_rules16(const float* half, const float* fade, float dy, float vv, float strength, float* out,
                                  size_t n) {
    using namespace lanes;
    const F16 d = splat16(dy), one = splat16(1.0f), v = splat16(vv), s = splat16(strength);
    const F16 base = splat16(0.35f), slope = splat16(0.65f);
    size_t k = 0;
    for (; k + 16 <= n; k += 16) {
        const F16 edge = one - min(d / load16(half + k), one);
        store(out + k, v * (base + slope * edge) * load16(fade + k) * s);
    }
    return k;
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif

// The column terms come from a table made once per fill (the halves, then
// the fades), the row's distance from the axis once per row.
struct BeamShader {
    Canvas& canvas;
    const Beam& beam;
    const float* half;
    const float* fade;
    // No real row has this value, so the first pixel or run always works out dy.
    size_t row = SIZE_MAX;
    float dy = 0.0f;

    void start_row(size_t r) {
        if (r != row) {
            row = r;
            dy = std::fabs((float(r) + 0.5f) / canvas.scale - 108.0f);
        }
    }
    void operator()(size_t i, size_t col, size_t r, float v) {
        start_row(r);
        blend_pixel(canvas, i, beam.colour, beam_rule(beam, BeamColumn{half[col], fade[col]}, dy, v));
    }
    // A run of equal coverage: skipped where the scenery covers the beam
    // whole, and worked out and blended several pixels at a time.
    void run(size_t i, size_t col, size_t r, size_t count, float v) {
        // Only mask mode Keep takes the block path; in other modes blend_pixel handles the pixels
        // singly.
        if (canvas.mask_mode != MaskMode::Keep) {
            for (size_t k = 0; k < count; ++k) (*this)(i + k, col + k, r, v);
            return;
        }
        start_row(r);
        blend_runs::blend_run_by_pixel(canvas, i, count, beam.colour, [&](size_t from, size_t n, float* out) {
            // from counts from the start of the run, while the tables are indexed by canvas
            // column, hence the added col.
            beam_alphas(beam, half + col + from, fade + col + from, dy, v, out, n);
        });
    }
};

}  // namespace

// beam_alphas picks its path from this number alone, so it may be lowered but not raised above the
// lanes the processor has.
int beam_lane_count = std::min(16, lanes::lane_width());

void beam_alphas(const Beam& beam, const float* half, const float* fade, float dy, float v, float* out, size_t n) {
    size_t k = 0;
#if defined(__SSE2__)
    const float vv = std::min(v, 1.0f);
    const int width = beam_lane_count;
#ifdef TIDEWICK_WIDE_LANES
    // Each width takes over where the wider one stopped: for n = 31 at width 16 the steps do 16, 8
    // and 4 pixels, and the plain loop does the last 3.
    if (width >= 16) k = beam_rules16(half, fade, dy, vv, beam.strength, out, n);
    if (width >= 8) k += beam_rules8(half + k, fade + k, dy, vv, beam.strength, out + k, n - k);
#endif
    if (width >= 4) k += beam_rules4(half + k, fade + k, dy, vv, beam.strength, out + k, n - k);
#endif
    for (; k < n; ++k) out[k] = beam_rule(beam, BeamColumn{half[k], fade[k]}, dy, v);
}

// Works out the column terms afresh for one point, but shares beam_column and beam_rule with the
// fill, so both follow the same formula.
float beam_alpha(const Beam& beam, float x, float y, float v) {
    return beam_rule(beam, beam_column(beam, x), std::fabs(y - 108.0f), v);
}

void draw_beam(Canvas& canvas, const Beam& beam) {
    if (!beam.on) return;
    // One block holds both tables, the fades starting at canvas.width. The shader keeps bare
    // pointers into it, so it must live and keep its size until the fill is done.
    std::vector<float> columns(2 * canvas.width);
    float* half = columns.data();
    float* fade = columns.data() + canvas.width;
    for (size_t col = 0; col < canvas.width; ++col) {
        const BeamColumn c = beam_column(beam, (float(col) + 0.5f) / canvas.scale);
        half[col] = c.half;
        fade[col] = c.fade;
    }
    Point outline[4];
    beam_outline(beam, outline);
    canvas.tint.raw = true;
    rasterise_polygon(canvas, std::span<const Point>(outline, 4), BeamShader{canvas, beam, half, fade});
    canvas.tint.raw = false;
}

}  // namespace sea_detail
