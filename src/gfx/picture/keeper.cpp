/*
 * Paints the keeper from strokes and ellipses set out in a body space where x runs forward and y
 * runs up from the feet; a Frame carries them into picture space with facing and roll applied.
 * draw_keeper settles the ground and the shadow first, then derives hip, shoulders and head from
 * the pose angles, and paints from back to front: far arm, legs, coat, head, near arm, drips,
 * prop. Later shapes cover earlier ones, so that order is what gives the figure its depth. The
 * near arm also yields the hand point that the held prop is built around.
 */
#include "gfx/picture/keeper.h"

#include <cmath>

#include "gfx/picture/figures.h"
#include "world/world.h"

namespace {

constexpr float PI = 3.1415927f;

constexpr Colour COAT_DRY = 0x22335c;
constexpr Colour COAT_WET = 0x182440;
// The same value as COAT_WET, so a soaked coat and the far arm merge into one tone.
constexpr Colour FAR_ARM = 0x182440;
constexpr Colour STRIPE = 0x34497c;
constexpr Colour BUTTON = 0xf2c838;
constexpr Colour SKIN = 0xeab48c;
constexpr Colour HAIR = 0xf4f2ec;  // beard, moustache and hair
constexpr Colour NOSE = 0xd09270;
constexpr Colour EYE = 0x1c1e24;
constexpr Colour FAR_LEG = 0x30353f;
constexpr Colour NEAR_LEG = 0x434956;
constexpr Colour BOOT = 0x16181d;
constexpr Colour DROPPING = 0xf6f6f2;
constexpr Colour DRIP = 0x8cc8f0;

struct Local {
    float x;
    float y;
};

void frame_stroke(Canvas& canvas, const Frame& f, Local a, Local b, float radius, Colour colour,
                  float alpha = 1.0f) {
    const Point p = frame_point(f, a.x, a.y);
    const Point q = frame_point(f, b.x, b.y);
    stroke_line(canvas, p.x, p.y, q.x, q.y, radius, colour, alpha);
}

void frame_ellipse(Canvas& canvas, const Frame& f, Local c, float rx, float ry, Colour colour) {
    fill_frame_ellipse(canvas, f, c.x, c.y, rx, ry, colour);
}

// The ground under the keeper, the walk line worked out in place.
float ground_at(const Keeper& k) {
    // Picture y grows downward, so the gallery's 128 is far above the jetty's 392. The slope
    // between x 118 and 170 is linear: x = 144 gives t = 26 / 52 = 0.5 and a ground of 392 - 35 =
    // 357. A NaN x fails every comparison below and gets 322.
    if (k.on_gallery) return 128.0f;
    const float x = k.x;
    float x0, y0, x1, y1;
    if (x <= 118.0f) {
        x0 = 28, y0 = 392, x1 = 118, y1 = 392;
    } else if (x <= 170.0f) {
        x0 = 118, y0 = 392, x1 = 170, y1 = 322;
    } else if (x <= 588.0f) {
        x0 = 170, y0 = 322, x1 = 588, y1 = 322;
    } else {
        return 322.0f;
    }
    const float t = std::fmin(std::fmax((x - x0) / (x1 - x0), 0.0f), 1.0f);
    return y0 + (y1 - y0) * t;
}

struct Arm {
    Local shoulder;
    Local elbow;
    Local hand;
};

// Angle 0 hangs straight down and a positive angle swings forward. The elbow angle is added to the
// upper arm's, and half the body's lean carries over to the whole arm. With a shoulder angle of pi
// / 2 and the rest 0, the hand ends 5.8 + 5.4 = 11.2 ahead at shoulder height.
Arm arm_from(Local shoulder, float shoulder_angle, float elbow_angle, float lean) {
    const float a = shoulder_angle + lean / 2.0f;
    const Local elbow{shoulder.x + 5.8f * std::sin(a), shoulder.y + 5.8f * -std::cos(a)};
    const float b = a + elbow_angle;
    const Local hand{elbow.x + 5.4f * std::sin(b), elbow.y + 5.4f * -std::cos(b)};
    return Arm{shoulder, elbow, hand};
}

void paint_arm(Canvas& canvas, const Frame& f, const Arm& arm, Colour sleeve) {
    frame_stroke(canvas, f, arm.shoulder, arm.elbow, 1.85f, sleeve);
    frame_stroke(canvas, f, arm.elbow, arm.hand, 1.7f, sleeve);
    frame_ellipse(canvas, f, arm.hand, 1.75f, 1.75f, SKIN);
}

}  // namespace

// Both angles are measured from straight down, so t2 is the shin's own direction and not the bend
// of the knee; draw_keeper passes hip minus knee for it.
void draw_limb(float hip, const Frame& frame, Canvas& canvas, float t1, float t2, Colour colour, float x_offset) {
    const Local top{x_offset, hip};
    const Local knee{x_offset + 6.2f * std::sin(t1), hip - 6.2f * std::cos(t1)};
    const float s2 = std::sin(t2);
    const float c2 = std::cos(t2);
    const Local foot{knee.x + 6.2f * s2, knee.y + 6.2f * -c2};
    frame_stroke(canvas, frame, top, knee, 2.3f, colour);
    frame_stroke(canvas, frame, knee, foot, 2.1f, colour);
    // The boot points forward, at right angles to the shin.
    frame_stroke(canvas, frame, Local{foot.x - 0.4f * c2, foot.y - 0.4f * s2},
                 Local{foot.x + 3.0f * c2, foot.y + 3.0f * s2}, 1.75f, BOOT);
}

std::vector<Point> arc_points(float cx, float cy, int32_t first, int32_t last) {
    std::vector<Point> pts;
    if (first > last) return pts;
    pts.reserve(size_t(int64_t(last) - int64_t(first) + 1));
    // The counter is 64 bits wide so that last = INT32_MAX ends the loop instead of overflowing.
    for (int64_t i = first; i <= last; ++i) {
        const float a = (float(i) / 12.0f) * PI;
        pts.push_back(Point{cx + 13.0f * std::cos(a), (cy + 5.0f) - 7.0f * std::sin(a)});
    }
    return pts;
}

void draw_keeper(const World& world, Canvas& canvas) {
    const Keeper& k = world.keeper;
    if (!k.visible) return;

    // Feet point and shadow.
    const float ground = ground_at(k);
    float X = k.x + k.dx;
    // Bit 1 of the tick flips every second tick, so the shiver is two ticks to one side and two to
    // the other.
    if (k.shiver) X += (world.tick & 2u) == 0 ? 0.6f : -0.6f;
    const float Y = ground + k.dy + k.bob;
    if (k.dy == 0.0f) {
        // A negative bob lifts the body. Taking bob back out of Y keeps the shadow on the ground
        // while it shrinks: at bob = -8, sk is 1, the half-width falls from 7.5 to 5 and the alpha
        // from 0.2 to 0.1. With any dy the shadow is left out.
        const float sk = std::fmin(std::fmax(-0.125f * k.bob, 0.0f), 1.0f);
        fill_ellipse(canvas, X, (Y - k.bob) + 0.8f, 7.5f - 2.5f * sk, 1.3f, 0x000000, 0.2f * (1.0f - 0.5f * sk));
    }

    // Body geometry.
    const PoseAngles& p = k.pose_angles;
    const float m = k.facing_right ? 1.0f : -1.0f;
    const float roll_sin = std::sin(p.body_roll);
    // Rolling raises the pivot by up to 4.2, about half the coat's thickness, so that the body
    // lies on the ground rather than sinking into it.
    const Frame f{X, Y - 4.2f * std::fabs(roll_sin), m, std::cos(p.body_roll), roll_sin};

    // The vertical reach of each leg. The longer one carries the body, so its foot meets the
    // ground while the other hangs clear. Two straight legs give 12.4, and the 1.75 added below is
    // the boot's stroke radius, which puts the sole at height 0.
    const float leg_a = 6.2f * std::cos(p.near_hip) + 6.2f * std::cos(p.near_hip - p.near_knee);
    const float leg_b = 6.2f * std::cos(p.far_hip) + 6.2f * std::cos(p.far_hip - p.far_knee);
    // fmax drops a NaN height out of the maximum.
    const float hip = std::fmax(std::fmax(leg_a, leg_b), 0.0f) + 1.75f + p.hip_lift;

    const float s = std::sin(p.lean);
    const float c = std::cos(p.lean);
    const Local far_shoulder{10.6f * s - 0.6f, hip + 10.6f * c};
    const Local near_shoulder{10.6f * s + 0.6f, hip + 10.6f * c};
    // The head moves forward with the lean but keeps its height above the hip, while the shoulders
    // follow the true arc. At a lean of 0.3 the head is 4.3 ahead and still 16.2 up; the shoulders
    // drop from 10.6 to about 10.1.
    const float hx = 0.9f * 16.2f * s;
    const float hy = hip + 16.2f;

    const bool wet = k.wet_ticks != 0;
    const Colour coat = wet ? COAT_WET : COAT_DRY;
    const Colour sleeve = mix_colour(coat, STRIPE, 89);

    paint_arm(canvas, f, arm_from(far_shoulder, p.far_shoulder, p.far_elbow, p.lean), FAR_ARM);
    draw_limb(hip, f, canvas, p.far_hip, p.far_hip - p.far_knee, FAR_LEG, -0.5f);
    draw_limb(hip, f, canvas, p.near_hip, p.near_hip - p.near_knee, NEAR_LEG, 0.5f);

    frame_stroke(canvas, f, Local{0, hip - 1.6f}, Local{0, hip + 2.0f}, 4.9f, coat);
    frame_stroke(canvas, f, Local{1.5f * s, hip + 1.5f * c}, Local{9.4f * s, hip + 9.4f * c}, 4.6f, coat);
    frame_stroke(canvas, f, Local{3.0f * s + 1.3f, hip + 3.0f * c}, Local{8.5f * s + 1.3f, hip + 8.5f * c}, 2.3f,
                 STRIPE, wet ? 0.2f : 0.55f);
    frame_ellipse(canvas, f, Local{3.4f * s + 2.9f, hip + 3.4f * c}, 0.7f, 0.7f, BUTTON);
    frame_ellipse(canvas, f, Local{7.2f * s + 2.9f, hip + 7.2f * c}, 0.7f, 0.7f, BUTTON);

    frame_ellipse(canvas, f, Local{hx, hy}, 4.3f, 4.3f, SKIN);
    if (k.hat_off) {
        frame_ellipse(canvas, f, Local{hx - 3.3f, hy + 0.4f}, 1.5f, 2.4f, HAIR);
        frame_ellipse(canvas, f, Local{hx - 0.6f, hy + 4.1f}, 1.4f, 0.7f, HAIR);
    }
    frame_ellipse(canvas, f, Local{hx + 1.0f, hy - 2.7f}, 3.5f, 3.0f, HAIR);
    frame_ellipse(canvas, f, Local{hx + 3.0f, hy - 1.5f}, 1.9f, 0.95f, HAIR);
    frame_ellipse(canvas, f, Local{hx + 4.4f, hy - 0.2f}, 1.15f, 1.05f, NOSE);
    // The last four counts, 3 down to 0, show the closed eye as a short flat line.
    if (k.blink_ticks >= 4) {
        frame_ellipse(canvas, f, Local{hx + 2.1f, hy + 0.5f}, 0.62f, 0.72f, EYE);
    } else {
        frame_stroke(canvas, f, Local{hx + 1.5f, hy + 0.5f}, Local{hx + 2.7f, hy + 0.5f}, 0.3f, EYE);
    }
    if (!k.hat_off) draw_cap(canvas, f, hx - 0.2f, hy + 1.5f);
    // The dropping goes on after the cap so that it lies over it, with two runs down the sides; on
    // a bare head it is one smaller patch.
    if (k.splat_ticks != 0) {
        if (!k.hat_off) {
            frame_ellipse(canvas, f, Local{hx - 0.4f, hy + 4.6f}, 2.6f, 1.2f, DROPPING);
            frame_stroke(canvas, f, Local{hx + 1.6f, hy + 4.4f}, Local{hx + 2.0f, hy + 2.2f}, 0.6f, DROPPING);
            frame_stroke(canvas, f, Local{hx - 2.2f, hy + 4.4f}, Local{hx - 2.5f, hy + 3.0f}, 0.5f, DROPPING);
        } else {
            frame_ellipse(canvas, f, Local{hx - 0.2f, hy + 4.0f}, 2.3f, 1.0f, DROPPING);
        }
    }

    const Arm near_arm = arm_from(near_shoulder, p.near_shoulder, p.near_elbow, p.lean);
    paint_arm(canvas, f, near_arm, sleeve);

    if (wet) {
        // Four drips 7 ticks apart, each falling 14 units in 24 ticks as it fades.
        for (uint32_t i = 0; i < 4; ++i) {
            const float fall = float((world.tick + 7u * i) % 24u) / 24.0f;
            const Point d = frame_point(f, -4.0f + 2.8f * float(i), hip + 6.0f - 14.0f * fall);
            fill_ellipse(canvas, d.x, d.y, 0.5f, 0.9f, DRIP, 0.9f * (1.0f - fall));
        }
    }

    // No prop, or a word held_prop_of doesn't know, leaves the figure finished as it stands.
    if (!k.held_prop) return;
    const std::optional<HeldProp> prop = held_prop_of(*k.held_prop);
    if (!prop) return;
    // The frame has already mirrored and rolled these points, so the prop painter gets picture
    // coordinates and applies m to its own offsets alone.
    const Point hand = frame_point(f, near_arm.hand.x, near_arm.hand.y);
    const Point head = frame_point(f, hx, hy);
    PropScene scene;
    scene.hand_x = hand.x;
    scene.hand_y = hand.y;
    scene.head_x = head.x;
    scene.head_y = head.y;
    scene.m = m;
    scene.tick = world.tick;
    scene.sway = wind_strength(world);
    // The limit is 124, a little past the foot of the slope at 118, so the first steps up still
    // count as the jetty.
    scene.on_jetty = !k.on_gallery && k.x < 124.0f;
    scene.arm_up = k.arm == ArmPosition::up;
    scene.arm_forward = k.arm == ArmPosition::forward;
    scene.night_glow = world.time_of_day != TimeOfDay::Day;
    draw_held_prop(canvas, *prop, scene);
}
