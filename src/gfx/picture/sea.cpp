// What lives on the open sea behind the island, then the sparkle of the
// surface and the beam. Everything here is painted behind the scenery but
// the jumping fish, which leaps in front of the island.
#include <cmath>

#include "gfx/picture/figures.h"
#include "gfx/picture/layers.h"
#include "gfx/picture/sea_parts.h"
#include "gfx/engine/shapes.h"
#include "world/rng.h"
#include "world/tick_time.h"
#include "world/world.h"

using namespace sea_detail;

namespace sea_detail {

// The spout and the back repeat every 160 ticks of the counter: spray for p 0 to 29, the back for
// p 20 to 89, so both show during 20 to 29 and neither from 90 on. The tail tests t itself, not p,
// so it comes up in a single stretch instead of once a cycle.
WhalePhase whale_phase(uint32_t t) {
    WhalePhase w;
    const uint32_t p = t % 160u;
    w.spout = p <= 29u;
    w.back = p >= 20u && p <= 89u;
    float tail = 0.0f;
    // The two ramps meet without a jump: t = 559 gives 39, t = 560 gives 40 and t = 599 gives 1,
    // so the halved height peaks at 20. At t = 520 it is still 0, which draw_whales takes as no
    // fluke.
    if (t >= 520u && t <= 559u) {
        tail = float(t - 520u);
    } else if (t >= 560u && t <= 599u) {
        tail = float(600u - t);
    }
    w.tail_height = 0.5f * tail;
    return w;
}

// The bounds belong to the lower case: s = 0 is a splash and s = -0.25 is already under. Since the
// sine passes through the narrow band both rising and falling, a splash shows before a leap as
// well as after it.
DolphinCase dolphin_case(float s) {
    if (s > 0.0f) return DolphinCase::Leap;
    if (s > -0.25f) return DolphinCase::Splash;
    return DolphinCase::Under;
}

}  // namespace sea_detail

namespace {

struct WhaleBody {
    float dx, y, size;
};
constexpr WhaleBody WHALE_BODIES[2] = {{0.0f, 264.0f, 34.0f}, {-56.0f, 272.0f, 18.0f}};

// Local coordinates with the nose towards +x and the back towards +y, as the strokes in
// draw_dolphins assume. The point counts 3 and 4 are written out again at the fill_frame_shape
// calls and must change with these arrays.
constexpr Point DOLPHIN_FIN[3] = {{-1.5f, 2.0f}, {-3.6f, 5.2f}, {1.6f, 2.2f}};
constexpr Point DOLPHIN_TAIL[4] = {{-7.0f, 0.0f}, {-11.5f, 3.0f}, {-10.0f, 0.0f}, {-11.5f, -3.0f}};

// An odd multiplier, so different indices keep different products even when the 32-bit
// multiplication wraps.
constexpr uint32_t GOLDEN = 0x9E3779B1u;

void draw_iceberg(const World& world, Canvas& canvas) {
    const float x = world.iceberg.x;
    const Point body[7] = {{x - 22.0f, 234.0f}, {x - 15.0f, 222.0f}, {x - 6.0f, 225.0f}, {x + 1.0f, 212.0f},
                           {x + 9.0f, 221.0f},  {x + 15.0f, 219.0f}, {x + 23.0f, 234.0f}};
    fill_polygon(canvas, body, 0xF4FAFF, 1.0f);
    // Reuses the body's right-hand corners exactly, so the two outlines coincide there; moving a
    // corner of the body means moving it here too.
    const Point shaded[5] = {
        {x + 1.0f, 212.0f}, {x + 9.0f, 221.0f}, {x + 15.0f, 219.0f}, {x + 23.0f, 234.0f}, {x + 6.0f, 234.0f}};
    fill_polygon(canvas, shaded, 0xB8D8F0, 1.0f);
    const Point facet[3] = {{x - 15.0f, 222.0f}, {x - 6.0f, 225.0f}, {x - 9.0f, 234.0f}};
    fill_polygon(canvas, facet, 0xD4E8F8, 1.0f);
    fill_ellipse(canvas, x, 234.5f, 25.0f, 1.2f, 0xF6F6F2, 0.6f);

    struct Penguin {
        float dx, base, phase;
    };
    constexpr Penguin PENGUINS[2] = {{-13.0f, 221.5f, 0.0f}, {11.0f, 218.5f, 2.0f}};
    for (const Penguin& p : PENGUINS) {
        const float px = x + p.dx;
        // Cutting the sine off at 0 makes a penguin stand for half of its cycle and hop up to 1.5
        // units in the other half. The phase of 2 in the second entry keeps the pair from hopping
        // together. Every part subtracts h, so the figure rises as one piece.
        const float h = 1.5f * std::max(0.0f, std::sin(tick_angle(world.tick, 0.1f) + p.phase));
        stroke_line(canvas, px, p.base - h, px, p.base - 2.5f - h, 1.4f, 0x1C2028, 1.0f);
        stroke_line(canvas, px + 0.4f, p.base - h, px + 0.4f, p.base - 1.9f - h, 0.8f, 0xF6F6F2, 1.0f);
        fill_ellipse(canvas, px, p.base - 4.1f - h, 1.1f, 1.1f, 0x1C2028, 1.0f);
    }
}

void draw_serpent(const World& world, Canvas& canvas) {
    const float x = world.serpent.x;
    const float ts = tick_angle(world.tick, 0.08f);
    for (int k = 0; k < 3; ++k) {
        const float fk = float(k);
        const float cx = x + 10.0f + 13.0f * fk;
        // The radius swings between 3.2 and 6.0, so the inner radius r - 2.6 stays at 0.6 or more.
        // The lag of 1.4 per hump makes the swell travel along the body.
        const float r = 4.6f + 1.4f * std::sin(ts + 1.4f * fk);
        fill_ring_sector(canvas, cx, 252.0f, r - 2.6f, r, PI, TWO_PI, 0x3C7A5A, 1.0f);
        fill_ellipse(canvas, cx, 252.0f - r + 0.9f, 2.0f, 0.6f, 0x4E9E74, 0.6f);
    }
    stroke_line(canvas, x, 252.0f, x - 1.0f, 243.0f, 1.9f, 0x3C7A5A, 1.0f);
    stroke_line(canvas, x - 1.0f, 243.0f, x - 5.5f, 242.0f, 2.1f, 0x3C7A5A, 1.0f);
    fill_ellipse(canvas, x - 4.0f, 241.2f, 0.5f, 0.5f, 0xF2C838, 1.0f);
    const Point crest[3] = {{x - 0.2f, 246.0f}, {x + 2.2f, 244.0f}, {x + 0.4f, 242.5f}};
    fill_polygon(canvas, crest, 0x306148, 1.0f);
    // The foam reaches from x - 6 to x + 42, which takes in the neck and the outer edge of the
    // last hump at its largest, 36 + 6. It is painted last to cover the waterline.
    fill_ellipse(canvas, x + 18.0f, 252.3f, 24.0f, 0.8f, 0xF6F6F2, 0.5f);
}

void draw_whales(const World& world, Canvas& canvas, Colour spray) {
    const float x = world.whales.x;
    const WhalePhase phase = whale_phase(world.whales.t);
    const float p = float(world.whales.t % 160u);
    for (const WhaleBody& w : WHALE_BODIES) {
        if (phase.spout) {
            // The droplets bypass the tint, and raw goes off again before the back is drawn,
            // because the body colours below rely on being tinted.
            canvas.tint.raw = true;
            for (uint32_t j = 0; j < 12; ++j) {
                const uint32_t k = j * GOLDEN;
                // The hashes depend on j alone, so a drop keeps its head start and sideways spread
                // from frame to frame and p just moves it along its arc. A drop with no head start
                // is at u = 0.5 when p = 15; for the larger whale that is 0.7 * 34 = 23.8 units
                // above its starting height.
                const float u = (6.0f * hash_unit(k ^ 0x83F7091Du) + p) / 30.0f;
                const float cx = x + w.dx - 0.3f * w.size + 12.0f * (hash_unit(k ^ 0x8FAEA22Bu) - 0.5f) * u;
                const float cy = w.y - 2.0f - 0.7f * w.size * std::sin(PI * u);
                fill_ellipse(canvas, cx, cy, 0.9f, 0.9f, spray, 0.8f * (1.0f - u));
            }
            canvas.tint.raw = false;
        }
        if (phase.back) {
            // The back rises from 0 at p = 20 to a third of the size at p = 55, about 11.3 for the
            // larger whale, then sinks again. The floor of 0.5 below keeps the dome from being
            // flat at the start.
            const float hb = w.size * std::sin(PI * (p - 20.0f) / 70.0f) / 3.0f;
            fill_dome(canvas, x + w.dx, w.y, w.size, std::max(hb, 0.5f), 0x3C4654, 1.0f);
            fill_dome(canvas, x + w.dx - 0.2f * w.size, w.y - 0.25f * hb, 0.6f * w.size, 0.5f * hb, 0x5A6878, 0.6f);
            fill_ellipse(canvas, x + w.dx, w.y + 0.4f, 1.1f * w.size, 0.9f, spray, 0.6f);
        }
    }
    const float h = phase.tail_height;
    if (h > 0.0f) {
        const float tx = x + 30.0f;
        const float ty = 262.0f - h;
        const Point fluke[7] = {{tx - 2.0f, 262.0f},     {tx - 1.5f, ty + 3.0f}, {tx - 9.0f, ty - 1.0f},
                                {tx, ty + 1.5f},         {tx + 9.0f, ty - 1.0f}, {tx + 1.5f, ty + 3.0f},
                                {tx + 2.0f, 262.0f}};
        fill_polygon(canvas, fluke, 0x3C4654, 1.0f);
        fill_ellipse(canvas, tx, 262.4f, 8.0f, 0.9f, spray, 0.6f);
    }
}

// Only the end points go through the frame; the radius is passed on unchanged.
void frame_line(Canvas& canvas, const Frame& f, Point a, Point b, float radius, Colour colour) {
    const Point p = frame_point(f, a.x, a.y);
    const Point q = frame_point(f, b.x, b.y);
    stroke_line(canvas, p.x, p.y, q.x, q.y, radius, colour, 1.0f);
}

void draw_dolphins(const World& world, Canvas& canvas, Colour spray) {
    for (int i = 0; i < 3; ++i) {
        const float fi = float(i);
        const float xi = world.dolphins.x + 26.0f * fi;
        // The phase comes from the position, so no separate counter is needed: a full cycle takes
        // about 126 units of travel, half of it in the air. Neighbours differ by 0.05 * 26 + 0.9 =
        // 2.2 radians and so leap in turn.
        const float theta = 0.05f * xi + 0.9f * fi;
        const float s = std::sin(theta);
        switch (dolphin_case(s)) {
        case DolphinCase::Leap: {
            const float ly = 300.0f - 20.0f * s;
            // Mirrored about the vertical rather than turned by half a turn,
            // so that the fin stays on the back and the nose leads the leap.
            const float d = 0.9f * std::atan(std::cos(theta));
            // Along the path the height changes by 20 * 0.05 * cos(theta) = cos(theta) per unit of
            // x, so the arctangent above is the slope of the leap, softened to nine tenths. The
            // body is level at the top, where the cosine is 0. Changing the leap height or the
            // 0.05 calls for a matching change there.
            const Frame f{xi, ly, -1.0f, std::cos(d), -std::sin(d)};
            frame_line(canvas, f, {-6.0f, 0.0f}, {5.0f, 0.0f}, 2.5f, 0x5C7890);
            frame_line(canvas, f, {5.0f, -0.3f}, {8.6f, -0.6f}, 1.0f, 0x5C7890);
            fill_frame_shape(canvas, f, DOLPHIN_FIN, 3, 0x4E667A);
            fill_frame_shape(canvas, f, DOLPHIN_TAIL, 4, 0x4E667A);
            frame_line(canvas, f, {-4.0f, -1.5f}, {4.0f, -1.5f}, 1.0f, 0xC8D4DC);
            fill_frame_ellipse(canvas, f, 4.4f, 0.6f, 0.45f, 0.45f, 0x1C1E24);
            break;
        }
        case DolphinCase::Splash:
            fill_ellipse(canvas, xi, 300.5f, 5.0f, 0.8f, spray, 0.6f);
            break;
        case DolphinCase::Under:
            break;
        }
    }
}

void draw_ripples(const World& world, Canvas& canvas, Colour spray) {
    for (const Puff& r : world.ripples) {
        canvas.tint.raw = true;
        const float age = float(r.age);
        const float radius = 2.0f + 0.5f * age;
        // The fade reaches 0 at age 36 and would go negative beyond it. At age 18 the radius is 11
        // and the upper ellipse has alpha 0.4.
        const float f = 1.0f - age / 36.0f;
        fill_ellipse(canvas, r.x, r.y, radius, 0.7f, spray, 0.8f * f);
        fill_ellipse(canvas, r.x, r.y + 2.0f, 0.6f * radius, 0.5f, spray, 0.5f * f);
        canvas.tint.raw = false;
    }
}

void draw_bottle(const World& world, Canvas& canvas) {
    const float x = world.bottle.x;
    const float y = world.bottle.y + 1.2f * std::sin(tick_angle(world.tick, 0.125f));
    stroke_line(canvas, x - 3.0f, y, x + 2.0f, y - 1.0f, 1.9f, 0x3C8C5A, 1.0f);
    stroke_line(canvas, x + 2.0f, y - 1.0f, x + 5.0f, y - 1.8f, 0.9f, 0x3C8C5A, 1.0f);
    fill_ellipse(canvas, x + 5.6f, y - 2.0f, 0.9f, 0.9f, 0xC8A064, 1.0f);
}

void draw_stone(const World& world, Canvas& canvas) {
    // The throw runs from (46, 368) towards (120, 414) with an arc of 18 on top: t = 8 gives (83,
    // 373). The caller stops drawing at t = 16, so the end point itself is not painted.
    const float u = float(world.stone.t) / 16.0f;
    fill_ellipse(canvas, 46.0f + 74.0f * u, 368.0f + 46.0f * u - 18.0f * std::sin(PI * u), 1.2f, 1.2f, 0x4A4E58,
                 1.0f);
}

void draw_jumping_fish(const World& world, Canvas& canvas) {
    const float x = world.fish_jump.x;
    const float u = float(world.fish_jump.t) / 24.0f;
    const float y = 440.0f - 15.0f * std::sin(PI * u);
    // The tilt turns from 1.1 through 0 to -1.1 radians as t goes from 0 to 24, so the end passed
    // first to draw_fish is the higher one on the way up and the lower one on the way down. At t =
    // 12 the fish lies level at y = 425.
    const float a = 2.2f * (0.5f - u);
    const float c = std::cos(a);
    const float s = std::sin(a);
    draw_fish(canvas, x + 4.5f * c, y - 4.5f * s, x - 4.5f * c, y + 4.5f * s, 1.7f, 0xB4C0C8);
}

}  // namespace

// Calls run from back to front, later figures covering earlier ones. The painters count on raw
// being off when they start, so one that turns it on must turn it off again.
void sea_detail::draw_sea_objects(const World& world, Canvas& canvas, const Palette& palette) {
    const bool night = world.time_of_day == TimeOfDay::Night;
    const Colour spray = spray_colour(palette);
    canvas.tint.raw = false;
    if (world.iceberg.active) draw_iceberg(world, canvas);
    if (world.serpent.active) draw_serpent(world, canvas);
    if (world.ship.active) draw_ship(canvas, world.ship.x, 200.6f, 1.0f, -1.0f, night, world.tick);
    if (world.whales.active) draw_whales(world, canvas, spray);
    if (world.dolphins.active) draw_dolphins(world, canvas, spray);
    // State 255 means there is no close ship, and state 2 mirrors its direction.
    if (world.ship_close.state != 255) {
        const float dir = world.ship_close.state == 2 ? -1.0f : 1.0f;
        draw_ship(canvas, world.ship_close.x + 27.0f, 286.0f, 3.0f, dir, night, world.tick);
    }
    draw_ripples(world, canvas, spray);
    if (world.bottle.state != 2) draw_bottle(world, canvas);
    if (world.stone.active && world.stone.t < 16u) draw_stone(world, canvas);
    if (world.fish_jump.active) {
        // The fish leaps out of the water in front of the island: the rock
        // behind it must not swallow the top of its leap.
        const bool masked = canvas.mask_test;
        // The caller's setting is saved and put back, since the layers painted after the fish
        // still need the scenery mask.
        canvas.mask_test = false;
        draw_jumping_fish(world, canvas);
        canvas.mask_test = masked;
    }
    canvas.tint.raw = false;
}

void draw_sea_layers(const World& world, Canvas& canvas, const Palette& palette) {
    draw_sea_objects(world, canvas, palette);
    // draw_dashes leaves raw on and draw_glitter relies on that, so these two must stay together
    // and in this order. The beam comes last, to lie over the sparkle.
    draw_dashes(world, canvas, palette);
    draw_glitter(world, canvas, palette);
    canvas.tint.raw = false;
    draw_beam(canvas, beam_of(world.time_of_day, world.weather, world.beam_angle));
    canvas.tint.raw = false;
    // Whatever is painted after the sea must not be held back by the scenery mask.
    canvas.mask_test = false;
}
