// In front of the island: the boat at the jetty, the seal, the albatross
// and the gulls, the tossed fish, foam and spray, the periscope, the notes,
// the saucer, then the rain, the lightning and the lamp's flash.
#include "gfx/picture/weather_fx.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>

#include "gfx/engine/blend_runs.h"
#include "gfx/engine/shapes.h"
#include "gfx/picture/figures.h"
#include "gfx/picture/layers.h"
#include "world/rng.h"
#include "world/tick_time.h"
#include "world/world.h"

namespace {

constexpr float PI = 3.1415927f;

void polygon(Canvas& canvas, std::initializer_list<Point> points, Colour colour, float alpha = 1.0f) {
    fill_polygon(canvas, std::span<const Point>(points.begin(), points.size()), colour, alpha);
}

void circle(Canvas& canvas, float x, float y, float r, Colour colour, float alpha = 1.0f) {
    fill_ellipse(canvas, x, y, r, r, colour, alpha);
}

// a - b, or 0 when b is larger.
uint32_t less_or_zero(uint32_t a, uint32_t b) { return a > b ? a - b : 0u; }

// Truncation toward zero into i32, saturating; not a number gives 0.
int32_t trunc_i32(float v) {
    if (!(v == v)) return 0;
    if (v <= -2147483648.0f) return INT32_MIN;
    if (v >= 2147483648.0f) return INT32_MAX;
    return int32_t(v);
}

void draw_boat(const World& world, Canvas& canvas) {
    const Boat& boat = world.boat;
    const float d = boat.state == 2 ? -1.0f : 1.0f;
    const float b = 1.2f * std::sin(tick_time(world.tick, 9.0 * TURN) / 9.0f);
    const float bx = boat.x + 40.0f;
    polygon(canvas,
            {{bx - 40.0f * d, 408.0f + b}, {bx + 41.0f * d, 408.0f + b}, {bx + 34.0f * d, 421.0f + b},
             {bx - 36.0f * d, 421.0f + b}},
            0xc8362c);
    polygon(canvas,
            {{bx - 37.0f * d, 414.0f + b}, {bx + 37.5f * d, 414.0f + b}, {bx + 36.0f * d, 417.0f + b},
             {bx - 36.5f * d, 417.0f + b}},
            0xf6f6f2);
    polygon(canvas,
            {{bx - 36.4f * d, 417.0f + b}, {bx + 36.0f * d, 417.0f + b}, {bx + 34.0f * d, 421.0f + b},
             {bx - 36.0f * d, 421.0f + b}},
            0x1a2440);
    fill_rect(canvas, std::fmin(bx - 40.0f * d, bx + 41.0f * d), 407.0f + b, 81.0f, 1.6f, 0x8a2018);
    const float cx = std::fmin(bx - 16.0f * d, bx + 6.0f * d);
    fill_rounded_rect(canvas, cx, 396.0f + b, 22.0f, 12.0f, 1.2f, 0xf6f6f2);
    fill_rect(canvas, cx - 1.0f, 395.0f + b, 24.0f, 1.6f, 0x9aa0a8);

    // Lit cabin windows shine whatever the light of the hour.
    const bool night = world.time_of_day == TimeOfDay::Night;
    const bool raw_before = canvas.tint.raw;
    canvas.tint.raw = night;
    for (const float k : {-12.0f, -5.0f, 2.0f}) {
        fill_rounded_rect(canvas, bx - 2.0f + k * d, 399.0f + b, 4.0f, 4.0f, 0.8f, night ? 0xffe27a : 0x3a6a9a);
    }
    canvas.tint.raw = raw_before;

    fill_rect(canvas, bx - 2.0f - 8.0f * d, 388.0f + b, 4.0f, 8.0f, 0x30343c);
    fill_rect(canvas, bx - 2.0f - 8.0f * d, 389.5f + b, 4.0f, 1.6f, 0xc8362c);
    stroke_line(canvas, bx + 14.0f * d, 408.0f + b, bx + 14.0f * d, 384.0f + b, 0.4f, 0x8a6238, 1.0f);
    polygon(canvas,
            {{bx + 14.0f * d, 384.0f + b}, {bx + 7.0f * d, 385.5f + std::sin(tick_angle(world.tick, 0.3f)) + b},
             {bx + 14.0f * d, 387.5f + b}},
            0x3a6a9a);
    circle(canvas, bx + 24.0f * d, 402.0f + b, 2.2f, 0xeab48c);
    fill_rounded_rect(canvas, bx + 24.0f * d - 2.6f, 403.5f + b, 5.2f, 5.0f, 1.2f, 0xe8c040);
    fill_ellipse(canvas, bx + 24.0f * d, 400.4f + b, 2.6f, 1.1f, 0xe8c040, 1.0f);
    fill_ellipse(canvas, bx + 38.0f * d, 421.0f + b, 6.0f, 1.0f, 0xf6f6f2, 0.7f);
}

// A seal's head in the water: the head, its muzzle, two eyes and the ring
// of ripple around its neck, at the positions the caller works out.
struct SealHead {
    float x, y;              // head centre
    float muzzle_x, muzzle_y;
    float eye1_x, eye1_y;
    float eye2_x, eye2_y;
    float ripple_y;
};

void draw_seal_head(Canvas& canvas, const SealHead& h) {
    circle(canvas, h.x, h.y, 3.6f, 0x6c7480);
    fill_ellipse(canvas, h.muzzle_x, h.muzzle_y, 1.9f, 1.5f, 0x8a929c, 1.0f);
    circle(canvas, h.eye1_x, h.eye1_y, 0.6f, 0x1c1e24);
    circle(canvas, h.eye2_x, h.eye2_y, 0.6f, 0x1c1e24);
    fill_ellipse(canvas, h.x, h.ripple_y, 6.5f, 1.0f, 0xf6f6f2, 0.6f);
}

void draw_seal_visit(const World& world, Canvas& canvas) {
    const Seal& seal = world.seal;
    const uint32_t c = seal.counter;
    if (seal.state == 1) {
        draw_seal(canvas, 104.0f, 392.0f, seal.clap_ticks != 0 ? 2 : 1, world.tick, false);
    } else if (seal.state == 0 && seal.visit == 0) {
        if (c < 31) {
            draw_seal_head(canvas, {104.0f, 435.0f, 101.2f, 435.6f, 99.8f, 435.2f, 102.6f, 433.8f, 438.2f});
        } else {
            const float u = float(c - 30) / 16.0f;
            draw_seal(canvas, 104.0f, 438.0f - 46.0f * u - 12.0f * std::sin(PI * u), 1, world.tick, false);
        }
    } else if (seal.state == 0 && seal.visit == 1) {
        // The head bobs up through the water line, which hides what lies below it.
        canvas.clip_bottom = 439.5f;
        const uint32_t k = std::min(less_or_zero(160, c), c);
        const float e = std::fmin(float(k) / 14.0f, 1.0f);
        const float yh = 446.0f - 8.0f * e;
        const float s = (c / 40) % 2 == 0 ? 1.0f : -1.0f;
        draw_seal_head(canvas, {164.0f, yh - 3.0f, 164.0f + 2.8f * s, yh - 2.4f, 164.0f + 4.2f * s, yh - 2.8f,
                                164.0f + 1.4f * s, yh - 4.2f, yh + 0.2f});
        canvas.clip_bottom = 480.0f;
    } else if (seal.state == 2) {
        if (c < 13) {
            const float u = float(c) / 12.0f;
            draw_seal(canvas, 104.0f, 392.0f + 46.0f * (u * u) - 8.0f * std::sin(PI * u), 1, world.tick, false);
        } else {
            const float x = 104.0f + 0.8f * float(c - 12);
            draw_seal_head(canvas, {x, 435.0f, x + 2.8f, 435.6f, x + 4.2f, 435.2f, x + 1.4f, 433.8f, 438.2f});
        }
    }
}

void draw_albatross(const World& world, Canvas& canvas) {
    const float x = world.albatross.x;
    const float y = world.albatross.y;
    constexpr Colour WHITE_ = 0xf6f6f2, DARK = 0x4a4e58, BEAK = 0xf0c0a0;
    if (world.albatross.state == 1) {
        stroke_line(canvas, x - 1.5f, y - 3.0f, x - 1.8f, y, 0.35f, 0xe8a0a0, 1.0f);
        stroke_line(canvas, x + 1.5f, y - 3.0f, x + 1.2f, y, 0.35f, 0xe8a0a0, 1.0f);
        fill_ellipse(canvas, x, y - 7.0f, 5.0f, 4.4f, WHITE_, 1.0f);
        polygon(canvas, {{x - 1.0f, y - 10.5f}, {x + 6.5f, y - 7.5f}, {x + 8.5f, y - 4.0f}, {x + 1.0f, y - 4.5f}},
                DARK);
        const float h = std::fmax(0.6f * std::sin(tick_angle(world.tick, 0.05f)), 0.0f);
        circle(canvas, x - 3.6f, y - 12.0f + h, 2.7f, WHITE_);
        polygon(canvas, {{x - 5.6f, y - 12.8f + h}, {x - 11.0f, y - 11.2f + h}, {x - 5.6f, y - 10.8f + h}}, BEAK);
        circle(canvas, x - 4.4f, y - 12.6f + h, 0.5f, 0x1c1e24);
        return;
    }
    const float s = std::sin(tick_angle(world.tick, 0.25f));
    polygon(canvas,
            {{x, y - 1.2f}, {x - 9.0f, y - 1.5f - 4.0f * s}, {x - 19.0f, y + 1.5f - 5.0f * s},
             {x - 9.0f, y + 1.2f - 4.0f * s}, {x, y + 1.6f}},
            DARK);
    polygon(canvas,
            {{x, y - 1.2f}, {x + 9.0f, y - 1.5f - 4.0f * s}, {x + 19.0f, y + 1.5f - 5.0f * s},
             {x + 9.0f, y + 1.2f - 4.0f * s}, {x, y + 1.6f}},
            DARK);
    fill_ellipse(canvas, x, y + 0.5f, 6.5f, 2.4f, WHITE_, 1.0f);
    circle(canvas, x + 6.0f, y - 0.6f, 2.0f, WHITE_);
    polygon(canvas, {{x + 7.4f, y - 1.4f}, {x + 12.0f, y - 0.2f}, {x + 7.4f, y + 0.6f}}, BEAK);
}

void draw_gulls(const World& world, Canvas& canvas, Colour g) {
    const float beat = tick_angle(world.tick, 0.5f);
    for (size_t i = 0; i < world.gulls.size(); ++i) {
        const Gull& gull = world.gulls[i];
        float x = gull.x, y = gull.y;
        // A gull faces the way it flies: leaving ones fly off to the left,
        // circling ones (phase rising) go left along the near half.
        float dir = -1.0f;
        if (!gull.leaving) {
            x = gull.centre_x + gull.radius * std::cos(gull.phase);
            y = gull.centre_y + 0.4f * gull.radius * std::sin(gull.phase);
            if (std::sin(gull.phase) <= 0.0f) dir = 1.0f;
        }
        draw_bird(canvas, x, y, std::sin(beat + 1.3f * float(i)), 4.0f, g, dir);
    }
    const GullBomb& bomb = world.gull_bomb;
    if (bomb.state != 2) {
        draw_bird(canvas, bomb.gull_x, bomb.gull_y, std::sin(tick_angle(world.tick, 0.6f)), 5.5f, g);
        if (bomb.state == 1) fill_ellipse(canvas, bomb.bomb_x, bomb.bomb_y, 1.2f, 1.9f, 0xf4f4f0, 1.0f);
    }
    const GullThief& thief = world.gull_thief;
    if (thief.stolen) {
        const float x = thief.x, y = thief.y;
        if (*thief.stolen) {
            const std::string& prop = **thief.stolen;
            if (prop == "fish" || prop == "bigfish") {
                draw_fish(canvas, x - 4.0f, y + 4.5f, x + 5.0f, y + 5.5f, 1.8f, 0xb4c0c8);
            } else if (prop == "sandwich") {
                fill_rounded_rect(canvas, x - 3.0f, y + 3.0f, 6.0f, 3.0f, 0.8f, 0xd8b070);
            } else {
                circle(canvas, x, y + 4.0f, 1.8f, 0xc8a064);
            }
        }
        // The thief only ever flies leftwards, toward the keeper and away.
        draw_bird(canvas, x, y, std::sin(tick_angle(world.tick, 0.7f)), 5.5f, g, -1.0f);
    }
}

void draw_tossed_fish(const FishToss& f, Canvas& canvas) {
    const float u = float(f.t) / 16.0f;
    const float x = f.start_x + (f.target_x - f.start_x) * u;
    float y = f.start_y + (f.target_y - f.start_y) * u;
    y -= 22.0f * std::sin(PI * u);
    const float th = 9.0f * u;
    draw_fish(canvas, x + 4.0f * std::cos(th), y + 4.0f * std::sin(th), x - 4.0f * std::cos(th),
              y - 4.0f * std::sin(th), 1.7f, 0xb4c0c8);
}

// Foam along the shore, the storm's bursts, the rings round the jetty
// posts and the spray, all in the foam colour as it is.
void draw_foam_and_spray(const World& world, Canvas& canvas, Colour w) {
    canvas.tint.raw = true;
    const uint32_t seed = (world.tick / 5) * 0x85EBCA77u ^ 0x12345678u;
    const bool storm = world.weather == Weather::Storm;
    for (uint32_t k = 0;; ++k) {
        const float x = 90.0f + 3.6f * float(k);
        if (!(x < 640.0f)) break;
        const uint32_t h = hash_bits(k * 0x9E3779B1u ^ seed);
        const uint32_t r = h % 3;
        if (r != 0) {
            fill_ellipse(canvas, x, 428.5f - 0.7f * float(r), 2.2f + 0.5f * float(h % 4), 0.75f, w, 0.85f);
        }
        if (storm && h % 23 == 0) {
            const float hb = float(h % 30 + 10);
            for (uint32_t j = 0; j < 10; ++j) {
                const float u1 = hash_unit(j * 0x9E3779B1u ^ (k * 0x85EBCA77u ^ 0x12345678u));
                const float u2 = hash_unit(j * 0x9E3779B1u ^ ((k + 1) * 0x85EBCA77u ^ 0x12345678u));
                circle(canvas, x - 5.5f + 11.0f * u1, 428.0f - hb * u2, 0.8f, w, 0.8f);
            }
        }
    }
    const uint32_t q = world.tick / 6;
    for (const uint32_t xp : {32u, 56u, 80u, 104u}) {
        if ((q + xp) % 3 == 0) continue;
        fill_ellipse(canvas, float(xp) + 2.2f, 428.2f, 5.0f, 0.8f, w, 0.8f);
    }
    for (const Particle& p : world.particles) {
        circle(canvas, p.x, p.y, 1.1f, w, 0.9f * (1.0f - float(p.age) / 34.0f));
    }
    canvas.tint.raw = false;
}

void draw_periscope(const Periscope& p, Canvas& canvas) {
    const uint32_t a = p.t;
    const uint32_t m = std::min(less_or_zero(220, a), a);
    const float h = std::fmin(0.5f * float(m), 15.0f);
    if (!(h > 0.5f)) return;
    const float s = (a / 36) % 2 == 0 ? 1.0f : -1.0f;
    stroke_line(canvas, 330.0f, 450.0f, 330.0f, 450.0f - h, 1.1f, 0x58606a, 1.0f);
    stroke_line(canvas, 330.0f, 450.0f - h, 330.0f + 4.0f * s, 450.0f - h, 1.6f, 0x58606a, 1.0f);
    circle(canvas, 330.0f + 5.0f * s, 450.0f - h, 1.3f, 0x9ad8f0);
    fill_ellipse(canvas, 330.0f, 450.0f, 5.0f, 0.9f, 0xf6f6f2, 0.7f);
}

void draw_notes(const World& world, Canvas& canvas) {
    // Pale and shining at night, dark ink by day.
    const bool night = world.time_of_day == TimeOfDay::Night;
    canvas.tint.raw = night;
    const Colour c = night ? 0xf4f4f0 : 0x20242c;
    for (const Puff& n : world.notes) {
        const float f = 1.0f - float(n.age) / 60.0f;
        const float x = n.x, y = n.y;
        fill_ellipse(canvas, x, y, 1.7f, 1.3f, c, f);
        polygon(canvas, {{x + 1.0f, y - 6.0f}, {x + 1.7f, y - 6.0f}, {x + 1.7f, y}, {x + 1.0f, y}}, c, f);
        polygon(canvas, {{x + 1.0f, y - 6.0f}, {x + 4.0f, y - 4.6f}, {x + 1.0f, y - 3.8f}}, c, f);
    }
    canvas.tint.raw = false;
}

void draw_saucer(const Ufo& ufo, Canvas& canvas) {
    const uint32_t age = ufo.t;
    const float a = float(age);
    float x, y, beam = 0.0f;
    if (age < 60) {
        const float v = 1.0f - a / 60.0f;
        x = 700.0f - 357.0f * (1.0f - v * v) + 14.0f * v * std::sin(0.5f * a);
        y = 40.0f + 136.0f * (1.0f - v * v);
    } else if (age < 220) {
        x = 343.0f + 2.0f * std::sin(0.1f * a);
        y = 176.0f + 1.5f * std::sin(0.17f * a);
        if (age >= 90 && age < 180) beam = 1.0f;
    } else {
        const float w = (a - 220.0f) / 30.0f;
        x = 343.0f - 420.0f * (w * w);
        y = 176.0f - 190.0f * (w * w);
    }
    draw_ufo(canvas, x, y, std::max(age, 1u), beam);
    if (age >= 100 && age < 180) {
        // The prize carrot rises from the garden into the beam.
        const float v = (a - 100.0f) / 80.0f;
        const float cy = 312.0f + (y + 6.0f - 312.0f) * v;
        polygon(canvas, {{x - 1.8f, cy}, {x + 1.8f, cy}, {x, cy + 8.0f}}, 0xe8742c);
        stroke_line(canvas, x, cy, x - 1.5f, cy - 3.5f, 0.45f, 0x3c9a3c, 1.0f);
        stroke_line(canvas, x, cy, x + 1.5f, cy - 3.5f, 0.45f, 0x3c9a3c, 1.0f);
    }
}

void draw_rain(const World& world, Canvas& canvas, Colour colour) {
    const bool storm = world.weather == Weather::Storm;
    const float k = storm ? 0.9f : 0.4f;
    const uint32_t n = storm ? 340 : 180;
    canvas.tint.raw = true;
    // Each streak's pixels are asked for while the one before is painted.
    RainStreak next = rain_streak(0, world.tick, k, world.wind);
    for (uint32_t i = 0; i < n; ++i) {
        const RainStreak s = next;
        if (i + 1 < n) {
            next = rain_streak(i + 1, world.tick, k, world.wind);
            fetch_line(canvas, next.x, next.y, next.x + next.dx, next.y + 7.0f);
        }
        stroke_line(canvas, s.x, s.y, s.x + s.dx, s.y + 7.0f, 0.225f, colour, 0.5f);
    }
    canvas.tint.raw = false;
}

// Every pixel moves toward white, whatever the mask and the tint:
// mix_colour(p, 0xffffff, 115), as many pixels at a time as the processor
// has lanes for, since this pass over the whole picture is most of a
// lightning frame.
void flash_canvas(Canvas& canvas) {
    mark_painted_all(canvas);
    blend_runs::mix_all_toward(canvas.pixels.data(), canvas.pixels.size(), 0xffffff, 115);
}

void draw_lightning(const World& world, Canvas& canvas) {
    flash_canvas(canvas);
    // tick + flash_ticks stays the same through one flash, so the bolt does
    // not jump aside between its two showings when they straddle the turn
    // of a 50-tick block.
    float x = lightning_x(world.tick + world.flash_ticks);
    float y = 20.0f;
    canvas.tint.raw = true;
    for (;;) {
        const uint32_t key = uint32_t(trunc_i32(x)) * 0x9E3779B1u ^ uint32_t(trunc_i32(y)) * 0x85EBCA77u ^ 0x12345678u;
        const float xn = x + 21.0f * hash_unit(key) - 10.0f;
        const float yn = y + 14.0f;
        stroke_line(canvas, x, y, xn, yn, 0.8f, 0xffffff, 1.0f);
        x = xn;
        y = yn;
        if (yn >= 200.0f) break;
    }
    canvas.tint.raw = false;
}

void draw_lamp_flash(const World& world, Canvas& canvas) {
    const float s = std::sin(world.beam_angle);
    if (!(s > 0.75f)) return;
    const float f = (s - 0.75f) * 4.0f;
    fill_glow(canvas, 456.0f, 108.0f, 14.0f + 46.0f * f, 0xfffbe0, 0.5f + 0.45f * f);
    canvas.tint.raw = true;
    circle(canvas, 456.0f, 108.0f, 3.0f + 2.0f * f, 0xffffff);
    canvas.tint.raw = false;
}

}  // namespace

RainStreak rain_streak(uint32_t i, uint32_t tick, float k, float wind) {
    const uint32_t h = i * 0x9E3779B1u;
    // The tick is reduced by the whole period of each term before it becomes
    // a float: a float tick of a long run would snap the streaks into bands.
    // 11 units a tick repeat every 480 ticks down the picture; the wind's 3.2
    // (rain) or 7.2 (storm) units a tick both repeat every 800 across it.
    const float tx = float(tick % 800);
    const float ty = float(tick % 480);
    float x = std::fmod(640.0f * hash_unit(h ^ 0xD315E565u) + 8.0f * k * wind * tx, 640.0f);
    if (x < 0.0f) x += 640.0f;
    const float y = std::fmod(480.0f * hash_unit(h ^ 0x55392BECu) + 11.0f * ty, 480.0f);
    return {x, y, 6.4f * k * wind};
}

float lightning_x(uint32_t tick) {
    // Signed division of the tick seen as i32; the product then wraps as an
    // unsigned one.
    const int32_t q = int32_t(tick) / 50;
    return 120.0f + 400.0f * hash_unit(uint32_t(q) * 0x9E3779B1u ^ 0x8FAEA22Bu);
}

void draw_foreground_sea_and_weather(const World& world, Canvas& canvas, const Palette& palette) {
    const Colour gull = world.time_of_day == TimeOfDay::Night ? 0xb8bcc4 : 0xf6f6f2;
    const Colour foam = mix_colour(palette.sea_top, 0xffffff, palette.night_level > 0.5f ? 115 : 230);
    const Colour rain = mix_colour(palette.sky_horizon, 0xffffff, 115);

    if (world.boat.state != 255) draw_boat(world, canvas);
    if (world.seal.visit != 2) draw_seal_visit(world, canvas);
    if (world.albatross.visit != 2) draw_albatross(world, canvas);
    draw_gulls(world, canvas, gull);
    if (world.fish_toss.active) draw_tossed_fish(world.fish_toss, canvas);
    draw_foam_and_spray(world, canvas, foam);
    if (world.periscope.active) draw_periscope(world.periscope, canvas);
    draw_notes(world, canvas);
    if (world.ufo.active) draw_saucer(world.ufo, canvas);
    if (world.weather == Weather::Rain || world.weather == Weather::Storm) draw_rain(world, canvas, rain);
    if (world.flash_ticks != 0 && world.flash_ticks % 2 == 0) draw_lightning(world, canvas);
    if (lamp_lit(world.time_of_day, world.weather)) draw_lamp_flash(world, canvas);
}
