/*
 * Builds each figure from ellipses, strokes and polygons laid back to front, so the order of calls
 * within a painter is its depth order. Offsets become canvas points through At or a small lambda,
 * and a facing sign of +1 or -1 multiplied into x mirrors the parts that have a direction. Offsets
 * grow downwards, so a negative y lies above the anchor, except for the cap, whose frame has y up.
 * Movement comes from sines of a tick angle or of a phase the caller passes. The saucer also
 * switches a canvas flag while it paints and hands the rasteriser its own pixel callback.
 */
#include "gfx/picture/figures.h"

#include <algorithm>
#include <cmath>

#include "world/tick_time.h"

namespace {

constexpr float PI = 3.1415927f;
constexpr float TWO_PI = 6.2831855f;

// A point given as an offset from the painter's anchor.
struct At {
    float x, y;
    // Only adds, so callers must work facing and size into the offset themselves: with x = 100 and
    // f = -1, at(f * 3.6f, 0) lands at 96.4.
    Point operator()(float ox, float oy) const { return Point{x + ox, y + oy}; }
};

void disc(Canvas& c, Point p, float r, Colour colour, float alpha = 1.0f) {
    fill_ellipse(c, p.x, p.y, r, r, colour, alpha);
}

void ellipse(Canvas& c, Point p, float rx, float ry, Colour colour, float alpha = 1.0f) {
    fill_ellipse(c, p.x, p.y, rx, ry, colour, alpha);
}

// r is a half-width, so a limb drawn with 2.5 is about 5 units thick.
void stroke(Canvas& c, Point a, Point b, float r, Colour colour, float alpha = 1.0f) {
    stroke_line(c, a.x, a.y, b.x, b.y, r, colour, alpha);
}

void triangle(Canvas& c, Point a, Point b, Point d, Colour colour) {
    const Point pts[3] = {a, b, d};
    fill_polygon(c, pts, colour, 1.0f);
}

// The corners must follow each other round the outline; swapping two neighbours would make the
// edges cross.
void quad(Canvas& c, Point a, Point b, Point d, Point e, Colour colour) {
    const Point pts[4] = {a, b, d, e};
    fill_polygon(c, pts, colour, 1.0f);
}

// The rectangle x0..x1 by y0..y1, corners clockwise from the top left.
void rect(Canvas& c, const At& at, float x0, float x1, float y0, float y1, Colour colour) {
    quad(c, at(x0, y0), at(x1, y0), at(x1, y1), at(x0, y1), colour);
}

float channel_times(uint32_t v, float k) {
    const float p = float(v) * k;
    // Written as a negated test so that a product that is not a number also gives 0. With the cap
    // below, the caller's conversion to an integer always gets a value in 0..255.
    if (!(p > 0.0f)) return 0.0f;
    return p > 255.0f ? 255.0f : p;
}

}  // namespace

Colour scale_colour(Colour c, float k) {
    const uint32_t r = uint32_t(channel_times((c >> 16) & 0xFFu, k));
    const uint32_t g = uint32_t(channel_times((c >> 8) & 0xFFu, k));
    const uint32_t b = uint32_t(channel_times(c & 0xFFu, k));
    return (r << 16) | (g << 8) | b;
}

// ---------------------------------------------------------------- cat

namespace {
constexpr Colour CAT_FUR = 0xd88a3c;
constexpr Colour CAT_DARK = 0xa8601c;
constexpr Colour CAT_CREAM = 0xf4e4c8;
}  // namespace

// The anchor is the ground under the cat, so standing poses keep their feet just above y. The tick
// drives the tail, paw and legs; pose 0 doesn't use it and lies still.
void draw_cat(Canvas& canvas, float x, float y, bool facing_right, uint8_t pose, uint32_t tick) {
    const float f = facing_right ? 1.0f : -1.0f;
    const At at{x, y};
    auto head = [&](Point p, bool closed) {
        draw_cat_head(canvas, p.x, p.y, closed, f, CAT_FUR, CAT_DARK, CAT_CREAM);
    };
    switch (pose) {
    case 0: {
        ellipse(canvas, at(0, -2.4f), 5.4f, 2.6f, CAT_FUR);
        const Point ring = at(-f * 0.5f, -1.6f);
        // The tail is the lower half of a ring. Its outer edge reaches -1.6 + 5.6 = 4 units below
        // the anchor, so draw_foreground_layers sets a clip at the feet for this pose.
        fill_ring_sector(canvas, ring.x, ring.y, 4.6f, 5.6f, 0.2f, PI - 0.2f, CAT_DARK, 1.0f);
        stroke(canvas, at(-1.5f, -4.8f), at(-2, -3), 0.3f, CAT_DARK, 0.8f);
        stroke(canvas, at(0.5f, -4.8f), at(0, -3), 0.3f, CAT_DARK, 0.8f);
        stroke(canvas, at(2.5f, -4.8f), at(2, -3), 0.3f, CAT_DARK, 0.8f);
        head(at(f * 3.6f, -2.6f), true);
        break;
    }
    // Both seated poses share tail, body and chest, and differ in the foreleg, the head's place
    // and the eyes.
    case 1:
    case 3: {
        const float tail = std::sin(tick_angle(tick, 0.12f));
        stroke(canvas, at(-f * 2.5f, -1), at(-f * 6.5f, -1.2f + tail), 0.9f, CAT_DARK);
        stroke(canvas, at(0, -2.8f), at(f * 1, -7), 2.9f, CAT_FUR);
        ellipse(canvas, at(f * 1.6f, -4), 1.4f, 2.6f, CAT_CREAM);
        if (pose == 1) {
            stroke(canvas, at(f * 2, -4), at(f * 2.3f, -0.8f), 0.9f, CAT_FUR);
            head(at(f * 1.6f, -10.6f), false);
        } else {
            const float paw = std::sin(tick_angle(tick, 0.5f));
            stroke(canvas, at(f * 2.4f, -4), at(f * 3.6f, -8.6f + paw), 0.9f, CAT_FUR);
            // The head follows the paw at 0.4 of its travel, so the two bob together, and it is
            // painted last so that it lies over the paw.
            head(at(f * 2, -10 + 0.4f * paw), true);
        }
        break;
    }
    case 2: {
        const float s = std::sin(tick_angle(tick, 0.7f));
        stroke(canvas, at(-f * 4.5f, -6), at(-f * 7.5f, -10 + 0.8f * s), 0.9f, CAT_DARK);
        // Each row is a hip offset and a swing sign. The outer legs swing together, against the
        // inner pair.
        static constexpr float legs[4][2] = {{-3.6f, 1}, {-2.2f, -1}, {2.4f, -1}, {3.6f, 1}};
        for (const auto& leg : legs) {
            const float a = leg[0];
            const float b = leg[1];
            // A leg reaching forward takes the light fur and one reaching back the dark. With s =
            // 0.5 the leg at -3.6 puts its foot at -2.9 in light fur, while the one at -2.2 swings
            // back to -2.9 in dark.
            const Colour colour = b * s > 0.0f ? CAT_FUR : CAT_DARK;
            stroke(canvas, at(f * a, -4), at(f * (a + 1.4f * b * s), -0.5f), 0.6f, colour);
        }
        // The body follows the legs to hide their upper ends, and the stripes must come after it
        // to show.
        stroke(canvas, at(-f * 3.6f, -5.4f), at(f * 3.4f, -5.6f), 2.5f, CAT_FUR);
        stroke(canvas, at(-2, -7.8f), at(-2.4f, -6), 0.3f, CAT_DARK, 0.8f);
        stroke(canvas, at(0, -7.8f), at(-0.4f, -6), 0.3f, CAT_DARK, 0.8f);
        stroke(canvas, at(2, -7.8f), at(1.6f, -6), 0.3f, CAT_DARK, 0.8f);
        head(at(f * 5.4f, -8), false);
        break;
    }
    default:
        break;  // no such pose: nothing to paint
    }
}

// The anchor is the centre of the skull, not the ground. f is expected to be +1 or -1 and moves
// only the muzzle, eye and nose, since the ears are symmetrical. The ears come first so that the
// skull covers their bases.
void draw_cat_head(Canvas& canvas, float x, float y, bool eyes_closed, float f, Colour fur, Colour dark_fur,
                   Colour cream) {
    const At at{x, y};
    triangle(canvas, at(-2.2f, -1.5f), at(-1.6f, -4.4f), at(-0.2f, -2.2f), dark_fur);
    triangle(canvas, at(2.2f, -1.5f), at(1.6f, -4.4f), at(0.2f, -2.2f), dark_fur);
    disc(canvas, at(0, 0), 2.6f, fur);
    ellipse(canvas, at(f * 1.2f, 0.9f), 1.3f, 1, cream);
    if (eyes_closed) {
        stroke(canvas, at(f * 0.3f, -0.2f), at(f * 1.6f, -0.2f), 0.175f, INK);
    } else {
        disc(canvas, at(f * 1.1f, -0.5f), 0.5f, INK);
    }
    disc(canvas, at(f * 2.3f, 0.6f), 0.35f, 0xd86a6a);
}

// ---------------------------------------------------------------- crab

void draw_crab(Canvas& canvas, float x, float y, uint32_t frame) {
    constexpr Colour RED = 0xd85a30;
    const float s = std::sin(tick_angle(frame, 0.9f));
    const At at{x, y};
    // Each pass paints one side, with d mirroring every x offset.
    for (const float d : {-1.0f, 1.0f}) {
        static constexpr float reach[3] = {2.5f, 3.7f, 4.9f};
        for (int j = 0; j < 3; ++j) {
            const float a = reach[j];
            // The middle leg swings against its neighbours.
            const float sigma = j == 1 ? -d : d;
            // The same swing lifts the knee and shifts the foot. On the right with s = 1, the feet
            // stand at 6.5 + 0.6 = 7.1, 7.7 - 0.6 = 7.1 and 8.9 + 0.6 = 9.5, the middle one moving
            // against the others.
            const Point knee = at(d * (a + 3), -3.2f + 0.6f * sigma * s);
            stroke(canvas, at(d * a, -2), knee, 0.35f, RED);
            stroke(canvas, knee, at(d * (a + 4) + 0.6f * sigma * s, 0), 0.35f, RED);
        }
        stroke(canvas, at(d * 3, -3.5f), at(d * 5.5f, -6.5f), 0.45f, RED);
        // The absolute value makes both claws rise together, between -7.5 and -8, twice for each
        // full swing of the legs.
        disc(canvas, at(d * 6.2f, -7.5f - 0.5f * std::fabs(s)), 1.7f, RED);
        stroke(canvas, at(d * 1.3f, -4.5f), at(d * 1.6f, -6.5f), 0.2f, RED);
        disc(canvas, at(d * 1.6f, -6.8f), 0.6f, INK);
    }
    // The shell goes over the limbs to hide the inner ends of the arms and of the two nearer legs
    // on each side.
    ellipse(canvas, at(0, -3), 4.6f, 2.7f, RED);
    ellipse(canvas, at(0, -3.8f), 3.2f, 1.2f, 0xf08a5a, 0.7f);
}

// ---------------------------------------------------------------- fish

void draw_fish(Canvas& canvas, float x0, float y0, float x1, float y1, float size, Colour colour) {
    const float s = size;
    const float dx = x1 - x0;
    const float dy = y1 - y0;
    // The floor avoids a division by zero when both ends coincide; u and n are then zero and the
    // fish shrinks to a blob at that point.
    const float len = std::fmax(std::sqrt(dx * dx + dy * dy), 0.01f);
    const float ux = dx / len;
    const float uy = dy / len;
    // n is u turned a quarter turn, and carries the width of the tail fin and the eye's offset.
    // For a fish with its tail to the right, u is (1, 0) and n is (0, 1), downwards on the screen.
    const float nx = -uy;
    const float ny = ux;
    // Taken from the screen's y, not along n, so the pale streak is shifted upwards whichever way
    // the fish points.
    const float drop = 0.15f * s;
    // The insets scale with size: at size 2 over a length of 20 the body stroke runs from 2 to
    // 16.8 and the fin from 17.6 to 20. Below 2.6 sizes of length the stroke's ends would change
    // places.
    stroke_line(canvas, x0 + s * ux, y0 + s * uy, x1 - 1.6f * s * ux, y1 - 1.6f * s * uy, s, colour, 1.0f);
    stroke_line(canvas, x0 + s * ux, y0 + s * uy - drop, x1 - 2.4f * s * ux, y1 - 2.4f * s * uy - drop,
                0.45f * s, scale_colour(colour, 1.25f), 0.7f);
    triangle(canvas, Point{x1 - 1.2f * s * ux, y1 - 1.2f * s * uy}, Point{x1 + 1.3f * s * nx, y1 + 1.3f * s * ny},
             Point{x1 - 1.3f * s * nx, y1 - 1.3f * s * ny}, scale_colour(colour, 0.8f));
    // The floor of 0.3 keeps the eye visible on fish smaller than about 1.07.
    disc(canvas, Point{x0 + 1.3f * s * ux + 0.3f * s * nx, y0 + 1.3f * s * uy + 0.3f * s * ny},
         std::fmax(0.28f * s, 0.3f), INK);
}

// ---------------------------------------------------------------- bird

void draw_bird(Canvas& canvas, float x, float y, float wing, float size, Colour colour, float dir) {
    constexpr Colour TIP = 0x3c4048;
    const float s = size;
    const float w = wing;
    // Offsets in units of the size; side -1 is the left wing, +1 the right.
    auto p = [&](float ox, float oy) { return Point{x + dir * ox * s, y + oy * s}; };
    for (const float side : {1.0f, -1.0f}) {
        const float m = -side;  // the points below are those of the left wing
        // y falls as w rises, so a larger w lifts the wing, and the tip moves more than the
        // middle. At size 4 the tip is 3 units above the anchor for w = 1 and 4.2 below it for w =
        // -1. The root points don't depend on w.
        const Point wing_pts[5] = {
            p(m * 0, -0.12f),
            p(m * 0.9f, -0.24f - 0.55f * w),
            p(m * 1.9f, 0.15f - 0.9f * w),
            p(m * 0.9f, 0.06f - 0.55f * w),
            p(m * 0, 0.2f),
        };
        fill_polygon(canvas, wing_pts, colour, 1.0f);
        // 0.725 is the mean of 0.55 and 0.9, so the inner corners move with the middle of the
        // outer wing and the dark tip stays on it at any w.
        triangle(canvas, p(m * 1.4f, -0.075f - 0.725f * w), p(m * 1.9f, 0.15f - 0.9f * w),
                 p(m * 1.35f, 0.145f - 0.725f * w), TIP);
    }
    // Painted after both wings to cover the seam where their roots meet.
    fill_ellipse(canvas, x, y + 0.05f * s, 0.55f * s, 0.26f * s, colour, 1.0f);
    fill_ellipse(canvas, x + dir * 0.5f * s, y + -0.08f * s, 0.2f * s, 0.2f * s, colour, 1.0f);
    triangle(canvas, p(0.62f, -0.14f), p(0.98f, -0.02f), p(0.62f, 0.04f), 0xf0b030);
}

// ---------------------------------------------------------------- kite

void draw_kite(Canvas& canvas, float x, float y, float t) {
    constexpr Colour RED = 0xc8362c;
    const At at{x, y};
    quad(canvas, at(0, -8), at(5.5f, 0), at(0, 9), at(-5.5f, 0), 0xe8a020);
    // Red covers the upper right and lower left quarters; the other two keep the colour of the
    // quad beneath.
    triangle(canvas, at(0, -8), at(5.5f, 0), at(0, 0), RED);
    triangle(canvas, at(0, 9), at(-5.5f, 0), at(0, 0), RED);
    // Indexed by the same j as the tail's joints. Joint 0 is the top of the tail and gets no bow,
    // so its entry is only a filler.
    static constexpr Colour bows[5] = {0, RED, 0xf2c838, 0x4a96c8, RED};
    // Joints are 4 units apart downwards from the kite's lowest corner at 9, ending at 25. The
    // step of 1.3 in phase bends the tail into a wave instead of moving it as one piece.
    auto q = [&](int j) { return at(2 * std::sin(0.2f * t + 1.3f * float(j)), 9 + 4 * float(j)); };
    for (int j = 1; j <= 4; ++j) {
        stroke(canvas, q(j - 1), q(j), 0.2f, WHITE, 0.9f);
        disc(canvas, q(j), 0.9f, bows[j]);
    }
}

// ---------------------------------------------------------------- seal

void draw_seal(Canvas& canvas, float x, float y, uint8_t pose, uint32_t tick, bool facing_right) {
    constexpr Colour DARK = 0x4c545e;
    constexpr Colour BODY = 0x6c7480;
    constexpr Colour PALE = 0x8a929c;
    const float f = facing_right ? 1.0f : -1.0f;
    // The sway of neck and head is sideways on the screen, whatever the facing.
    const float b = 0.6f * std::sin(tick_angle(tick, 0.08f));
    const At at{x, y};
    const Point tail[5] = {at(-f * 9, -1.5f), at(-f * 14, -4), at(-f * 13, 0), at(-f * 14, 0.5f), at(-f * 8, 0)};
    fill_polygon(canvas, tail, DARK, 1.0f);
    stroke(canvas, at(-f * 8, -3), at(f * 1, -5), 3.6f, BODY);
    // Only the upper end takes b, so the seal sways from a fixed chest. Everything on the head
    // must add the same b, outside the factor f, or it would drift off the head.
    stroke(canvas, at(f * 1, -5), at(f * 3 + b, -13), 3.4f, BODY);
    ellipse(canvas, at(f * 2.4f, -5.5f), 2.2f, 3.4f, PALE, 0.8f);
    disc(canvas, at(f * 3.6f + b, -16), 3.3f, BODY);
    ellipse(canvas, at(f * 6.2f + b, -15.2f), 1.9f, 1.5f, PALE);
    disc(canvas, at(f * 7.7f + b, -15.7f), 0.65f, INK);
    disc(canvas, at(f * 4.9f + b, -16.9f), 0.6f, INK);
    const Point root = at(f * 6.6f + b, -15);
    stroke(canvas, root, Point{root.x + f * 3, root.y + -0.42f}, 0.125f, WHITE, 0.9f);
    stroke(canvas, root, Point{root.x + f * 3, root.y + 1.26f}, 0.125f, WHITE, 0.9f);
    if (pose != 2) {
        stroke(canvas, at(f * 2, -6), at(f * 5, -1), 1.4f, DARK);
    } else {
        const float c = std::sin(tick_angle(tick, 1.1f));
        // The tips are 1.5 + 2c apart: 3.5 when c = 1, and slightly crossed at c = -1, where the
        // flippers meet. They also reach further as they close, from 6 to 7 units.
        stroke(canvas, at(f * 3, -9), at(f * (6.5f - 0.5f * c), -9 - c), 1.3f, DARK);
        stroke(canvas, at(f * 3, -7.5f), at(f * (6.5f - 0.5f * c), -7.5f + c), 1.3f, DARK);
    }
}

// ---------------------------------------------------------------- penguin

void draw_penguin(Canvas& canvas, float x, float y, float phase, float dir) {
    constexpr Colour BLACK = 0x1c2028;
    constexpr Colour ORANGE = 0xf0a030;
    const float d = dir;
    // The waddle rocks the body sideways on the screen, whatever the facing.
    const float w = std::sin(phase);
    // The feet shift by 0.6w and the upper body by 1.1w while the body's lower end stays put, so
    // the penguin leans. A phase of 0 stands it upright.
    const float sway = 1.1f * w;
    const At at{x, y};
    ellipse(canvas, at(-1.5f + 0.6f * w, -0.4f), 1.7f, 0.8f, ORANGE);
    ellipse(canvas, at(1.5f + 0.6f * w, -0.4f), 1.7f, 0.8f, ORANGE);
    stroke(canvas, at(0, -3.4f), at(sway, -8.4f), 3.3f, BLACK);
    stroke(canvas, at(0.9f * d, -3.2f), at(0.8f * d + sway, -7.4f), 2.2f, WHITE);
    // The flipper is on the side away from the beak, and its tip swings against the sway.
    stroke(canvas, at(-2.6f * d, -7.5f), at(-4.2f * d - 0.8f * w, -3.6f), 0.6f, BLACK);
    disc(canvas, at(sway, -11.6f), 2.5f, BLACK);
    ellipse(canvas, at(d + sway, -11.2f), 1.2f, 1, WHITE);
    triangle(canvas, at(2 * d + sway, -12), at(4.6f * d + sway, -11.2f), at(2 * d + sway, -10.6f), ORANGE);
    disc(canvas, at(1.2f * d + sway, -12), 0.45f, INK);
}

// ---------------------------------------------------------------- cap

void draw_cap(Canvas& canvas, const Frame& frame, float cx, float cy) {
    // Eleven points in steps of 18 degrees trace the upper half of an ellipse from (cx + 4.6, cy)
    // over (cx, cy + 3.4) to (cx - 4.6, cy); the closing edge is the flat brim. The array size,
    // loop bound and count passed on must agree.
    Point crown[11];
    for (int k = 0; k <= 10; ++k) {
        const float a = float(k) * PI / 10.0f;
        crown[k] = Point{cx + 4.6f * std::cos(a), cy + 3.4f * std::sin(a)};
    }
    fill_frame_shape(canvas, frame, crown, 11, 0x22335c);
    // Half-widths stay in picture units whatever the frame.
    auto F = [&](float px, float py) { return frame_point(frame, px, py); };
    stroke(canvas, F(cx - 4.2f, cy + 0.3f), F(cx + 4.2f, cy + 0.3f), 0.75f, 0x182440);
    stroke(canvas, F(cx + 1.5f, cy + 0.1f), F(cx + 6.6f, cy - 0.3f), 0.85f, INK);
    fill_frame_ellipse(canvas, frame, cx + 2.7f, cy + 1.7f, 0.85f, 0.85f, 0xf2c838);
}

// ---------------------------------------------------------------- ship

void draw_ship(Canvas& canvas, float x, float y, float k, float dir, bool lit, uint32_t tick) {
    const float d = dir;
    const Colour hull = lit ? 0x10141c : 0x30343c;
    const At at{x, y};
    // y is the waterline. Moving the lower edge by -d * k keeps the stern upright and lets the bow
    // overhang: with d = 1 and k = 1 the top spans -9..9 and the bottom -9..7.
    quad(canvas, at(-9 * k, -2 * k), at(9 * k, -2 * k), at(8 * k - d * k, 0), at(-8 * k - d * k, 0), hull);
    // The cabin and its windows keep their place whichever way the bow points.
    rect(canvas, at, -5 * k, 4 * k, -3.6f * k, -1.9f * k, lit ? 0x282c36 : 0xd8d8d0);
    // The funnel stands towards the stern: -2..-0.2 for d = 1 and 0..1.8 for d = -1, in units of
    // k.
    const float fx0 = (-1 - d) * k;
    const float fx1 = (0.8f - d) * k;
    rect(canvas, at, fx0, fx1, -6 * k, -3.5f * k, hull);
    rect(canvas, at, fx0, fx1, -5.6f * k, -4.9f * k, 0xc8362c);
    for (int j = 0; j < 4; ++j) {
        // Each puff rises and fades over 50 ticks.
        const float q = std::fmod(0.02f * tick_time(tick, 50.0) + 0.25f * float(j), 1.0f);
        // Puff j starts j units astern of the funnel and, as q goes from 0 to 1, drifts 9 astern
        // and 3 up while its radius grows from 0.7 to 1.9. The quarter offsets keep the four at
        // different stages.
        const Point c = at(-(0.2f + float(j)) * d * k - 9 * d * q * k, -6.4f * k - 3 * q * k);
        disc(canvas, c, (0.7f + 1.2f * q) * k, 0x70787f, 0.5f * (1 - q));
    }
    if (lit) {
        for (const float wx : {-3.5f, -1.0f, 1.5f}) disc(canvas, at(wx * k, -2.8f * k), 0.35f * k, 0xffe27a);
        disc(canvas, at(7 * d * k, -2.6f * k), 0.4f * k, 0xff5040);
    }
    ellipse(canvas, at(0, 0.2f * k), 10.5f * k, 0.35f * k, WHITE, 0.6f);
}

// ---------------------------------------------------------------- saucer

namespace {

// The beam's light: the coverage times the strength, fading linearly
// downwards from the hull. The fade depends on the row alone, so it is
// worked out once a row.
struct BeamLight {
    // Held by reference, so the callback must not outlive the canvas.
    Canvas& canvas;
    float beam;
    float hull_y;
    // A value no real row has, so the first call always works out the fade.
    size_t row_of_fade = SIZE_MAX;
    float fade = 0.0f;

    float fade_of(size_t row) {
        if (row != row_of_fade) {
            // Measures from the centre of the pixel row in picture units. At scale 1 with hull_y
            // 49.5, row 129 is 80 below and the fade is 0.5. The beam ends 124 below, where 0.225
            // is left, so the fade stays positive within it.
            const float below = (float(row) + 0.5f) / canvas.scale - hull_y;
            fade = 1.0f - below / 160.0f;
            row_of_fade = row;
        }
        return fade;
    }
    void operator()(size_t i, size_t, size_t row, float v) {
        const float f = fade_of(row);
        blend_pixel(canvas, i, 0xb8ffd0, (v < 1.0f ? v : 1.0f) * beam * 0.5f * f);
    }
    // A run of equal coverage: one alpha for all of it.
    void run(size_t i, size_t, size_t row, size_t count, float v) {
        // The same formula as for a single pixel; the two must stay alike or runs would show as
        // bands beside the edge pixels.
        const float a = (v < 1.0f ? v : 1.0f) * beam * 0.5f * fade_of(row);
        // The direct writes below bypass the mask, so a canvas that tests or changes it has to go
        // pixel by pixel through blend_pixel.
        if (canvas.mask_test || canvas.mask_mode != MaskMode::Keep) {
            for (size_t k = 0; k < count; ++k) blend_pixel(canvas, i + k, 0xb8ffd0, a);
            return;
        }
        // Without the mask every pixel of the run takes the same weight.
        if (!(a >= 0.004f)) return;
        Colour* px = canvas.pixels.data() + i;
        if (a > 0.996f) {
            std::fill(px, px + count, Colour(0xb8ffd0));
            return;
        }
        // The limits above leave d in 1..254; an alpha of 0.25 gives 64. Weights too small to
        // matter, and ones that are not a number, have already returned.
        const uint32_t d = uint32_t(256.0f * a);
        for (size_t k = 0; k < count; ++k) px[k] = mix_colour(px[k], 0xb8ffd0, d);
    }
};

}  // namespace

void draw_ufo(Canvas& canvas, float x, float y, uint32_t phase, float beam) {
    const bool was_raw = canvas.tint.raw;
    // Must be set before the beam, whose direct writes don't consult the tint at all. There is no
    // early return before the flag is put back.
    canvas.tint.raw = true;
    const At at{x, y};
    // Phase 0 shows the saucer without its beam, whatever the strength.
    if (phase != 0 && beam > 0.0f) {
        const Point cone[4] = {at(-4, 2), at(4, 2), at(22, 124), at(-22, 124)};
        // The beam goes first so that the hull covers its upper edge. hull_y is the same y that
        // the cone hangs from.
        rasterise_polygon(canvas, cone, BeamLight{canvas, beam, y});
    }
    ellipse(canvas, at(0, -3), 5.5f, 4.5f, 0x9ae8f0, 0.9f);
    ellipse(canvas, at(0, 0), 12, 3.4f, 0x8a929c);
    ellipse(canvas, at(0, -0.9f), 11, 1.6f, 0xc8d0d8);
    for (uint32_t i = 0; i < 5; ++i) {
        // One lamp of five is bright for three phases at a time, moving leftwards: lamp 0 at phase
        // 0, lamp 4 at 3, lamp 3 at 6, and round again after 15.
        const Colour lamp = (phase / 3u + i) % 5u == 0 ? 0xffe27a : 0xd85040;
        disc(canvas, at(-8 + 4 * float(i), 0.8f), 0.9f, lamp);
    }
    canvas.tint.raw = was_raw;
}

// ---------------------------------------------------------------- star

std::vector<Point> star_points(float cx, float cy, int32_t first, int32_t end) {
    std::vector<Point> pts;
    if (end <= first) return pts;
    // Widened before subtracting, since the span between two int32_t values may not fit in one.
    pts.reserve(size_t(int64_t(end) - int64_t(first)));
    for (int32_t i = first; i < end; ++i) {
        // Points are 36 degrees apart, with point 0 straight up. Even indices are outer tips and
        // odd ones inner corners, for negative indices too, and 0..10 gives the full outline.
        const float a = float(i) / 10.0f * TWO_PI - PI / 2.0f;
        const float r = i % 2 == 0 ? 7.5f : 3.2f;
        pts.push_back(Point{cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return pts;
}
