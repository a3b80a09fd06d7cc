// The 33 props the keeper can hold, painted upright in picture space around
// his near hand. Offsets multiplied by m follow the facing; the others do
// not.
#include <cmath>
#include <span>

#include "gfx/picture/figures.h"
#include "gfx/picture/keeper.h"
#include "world/tick_time.h"

namespace {

constexpr float PI = 3.1415927f;
constexpr float TWO_PI = 6.2831855f;

constexpr Colour WOOD = 0x8a6238;
constexpr Colour PALE_WOOD = 0xc8a064;
constexpr Colour STEEL = 0x8c949c;
constexpr Colour RED = 0xc8362c;
constexpr Colour GOLD = 0xf2c838;
constexpr Colour WATER = 0x8cc8f0;

// One script word and the prop it stands for. The seven tables below hold 33 entries together, as
// many as HELD_PROP_COUNT, and a word must sit in the table of its own length or held_prop_of
// won't find it.
struct PropWord {
    std::string_view word;
    HeldProp prop;
};

// The words grouped by length, so that a word is compared only with the
// few of its own length.
constexpr PropWord WORDS_3[] = {{"can", HeldProp::can}, {"cup", HeldProp::cup}, {"rag", HeldProp::rag},
                                {"pen", HeldProp::pen}, {"rod", HeldProp::rod}, {"axe", HeldProp::axe},
                                {"net", HeldProp::net}};
constexpr PropWord WORDS_4[] = {{"book", HeldProp::book}, {"fish", HeldProp::fish}, {"logs", HeldProp::logs},
                                {"kite", HeldProp::kite}, {"flag", HeldProp::flag}, {"boot", HeldProp::boot},
                                {"ball", HeldProp::ball}, {"sock", HeldProp::sock}};
constexpr PropWord WORDS_5[] = {{"crate", HeldProp::crate}, {"scope", HeldProp::scope},
                                {"brush", HeldProp::brush}, {"broom", HeldProp::broom},
                                {"spade", HeldProp::spade}};
constexpr PropWord WORDS_6[] = {{"bottle", HeldProp::bottle}, {"letter", HeldProp::letter},
                                {"bucket", HeldProp::bucket}, {"parcel", HeldProp::parcel},
                                {"hammer", HeldProp::hammer}, {"carrot", HeldProp::carrot}};
constexpr PropWord WORDS_7[] = {{"lantern", HeldProp::lantern}, {"bigfish", HeldProp::bigfish},
                                {"flowers", HeldProp::flowers}, {"balloon", HeldProp::balloon}};
constexpr PropWord WORDS_8[] = {{"sandwich", HeldProp::sandwich}, {"umbrella", HeldProp::umbrella}};
constexpr PropWord WORDS_10[] = {{"squeezebox", HeldProp::squeezebox}};

// A linear search with exact comparison; the longest table has eight entries.
std::optional<HeldProp> find_in(std::span<const PropWord> words, std::string_view word) {
    for (const PropWord& w : words) {
        if (w.word == word) return w.prop;
    }
    return std::nullopt;
}

// These four short names pass straight through to the shape functions, with alpha defaulting to
// opaque, and keep the prop painters below readable.
void circle(Canvas& c, float x, float y, float r, Colour colour, float alpha = 1.0f) {
    fill_ellipse(c, x, y, r, r, colour, alpha);
}

void line(Canvas& c, float x0, float y0, float x1, float y1, float r, Colour colour, float alpha = 1.0f) {
    stroke_line(c, x0, y0, x1, y1, r, colour, alpha);
}

void polygon(Canvas& c, std::span<const Point> pts, Colour colour, float alpha = 1.0f) {
    fill_polygon(c, pts, colour, alpha);
}

void ring(Canvas& c, float x, float y, float r_in, float r_out, float a0, float a1, Colour colour,
          float alpha = 1.0f) {
    fill_ring_sector(c, x, y, r_in, r_out, a0, a1, colour, alpha);
}

// The centre moves 4 units toward the facing while the box keeps a positive width around it, so
// turning round needs no negative sizes. The slats and side boards go over the pale panel, and the
// right board starts at 5.6 so that 5.6 + 1.4 ends flush with the edge at 7.
void crate(Canvas& cv, float hx, float hy, float m) {
    const float c = hx + 4.0f * m;
    fill_rounded_rect(cv, c - 7.0f, hy - 9.0f, 14.0f, 11.0f, 1.0f, PALE_WOOD);
    fill_rect(cv, c - 7.0f, hy - 9.0f, 14.0f, 1.2f, WOOD);
    fill_rect(cv, c - 7.0f, hy - 5.0f, 14.0f, 1.2f, WOOD);
    fill_rect(cv, c - 7.0f, hy - 1.0f, 14.0f, 1.2f, WOOD);
    fill_rect(cv, c - 7.0f, hy - 9.0f, 1.4f, 11.0f, WOOD);
    fill_rect(cv, c + 5.6f, hy - 9.0f, 1.4f, 11.0f, WOOD);
}

// The body is symmetric about c, while spout and handle are placed by m on opposite sides. Water
// runs only if pouring is set, which draw_held_prop takes from the forward arm.
void watering_can(Canvas& cv, float hx, float hy, float m, uint32_t tick, bool pouring) {
    const float c = hx + m;
    fill_rounded_rect(cv, c - 4.0f, hy - 1.0f, 8.0f, 7.0f, 1.2f, 0x6f9a8e);
    fill_rect(cv, c - 4.0f, hy + 0.2f, 8.0f, 1.0f, 0x4f7a70);
    line(cv, c + 3.5f * m, hy + 3.5f, c + 9.5f * m, hy - 1.5f, 0.7f, 0x6f9a8e);
    circle(cv, c + 10.0f * m, hy - 1.8f, 1.3f, 0x4f7a70);
    ring(cv, c - 3.0f * m, hy + 2.0f, 2.4f, 3.3f, 0.0f, TWO_PI, 0x4f7a70);
    if (!pouring) return;
    for (uint32_t k = 0; k < 5; ++k) {
        // A drop takes 10 ticks to fall, since the tick counts double in a cycle of 20. The five
        // start a quarter cycle apart, so k = 0 and k = 4 fall level with each other and differ
        // just in x, by 0.9 * 4 = 3.6.
        const float f = float((2u * tick + 5u * k) % 20u) / 20.0f;
        const float fk = float(k);
        fill_ellipse(cv, c + (10.5f + 0.9f * fk + 2.0f * f) * m, hy - 1.0f + 12.0f * f, 0.45f, 0.9f, WATER, 0.9f);
    }
}

// The mug is centred 1.5 ahead of the hand, and subtracting half its width of 4.4 gives the left
// edge for either facing. The handle ring is painted after it on the forward side.
void cup(Canvas& cv, float hx, float hy, float m, uint32_t tick) {
    fill_rounded_rect(cv, hx + 1.5f * m - 2.2f, hy - 4.0f, 4.4f, 4.4f, 0.8f, WHITE);
    ring(cv, hx + 4.0f * m, hy - 1.8f, 1.0f, 1.7f, 0.0f, TWO_PI, WHITE);
    for (int j = 0; j < 2; ++j) {
        // The two wisps are half a rise apart, so one is halfway up as the other starts. As f goes
        // from 0 to 1 a wisp climbs 7 units, grows from radius 0.9 to 1.9 and fades from 0.45 to
        // nothing, which hides the jump back to the cup.
        const float fj = float(j);
        // Each wisp rises over 12.5 ticks.
        const float f = std::fmod(0.08f * tick_time(tick, 12.5) + 0.5f * fj, 1.0f);
        circle(cv, hx + 1.5f * m + 1.2f * std::sin(tick_angle(tick, 0.1f) + fj), hy - 5.0f - 7.0f * f, 0.9f + f, WHITE,
               0.45f * (1.0f - f));
    }
}

// Takes no m, since the lantern looks the same from both sides. The case must come before the
// flame, which is painted inside it.
void lantern(Canvas& cv, float hx, float hy, bool glow) {
    ring(cv, hx, hy + 1.0f, 1.6f, 2.2f, PI, TWO_PI, INK);
    fill_rounded_rect(cv, hx - 2.8f, hy + 1.5f, 5.6f, 7.0f, 0.8f, INK);
    // The flame is as bright at night as by day.
    const bool was_raw = cv.tint.raw;
    // The old setting is saved and put back rather than cleared, so a caller that already paints
    // raw keeps its setting. The glow needs the raw tint too and is therefore painted before the
    // restore.
    cv.tint.raw = true;
    fill_rounded_rect(cv, hx - 1.9f, hy + 2.5f, 3.8f, 5.0f, 0.6f, 0xffe27a);
    if (glow) fill_glow(cv, hx, hy + 5.0f, 26.0f, 0xffd860, 0.5f);
    cv.tint.raw = was_raw;
}

// The bottle lies level along the facing: a thick stroke for the body, a thin one for the neck,
// then the cork. The pale streak comes last and sits 0.7 higher as a highlight.
void bottle(Canvas& cv, float hx, float hy, float m) {
    line(cv, hx - 2.5f * m, hy, hx + 2.0f * m, hy, 1.9f, 0x3c8c5a);
    line(cv, hx + 2.0f * m, hy, hx + 4.6f * m, hy, 0.9f, 0x3c8c5a);
    circle(cv, hx + 5.2f * m, hy, 0.9f, PALE_WOOD);
    line(cv, hx - 2.0f * m, hy - 0.7f, hx + 1.2f * m, hy - 0.7f, 0.4f, 0x9ad8b0, 0.8f);
}

// The sheet is centred 2 ahead of the hand, and the three lines of writing are inset by 1 on each
// side.
void letter(Canvas& cv, float hx, float hy, float m) {
    fill_rect(cv, hx + 2.0f * m - 3.5f, hy - 5.0f, 7.0f, 5.5f, WHITE);
    for (float y : {hy - 3.7f, hy - 2.3f, hy - 0.9f}) fill_rect(cv, hx + 2.0f * m - 2.5f, y, 5.0f, 0.5f, 0x9aa0a8);
}

// The pages lie over the red cover and leave a margin of 0.8 at the sides; the spine is painted
// last so that it divides them in two.
void book(Canvas& cv, float hx, float hy, float m) {
    const float c = hx + 1.5f * m;
    fill_rounded_rect(cv, c - 4.5f, hy - 5.5f, 9.0f, 6.0f, 0.6f, RED);
    fill_rect(cv, c - 3.7f, hy - 4.8f, 7.4f, 4.6f, WHITE);
    fill_rect(cv, c - 0.3f, hy - 5.5f, 0.6f, 6.0f, 0x8a2018);
}

void small_fish(Canvas& cv, float hx, float hy, float m) {
    line(cv, hx, hy, hx, hy + 2.0f, 0.2f, INK);
    draw_fish(cv, hx, hy + 2.0f, hx + m, hy + 11.0f, 1.9f, 0xb4c0c8);
}

// The pail narrows from 7.2 at the rim to 5.6 at the base. Its handle is half a ring around the
// centre of the rim, and the rim strip covers the pail's top edge.
void bucket(Canvas& cv, float hx, float hy) {
    ring(cv, hx, hy + 3.0f, 2.8f, 3.3f, PI, TWO_PI, INK);
    const Point pail[] = {{hx - 3.6f, hy + 3.0f}, {hx + 3.6f, hy + 3.0f}, {hx + 2.8f, hy + 9.5f},
                          {hx - 2.8f, hy + 9.5f}};
    polygon(cv, pail, STEEL);
    fill_rect(cv, hx - 3.6f, hy + 3.0f, 7.2f, 1.2f, 0x6c747c);
}

// The ends are stacked as a pyramid: the lower two stand 4.8 apart with radius 2.5, so they
// overlap by 0.2 and show no gap. The upper one comes last and lies over both.
void logs(Canvas& cv, float hx, float hy, float m) {
    const float l = hx + 3.0f * m;
    const Point ends[] = {{l - 2.4f, hy - 1.0f}, {l + 2.4f, hy - 1.0f}, {l, hy - 5.0f}};
    for (const Point& e : ends) {
        circle(cv, e.x, e.y, 2.5f, 0x5c4026);
        circle(cv, e.x, e.y, 1.6f, PALE_WOOD);
        circle(cv, e.x, e.y, 0.6f, WOOD);
    }
}

// The ribbon crosses at the middle of the box: the box runs from hy - 8 to hy + 1, so its centre
// is hy - 3.5, and the level band of 1.2 starts at hy - 4.1.
void parcel(Canvas& cv, float hx, float hy, float m) {
    const float c = hx + 3.0f * m;
    fill_rounded_rect(cv, c - 5.5f, hy - 8.0f, 11.0f, 9.0f, 0.8f, 0xc8a878);
    fill_rect(cv, c - 0.6f, hy - 8.0f, 1.2f, 9.0f, RED);
    fill_rect(cv, c - 5.5f, hy - 4.1f, 11.0f, 1.2f, RED);
}

// A second, greyer ellipse further forward and lower gives the cloth a fold.
void rag(Canvas& cv, float hx, float hy, float m) {
    fill_ellipse(cv, hx + m, hy - 0.5f, 2.6f, 2.0f, WHITE, 1.0f);
    fill_ellipse(cv, hx + 2.2f * m, hy + 1.2f, 1.6f, 1.4f, 0xd8d8d0, 1.0f);
}

// The gold dot is painted at the hand end, over the start of the stroke.
void pen(Canvas& cv, float hx, float hy, float m) {
    line(cv, hx, hy, hx + 3.5f * m, hy - 5.0f, 0.4f, INK);
    circle(cv, hx, hy, 0.6f, GOLD);
}

// The tip and the line's far end are offsets from the hand, so the rod moves with the arm.
void rod(Canvas& cv, float hx, float hy, float m, uint32_t tick, bool on_jetty) {
    const float tip_x = hx + 34.0f * m;
    const float tip_y = hy - 27.0f;
    line(cv, hx - 3.0f * m, hy + 2.5f, tip_x, tip_y, 0.45f, WOOD);
    const float b = 0.8f * std::sin(tick_angle(tick, 0.2f));
    const float end_x = hx + 39.0f * m;
    // Here the end of the line has a fixed picture height, 432 give or take 0.8, whatever the hand
    // does; that is 40 below the jetty's walk line of 392. Elsewhere the line dangles to 17 below
    // the hand and has no float.
    if (on_jetty) {
        // The line reaches the water, where the float bobs.
        line(cv, tip_x, tip_y, end_x, 432.0f + b, 0.175f, 0xdfe6ea, 0.9f);
        circle(cv, end_x, 432.0f + b, 1.3f, RED);
        fill_ellipse(cv, end_x, 431.3f + b, 1.2f, 0.7f, WHITE, 1.0f);
    } else {
        line(cv, tip_x, tip_y, end_x, hy + 17.0f + b, 0.175f, 0xdfe6ea, 0.9f);
    }
}

// The offset from hand to blade picks the pose: up and slightly ahead when raised, forward and low
// otherwise. Both make the handle about 13 long, so the axe doesn't change size between the two.
void axe(Canvas& cv, float hx, float hy, float m, bool raised) {
    const float dx = raised ? 3.0f : 12.0f;
    const float dy = raised ? -13.0f : 5.0f;
    const Point e{hx + dx * m, hy + dy};
    line(cv, hx - m, hy + 0.5f, e.x, e.y, 0.6f, WOOD);
    const float ex = e.x - hx;
    const float ey = e.y - hy;
    // The floor of 0.1 keeps the divisions below from dividing by zero if rounding swallows the
    // offset.
    const float len = std::fmax(std::sqrt(ex * ex + ey * ey), 0.1f);
    // A unit vector at right angles to the handle. Multiplied by m it puts the cutting edge on the
    // same side for both facings: lowered and facing right, (12, 5) / 13 gives n = (-0.38, 0.92),
    // which points down; facing left, m * n is (0.38, 0.92), the mirror image.
    const Point n{-ey / len, ex / len};
    const Point blade[] = {{e.x - m * n.x, e.y - m * n.y},
                           {e.x + 4.5f * m * n.x, e.y + 4.5f * m * n.y - 1.5f},
                           {e.x + 4.5f * m * n.x, e.y + 4.5f * m * n.y + 2.5f},
                           {e.x - m * n.x, e.y - m * n.y + 2.0f}};
    polygon(cv, blade, STEEL);
}

// The point passed in is the head centre, not the hand, so the scope stays at the eye however the
// arm is posed. The three strokes widen from 1.0 to 1.7 away from the face and rise by about 1.8.
void scope(Canvas& cv, float dx, float dy, float m) {
    line(cv, dx + 2.6f * m, dy - 0.4f, dx + 9.6f * m, dy - 1.2f, 1.0f, 0x4a4032);
    line(cv, dx + 9.6f * m, dy - 1.2f, dx + 17.6f * m, dy - 2.2f, 1.4f, 0xb08a3c);
    line(cv, dx + 17.1f * m, dy - 2.15f, dx + 18.1f * m, dy - 2.25f, 1.7f, 0x6a5020);
}

// The bristles start where the handle ends and continue at nearly the same slant, with three times
// its radius.
void brush(Canvas& cv, float hx, float hy, float m) {
    line(cv, hx, hy, hx + 5.0f * m, hy - 7.0f, 0.5f, WOOD);
    line(cv, hx + 5.0f * m, hy - 7.0f, hx + 7.0f * m, hy - 10.0f, 1.5f, WHITE);
}

// The layers overlap slightly from top to bottom, so no background shows between them: the upper
// bread ends at hy - 2.0 and the green starts at hy - 2.2.
void sandwich(Canvas& cv, float hx, float hy, float m) {
    const float c = hx + 1.5f * m;
    fill_rounded_rect(cv, c - 3.2f, hy - 3.6f, 6.4f, 1.6f, 0.6f, 0xd8b070);
    fill_rect(cv, c - 3.4f, hy - 2.2f, 6.8f, 0.9f, 0x5aa040);
    fill_rect(cv, c - 3.0f, hy - 1.5f, 6.0f, 0.7f, 0xd86a5a);
    fill_rounded_rect(cv, c - 3.2f, hy - 0.9f, 6.4f, 1.6f, 0.6f, 0xd8b070);
}

// The shaft goes first so that the canopy hides its upper end.
void umbrella(Canvas& cv, float hx, float hy, float m) {
    line(cv, hx, hy + 2.0f, hx + m, hy - 24.0f, 0.4f, INK);
    const float cx = hx + m;
    const float cy = hy - 24.0f;
    // Steps 0 to 12 are half a turn, so the 13 points run from (cx + 13, cy + 5) over the top at
    // (cx, cy - 2) to (cx - 13, cy + 5), and the closing edge is the flat underside.
    const std::vector<Point> canopy = arc_points(cx, cy, 0, 12);
    polygon(cv, canopy, RED);
    // The white panels are mirrored by side, not by m. Their corners lie just inside the canopy,
    // the inner top one by less than 0.1, so changing the arc in arc_points can make them stick
    // out.
    for (float side : {1.0f, -1.0f}) {
        const Point panel[] = {{cx - 4.3f * side, cy + 5.0f}, {cx - 8.7f * side, cy + 5.0f},
                               {cx - 5.0f * side, cy - 0.8f}, {cx - 2.2f * side, cy - 1.8f}};
        polygon(cv, panel, WHITE, 0.9f);
    }
    circle(cv, cx, cy - 2.2f, 0.8f, INK);
}

void kite(Canvas& cv, float hx, float hy, float m, uint32_t tick, float sway) {
    // The sway is not multiplied by m: wind pushes the kite the same way whichever way the keeper
    // faces. With no wind the kite hovers 30 ahead and 92 above the hand, give or take 9 across
    // and 6 up or down.
    const float kx = hx + 30.0f * m + 30.0f * sway + 9.0f * std::sin(tick_angle(tick, 0.07f));
    const float ky = hy - 92.0f + 6.0f * std::cos(tick_angle(tick, 0.11f));
    // The string sags a little toward the hand.
    auto at = [&](float u) {
        // The straight line plus a sine that is 0 at both ends, so the string still meets hand and
        // kite; halfway along it hangs 7 lower.
        return Point{hx + (kx - hx) * u, hy + (ky - hy) * u + 7.0f * std::sin(PI * u)};
    };
    // Ten strokes stand in for the curve, and each starts at the point where the one before ended.
    for (int i = 0; i < 10; ++i) {
        const Point a = at(float(i) / 10.0f);
        const Point b = at(float(i + 1) / 10.0f);
        line(cv, a.x, a.y, b.x, b.y, 0.15f, WHITE, 0.8f);
    }
    // The tail waves by 0.2 rad a tick.
    draw_kite(cv, kx, ky, tick_time(tick, TURN / double(0.2f)));
}

// w is half the bellows' width and runs from 3 to 7.4 and back as the sine swings; both end plates
// move with it, so the box opens evenly around c, just behind the hand.
void squeezebox(Canvas& cv, float hx, float hy, float m, uint32_t tick) {
    const float w = 3.0f + 2.2f * (1.0f + std::sin(tick_angle(tick, 0.3f)));
    const float c = hx - m;
    const float l = c - w;
    fill_rounded_rect(cv, l - 2.0f, hy - 3.5f, 2.4f, 7.0f, 0.6f, 0x7a2c24);
    fill_rounded_rect(cv, c + w - 0.4f, hy - 3.5f, 2.4f, 7.0f, 0.6f, 0x7a2c24);
    for (int i = 0; i < 5; ++i) {
        // The five folds are spread from the inner edge of one plate to that of the other, and the
        // 0.5 centres each strip of width 1. Closed, at w = 3, they stand 5.2 / 4 = 1.3 apart;
        // fully open, at 7.4, they stand 3.5 apart.
        const float x = (l + 0.4f) + (2.0f * w - 0.8f) * float(i) / 4.0f - 0.5f;
        fill_rect(cv, x, hy - 3.0f, 1.0f, 6.0f, i % 2 == 0 ? 0xe8dcc0 : 0xb8a888);
    }
}

void broom(Canvas& cv, float hx, float hy, float m, uint32_t tick) {
    const float x1 = hx + (9.0f + 3.0f * std::sin(tick_angle(tick, 0.25f))) * m;
    line(cv, hx - 3.0f * m, hy - 9.0f, x1, hy + 13.0f, 0.45f, WOOD);
    const Point head[] = {{x1 - 2.0f, hy + 12.0f}, {x1 + 2.0f, hy + 12.0f}, {x1 + 3.2f + 1.5f * m, hy + 17.0f},
                          {x1 - 3.2f + 1.5f * m, hy + 17.0f}};
    polygon(cv, head, 0xd8b860);
}

// The pole ends inside the hoop's band: (16, -12) is about 4.7 from the centre (20, -14.5),
// between the radii 4.2 and 5. The bag's upper corners, 4.5 to either side, lie in the same band,
// so nothing looks detached.
void net(Canvas& cv, float hx, float hy, float m) {
    line(cv, hx - 2.0f * m, hy + 2.0f, hx + 16.0f * m, hy - 12.0f, 0.4f, WOOD);
    ring(cv, hx + 20.0f * m, hy - 14.5f, 4.2f, 5.0f, 0.0f, TWO_PI, STEEL);
    const Point bag[] = {{hx + 15.5f * m, hy - 14.5f}, {hx + 24.5f * m, hy - 14.5f}, {hx + 20.0f * m, hy - 6.0f}};
    polygon(cv, bag, WHITE, 0.45f);
}

// Unlike the axe's blade, the head stays level in both poses and is centred on the end of the
// handle.
void hammer(Canvas& cv, float hx, float hy, float m, bool raised) {
    const float dx = raised ? 2.0f : 8.0f;
    const float dy = raised ? -9.0f : 3.0f;
    const float ex = hx + dx * m;
    const float ey = hy + dy;
    line(cv, hx, hy, ex, ey, 0.5f, WOOD);
    line(cv, ex - 2.5f * m, ey, ex + 2.5f * m, ey, 1.5f, STEEL);
}

void flag(Canvas& cv, float hx, float hy, float m, uint32_t tick) {
    line(cv, hx, hy + 1.0f, hx + 2.0f * m, hy - 13.0f, 0.35f, WOOD);
    // The swing of up to 1.2 goes to the free edge alone; the two corners at the pole stay fixed.
    const float s = 1.2f * std::sin(tick_angle(tick, 0.4f));
    const Point cloth[] = {{hx + 2.0f * m, hy - 13.0f}, {hx + 11.0f * m, hy - 12.0f + s},
                           {hx + 11.0f * m, hy - 6.0f + s}, {hx + 1.2f * m, hy - 7.0f}};
    polygon(cv, cloth, RED);
    // Three of the cloth's own corners, with the same s, so the gold half keeps to the edge of the
    // red as the flag waves. It must come second, as the cloth would cover it.
    const Point band[] = {{hx + 2.0f * m, hy - 13.0f}, {hx + 11.0f * m, hy - 12.0f + s}, {hx + 1.2f * m, hy - 7.0f}};
    polygon(cv, band, GOLD);
}

// The foot is a thick stroke pointing along the facing from the bottom of the leg.
void boot(Canvas& cv, float hx, float hy, float m, uint32_t tick) {
    fill_rounded_rect(cv, hx - 2.0f, hy + 1.0f, 4.0f, 7.0f, 1.0f, 0x4a3c2c);
    line(cv, hx, hy + 7.5f, hx + 4.0f * m, hy + 7.5f, 1.7f, 0x4a3c2c);
    // One drop falls 9 units in 16 ticks as it fades: at tick 4, f is 0.25, the drop is at hy +
    // 12.25 and its alpha is 0.675. As 16 divides the range of a 32-bit tick, the cycle runs on
    // unbroken when the tick wraps.
    const float f = float(tick % 16u) / 16.0f;
    fill_ellipse(cv, hx + 3.0f * m, hy + 10.0f + 9.0f * f, 0.5f, 0.9f, WATER, 0.9f * (1.0f - f));
}

// The blade starts 1 above the end of the shaft and is centred on it, so the two join without a
// gap.
void spade(Canvas& cv, float hx, float hy, float m) {
    line(cv, hx - 2.0f * m, hy - 6.0f, hx + 7.0f * m, hy + 12.0f, 0.45f, WOOD);
    fill_rounded_rect(cv, hx + 7.0f * m - 2.4f, hy + 11.0f, 4.8f, 5.5f, 1.0f, STEEL);
}

// The root tapers from 5.2 wide to a tip 14 lower, and three leaf strokes fan out from its top to
// -2.8, 0 and 2.8.
void carrot(Canvas& cv, float hx, float hy) {
    const Point root[] = {{hx - 2.6f, hy + 1.0f}, {hx + 2.6f, hy + 1.0f}, {hx + 0.4f, hy + 15.0f}};
    polygon(cv, root, 0xe8742c);
    for (int k = -1; k <= 1; ++k) line(cv, hx, hy + 1.0f, hx + 2.8f * float(k), hy - 6.0f, 0.65f, 0x3c9a3c);
}

// The stems share one foot at the hand and fan out 2.5 apart; k + 1 turns -1..1 into the colour
// index 0..2.
void flowers(Canvas& cv, float hx, float hy) {
    constexpr Colour BLOOMS[3] = {0xf0d040, 0xf08aa0, 0xf6f6f2};
    for (int k = -1; k <= 1; ++k) {
        const float bx = hx + 2.5f * float(k);
        line(cv, hx, hy + 1.0f, bx, hy - 7.0f, 0.25f, 0x3c8c3c);
        circle(cv, bx, hy - 7.5f, 1.7f, BLOOMS[k + 1]);
        circle(cv, bx, hy - 7.5f, 0.6f, 0xd89020);
    }
}

// The wind moves the balloon without regard to facing, as with the kite. The string ends at hy -
// 16.5 and the balloon's lowest point is hy - 22 + 5.6 = hy - 16.4, so they meet at any sway.
void balloon(Canvas& cv, float hx, float hy, uint32_t tick, float sway) {
    const float bx = hx + 6.0f * sway + 2.0f * std::sin(tick_angle(tick, 0.1f));
    line(cv, hx, hy, bx, hy - 16.5f, 0.15f, WHITE, 0.9f);
    fill_ellipse(cv, bx, hy - 22.0f, 4.6f, 5.6f, RED, 1.0f);
    fill_ellipse(cv, bx - 1.4f, hy - 24.0f, 1.2f, 1.8f, 0xf08a80, 0.8f);
}

// The white arc has an outer radius of 1.8 against the ball's 2.6, so it stays within the red as a
// stripe.
void ball(Canvas& cv, float hx, float hy, float m) {
    circle(cv, hx + m, hy - 2.5f, 2.6f, RED);
    ring(cv, hx + m, hy - 2.5f, 1.2f, 1.8f, 0.3f, 2.2f, WHITE, 0.9f);
}

// The foot's stroke radius of 1.3 is half the leg's width, so the heel is as wide as the leg and
// shows no step.
void sock(Canvas& cv, float hx, float hy, float m) {
    fill_rounded_rect(cv, hx - 1.3f, hy, 2.6f, 6.0f, 0.8f, 0xe8e0d0);
    line(cv, hx, hy + 5.6f, hx + 2.6f * m, hy + 5.6f, 1.3f, 0xe8e0d0);
    fill_rect(cv, hx - 1.3f, hy + 0.6f, 2.6f, 1.0f, RED);
}

}  // namespace

// The length picks the table, so an empty word or one of nine letters is turned away without a
// comparison. A new word of a length not listed needs its own table and case here.
std::optional<HeldProp> held_prop_of(std::string_view word) {
    switch (word.size()) {
        case 3: return find_in(WORDS_3, word);
        case 4: return find_in(WORDS_4, word);
        case 5: return find_in(WORDS_5, word);
        case 6: return find_in(WORDS_6, word);
        case 7: return find_in(WORDS_7, word);
        case 8: return find_in(WORDS_8, word);
        case 10: return find_in(WORDS_10, word);
        default: return std::nullopt;
    }
}

// Sends each prop the part of the scene it needs: the can pours with the arm forward, and axe and
// hammer swing up with the arm raised. There is no default case, so a value outside the enum
// paints nothing, and a prop added to the enum needs a case here to be seen.
void draw_held_prop(Canvas& cv, HeldProp prop, const PropScene& s) {
    const float hx = s.hand_x;
    const float hy = s.hand_y;
    const float m = s.m;
    switch (prop) {
        case HeldProp::crate: crate(cv, hx, hy, m); break;
        case HeldProp::can: watering_can(cv, hx, hy, m, s.tick, s.arm_forward); break;
        case HeldProp::cup: cup(cv, hx, hy, m, s.tick); break;
        case HeldProp::lantern: lantern(cv, hx, hy, s.night_glow); break;
        case HeldProp::bottle: bottle(cv, hx, hy, m); break;
        case HeldProp::letter: letter(cv, hx, hy, m); break;
        case HeldProp::book: book(cv, hx, hy, m); break;
        case HeldProp::fish: small_fish(cv, hx, hy, m); break;
        case HeldProp::bucket: bucket(cv, hx, hy); break;
        case HeldProp::logs: logs(cv, hx, hy, m); break;
        case HeldProp::parcel: parcel(cv, hx, hy, m); break;
        case HeldProp::rag: rag(cv, hx, hy, m); break;
        case HeldProp::pen: pen(cv, hx, hy, m); break;
        case HeldProp::rod: rod(cv, hx, hy, m, s.tick, s.on_jetty); break;
        case HeldProp::axe: axe(cv, hx, hy, m, s.arm_up); break;
        case HeldProp::scope: scope(cv, s.head_x, s.head_y, m); break;
        case HeldProp::brush: brush(cv, hx, hy, m); break;
        case HeldProp::sandwich: sandwich(cv, hx, hy, m); break;
        case HeldProp::umbrella: umbrella(cv, hx, hy, m); break;
        case HeldProp::kite: kite(cv, hx, hy, m, s.tick, s.sway); break;
        case HeldProp::squeezebox: squeezebox(cv, hx, hy, m, s.tick); break;
        case HeldProp::broom: broom(cv, hx, hy, m, s.tick); break;
        case HeldProp::net: net(cv, hx, hy, m); break;
        case HeldProp::hammer: hammer(cv, hx, hy, m, s.arm_up); break;
        case HeldProp::flag: flag(cv, hx, hy, m, s.tick); break;
        case HeldProp::boot: boot(cv, hx, hy, m, s.tick); break;
        case HeldProp::spade: spade(cv, hx, hy, m); break;
        case HeldProp::carrot: carrot(cv, hx, hy); break;
        // No painter of its own: one fish of half-width 4 between points 22 apart in height, with
        // the hand between them. The ends lean by m, so it slants the other way when the keeper
        // turns.
        case HeldProp::bigfish: draw_fish(cv, hx + 2.0f * m, hy - 13.0f, hx - m, hy + 9.0f, 4.0f, 0x9ab0c0); break;
        case HeldProp::flowers: flowers(cv, hx, hy); break;
        case HeldProp::balloon: balloon(cv, hx, hy, s.tick, s.sway); break;
        case HeldProp::ball: ball(cv, hx, hy, m); break;
        case HeldProp::sock: sock(cv, hx, hy, m); break;
    }
}
