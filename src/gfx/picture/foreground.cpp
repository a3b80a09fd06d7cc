// The life on and around the island, in front of the scenery: smoke, vane,
// flag, washing, droppings, butterfly, cat, crab, penguins, the flying cap,
// the keeper and the gallery railing in front of him.
#include "gfx/picture/foreground.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <span>

#include "gfx/picture/figures.h"
#include "gfx/picture/keeper.h"
#include "gfx/picture/layers.h"
#include "gfx/engine/shapes.h"
#include "world/tick_time.h"
#include "world/world.h"

namespace {

constexpr float PI = 3.1415927f;

// The list's storage lasts until the call returns, so the span is valid only for that long.
void polygon(Canvas& canvas, std::initializer_list<Point> points, Colour colour, float alpha = 1.0f) {
    fill_polygon(canvas, std::span<const Point>(points.begin(), points.size()), colour, alpha);
}

// Wind on cloth: how far the flag and the washing are lifted, 0..1.
float cloth_lift(float ws) { return std::fmin(2.6f * std::fabs(ws), 1.0f); }

// A puff grows and thins with age: at 55 it is about 7.2 by 5.4 with alpha 0.25, and at 110 the
// alpha reaches 0.
void draw_smoke(const World& world, Canvas& canvas) {
    for (const Puff& p : world.smoke) {
        const float age = float(p.age);
        fill_ellipse(canvas, p.x, p.y, 2.6f + age / 12.0f, 2.0f + age / 16.0f, 0xc8ccd0,
                     0.5f * (1.0f - age / 110.0f));
    }
}

void draw_vane(Canvas& canvas, float ws, uint32_t tick) {
    // The slow sine keeps the vane stirring in a calm; the clamp stops it at full length in a
    // strong wind.
    const float s = std::clamp(2.2f * ws + 0.25f * std::sin(tick_angle(tick, 0.02f)), -1.0f, 1.0f);
    const float sigma = s < 0.0f ? -1.0f : 1.0f;  // a zero s points right
    // Half the shaft's length, from 1.75 to 7. The floor keeps the arrow from vanishing as it
    // swings through zero.
    const float d = 7.0f * std::fmax(std::fabs(s), 0.25f) * sigma;
    constexpr Colour IRON = 0x30343c;
    stroke_line(canvas, 226.0f - d, 213.0f, 226.0f + d, 213.0f, 0.4f, IRON, 1.0f);
    polygon(canvas, {{226.0f + d, 210.6f}, {226.0f + d + 3.4f * sigma, 213.0f}, {226.0f + d, 215.4f}}, IRON);
    polygon(canvas,
            {{226.0f - d, 213.0f}, {226.0f - d - 2.4f * sigma, 210.4f}, {226.0f - d - 2.4f * sigma, 215.6f}},
            IRON);
}

void draw_flag(Canvas& canvas, float ws, uint32_t tick) {
    // 1 from a wind of about 0.385 in either direction.
    const float e = cloth_lift(ws);
    const float dir = ws < 0.0f ? -1.0f : 1.0f;
    const float wave = tick_angle(tick, 0.35f);
    float x[6], top[6], h[6];
    for (int i = 0; i <= 5; ++i) {
        const float u = float(i) / 5.0f;
        x[i] = 526.0f + 19.0f * dir * e * u;
        // In weak wind the free end droops by up to 13; in strong wind the ripple takes over. The
        // factor u holds the edge at the pole still, and the 4u lag sends the ripple outwards.
        top[i] = 248.0f + 13.0f * u * (1.0f - e) + 1.6f * e * u * std::sin(wave - 4.0f * u);
        h[i] = 11.0f - 2.0f * u * (1.0f - e);
    }
    for (int i = 0; i < 5; ++i) {
        const int j = i + 1;
        polygon(canvas, {{x[i], top[i]}, {x[j], top[j]}, {x[j], top[j] + h[j]}, {x[i], top[i] + h[i]}},
                0x2c4a9a);
        // The stripe takes 38 to 62 percent of the height of the same columns, so it bends with
        // the cloth.
        polygon(canvas,
                {{x[i], top[i] + 0.38f * h[i]},
                 {x[j], top[j] + 0.38f * h[j]},
                 {x[j], top[j] + 0.62f * h[j]},
                 {x[i], top[i] + 0.62f * h[i]}},
                0xf4f4f0);
    }
}

void draw_washing(Canvas& canvas, float ws, uint32_t tick) {
    const float e = cloth_lift(ws);
    const float flap = tick_angle(tick, 0.2f);
    float px = 272.0f, py = 281.0f;
    for (int i = 1; i <= 10; ++i) {
        const float fi = float(i);
        const float nx = 272.0f + 4.7f * fi;
        // The same sagging curve as yc below, with u = i / 10. Change both together, or the
        // washing leaves the line.
        const float ny = 281.0f + 3.0f * std::sin(PI * fi / 10.0f);
        stroke_line(canvas, px, py, nx, ny, 0.2f, 0xe8e4d8, 1.0f);
        px = nx;
        py = ny;
    }
    constexpr float HANG[4] = {0.2f, 0.42f, 0.62f, 0.82f};
    for (int k = 0; k < 4; ++k) {
        const float u = HANG[k];
        const float xc = 272.0f + 47.0f * u;
        const float yc = 281.0f + 3.0f * std::sin(PI * u);
        // Sideways shift of the lower edges: a steady lean with the wind plus a flap of 1 to 4
        // units. Upper edges leave b out and so stay on the line.
        const float b = 8.0f * ws + (1.0f + 3.0f * e) * std::sin(flap + 1.7f * float(k));
        if (k == 0) {
            constexpr Colour SHIRT = 0xf4f4f0;
            polygon(canvas, {{xc - 4.0f, yc}, {xc + 4.0f, yc}, {xc + 4.5f + b, yc + 11.0f}, {xc - 4.5f + b, yc + 11.0f}},
                    SHIRT);
            polygon(canvas,
                    {{xc - 4.0f, yc}, {xc - 7.5f + b / 2.0f, yc + 4.5f}, {xc - 5.0f + b / 2.0f, yc + 6.0f},
                     {xc - 3.0f, yc + 3.0f}},
                    SHIRT);
            polygon(canvas,
                    {{xc + 4.0f, yc}, {xc + 7.5f + b / 2.0f, yc + 4.5f}, {xc + 5.0f + b / 2.0f, yc + 6.0f},
                     {xc + 3.0f, yc + 3.0f}},
                    SHIRT);
        } else if (k == 1) {
            constexpr Colour TROUSERS = 0xc8362c;
            polygon(canvas, {{xc - 3.6f, yc}, {xc + 3.6f, yc}, {xc + 3.6f + b, yc + 5.0f}, {xc - 3.6f + b, yc + 5.0f}},
                    TROUSERS);
            polygon(canvas,
                    {{xc - 3.6f + 0.4f * b, yc + 4.0f}, {xc - 0.4f + 0.4f * b, yc + 4.0f},
                     {xc - 0.8f + b, yc + 14.0f}, {xc - 3.4f + b, yc + 14.0f}},
                    TROUSERS);
            polygon(canvas,
                    {{xc + 0.4f + 0.4f * b, yc + 4.0f}, {xc + 3.6f + 0.4f * b, yc + 4.0f},
                     {xc + 3.6f + b, yc + 14.0f}, {xc + 1.0f + b, yc + 14.0f}},
                    TROUSERS);
        } else {
            constexpr Colour SOCK = 0xe8e0d0;
            polygon(canvas,
                    {{xc - 1.3f, yc}, {xc + 1.3f, yc}, {xc + 1.3f + 0.6f * b, yc + 6.0f},
                     {xc - 1.3f + 0.6f * b, yc + 6.0f}},
                    SOCK);
            stroke_line(canvas, xc + 0.6f * b, yc + 6.0f, xc + 2.4f + 0.6f * b, yc + 6.2f, 1.3f, SOCK, 1.0f);
        }
        // The peg comes last, to sit over the cloth.
        fill_rect(canvas, xc - 0.4f, yc - 1.2f, 0.8f, 2.4f, 0x8a6238);
    }
}

void draw_droppings(const World& world, Canvas& canvas) {
    for (const Puff& p : world.splats) {
        // Fades evenly over 1600 ticks; an age of 400 gives 0.75.
        const float a = std::fmin(1.0f - float(p.age) / 1600.0f, 1.0f);
        fill_ellipse(canvas, p.x, p.y - 0.4f, 3.0f, 0.9f, 0xf4f4f0, a);
        fill_ellipse(canvas, p.x + 1.6f, p.y - 0.9f, 0.7f, 0.7f, 0xf4f4f0, a);
    }
}

void draw_butterfly(const Butterfly& butterfly, Canvas& canvas) {
    const uint32_t age = butterfly.t;
    const float tb = float(age);
    // Ticks to the nearer end of its visit; 0 from age 700 on.
    const uint32_t m = std::min(age < 700u ? 700u - age : 0u, age);
    // 1 at either end of the visit and 0 from 120 ticks inside it. At age 30 it is 0.75, which
    // puts the butterfly 165 right of its usual path and 45 above, so it comes from and leaves to
    // the upper right.
    const float d = 1.0f - std::fmin(float(m) / 120.0f, 1.0f);
    const float px = 343.0f + 46.0f * std::sin(0.013f * tb) + 8.0f * std::sin(0.09f * tb);
    const float py = 298.0f + 10.0f * std::sin(0.021f * tb) + 4.0f * std::sin(0.11f * tb);
    const float bx = px + 220.0f * d;
    const float by = py + -60.0f * d;
    // Half the wingspan, kept between 0.48 and 2.4 so that the wings never close to nothing.
    const float w = 2.4f * (0.2f + 0.8f * std::fabs(std::sin(0.9f * tb)));
    polygon(canvas, {{bx, by}, {bx - w, by - 2.2f}, {bx - 0.9f * w, by + 1.4f}}, 0xf0a030);
    polygon(canvas, {{bx, by}, {bx + w, by - 2.2f}, {bx + 0.9f * w, by + 1.4f}}, 0xf0c040);
    stroke_line(canvas, bx, by - 1.0f, bx, by + 1.2f, 0.2f, 0x1c1e24, 1.0f);
}

void draw_penguins(const World& world, Canvas& canvas) {
    for (size_t i = 0; i < world.penguins.size(); ++i) {
        const std::optional<PenguinSpot> s = penguin_spot(i, world.penguins[i]);
        // Facing left suits the path, whose runs all lead towards smaller x.
        if (s) draw_penguin(canvas, s->x, s->y, s->phase, -1.0f);
    }
}

void draw_flying_cap(const Hat& hat, Canvas& canvas) {
    const Frame frame{hat.x, hat.y - 1.0f, 1.0f, std::cos(hat.spin), std::sin(hat.spin)};
    draw_cap(canvas, frame, 0.0f, 0.8f);
}

void draw_railing(Canvas& canvas) {
    constexpr Colour RAIL = 0x20242c;
    // Thirteen posts from 422 to 490, inside rails that run from 421 to 491.
    for (int k = 0; k <= 12; ++k) fill_rect(canvas, 422.0f + 5.6f * float(k), 113.0f, 0.8f, 15.0f, RAIL);
    fill_rect(canvas, 421.0f, 112.4f, 70.0f, 1.5f, RAIL);
    fill_rect(canvas, 421.0f, 120.0f, 70.0f, 0.8f, RAIL);
}

}  // namespace

// Turns a distance walked into a place by using up the runs of the path in turn. For p = 40 the
// first run takes about 35, and the remaining 5 of the second run's 38.6 give roughly (630.2,
// 403.3).
std::optional<PenguinSpot> penguin_spot(size_t index, float p) {
    struct Segment {
        float x, y, dx, dy;
    };
    // Each run starts where the one before ends, as 650 - 18 = 632 and 438 - 30 = 408; moving one
    // start means adjusting its neighbour, or the penguin jumps.
    static constexpr Segment PATH[7] = {
        {650, 438,  -18, -30},
        {632, 408,  -14, -36},
        {618, 372,  -16, -36},
        {602, 336,  -14, -14},
        {588, 322, -418,   0},
        {170, 322,  -52,  70},
        {118, 392,  -94,   0},
    };
    // Written so that a distance that is not a number draws nothing.
    if (!(p >= 0.0f)) return std::nullopt;
    float r = p;
    for (const Segment& s : PATH) {
        // The length of the run in f32, not a rounded decimal of it.
        const float length = std::sqrt(s.dx * s.dx + s.dy * s.dy);
        if (r <= length) {
            const float f = r / length;
            // The phase grows with distance, so the waddle stops when the penguin does, and the
            // index puts neighbours out of step.
            return PenguinSpot{s.x + s.dx * f, s.y + s.dy * f, float(index) + 0.45f * p};
        }
        r -= length;
    }
    // Past the path comes a leap over 16 more units, from (24, 392), where the last run ends, to
    // (8, 432). PENGUIN_PATH_LENGTH has to match the sum of the runs for the two to join. Larger
    // distances stay at the end point.
    const float q = std::clamp((p - PENGUIN_PATH_LENGTH) / 16.0f, 0.0f, 1.0f);
    return PenguinSpot{24.0f - 16.0f * q, 392.0f - 10.0f * std::sin(PI * q) + 40.0f * (q * q), 0.0f};
}

void draw_foreground_layers(const World& world, Canvas& canvas, const Palette&) {
    // Worked out once, so vane, flag and washing agree on the wind.
    const float ws = wind_strength(world);

    draw_smoke(world, canvas);
    draw_vane(canvas, ws, world.tick);
    draw_flag(canvas, ws, world.tick);
    if (world.washing_out) draw_washing(canvas, ws, world.tick);
    draw_droppings(world, canvas);
    if (world.butterfly.active) draw_butterfly(world.butterfly, canvas);

    const Cat& cat = world.cat;
    if (!cat.sheltering) {
        const float feet = walk_line(cat.x);
        // The curled-up cat's tail is an arc that would hang below the
        // ground it lies on; the ground cuts it off.
        if (cat.state == 0) canvas.clip_bottom = feet;
        // The cat's state is passed straight on as the pose, so the two numberings must stay the
        // same.
        draw_cat(canvas, cat.x, feet, cat.facing_right, cat.state, world.tick);
        // Put back before anything else is painted, or the crab and all that follows would be cut
        // off at the cat's feet.
        canvas.clip_bottom = 480.0f;
    }

    const Crab& crab = world.crab;
    // 255 means there is no crab to paint.
    if (crab.state != 255) {
        // The legs scuttle while it walks and stir slowly while it stands.
        const uint32_t frame = crab.state == 1 ? world.tick / 6 : world.tick;
        draw_crab(canvas, crab.x, walk_line(crab.x), frame);
    }

    draw_penguins(world, canvas);
    // State 2 is the one in which no cap is painted here.
    if (world.hat.state != 2) draw_flying_cap(world.hat, canvas);
    draw_keeper(world, canvas);
    // After the keeper, so that it stands in front of him on the gallery.
    draw_railing(canvas);
}
