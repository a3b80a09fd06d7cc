/*
 * Draws a thought bubble, made of a trail of two dots, an outlined oval and a small picture chosen
 * by a word. draw_thought_icon asks thought_placement where the trail starts and where the bubble
 * is centred, paints the bubble in its day or night colours, then has draw_thought_picture look
 * the word up in a table of painters. A painter gets a Pen, which carries the canvas, the bubble
 * centre and the bubble's fill, and draws in offsets from that centre. Later shapes cover earlier
 * ones, so the order of calls inside a painter is part of the picture.
 */
#include "gfx/picture/thought.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <numbers>

#include "gfx/picture/figures.h"
#include "gfx/picture/layers.h"
#include "gfx/engine/raster.h"
#include "gfx/engine/shapes.h"
#include "world/world.h"

namespace {

constexpr float PI = std::numbers::pi_v<float>;

constexpr Colour RED = 0xc8362c;
constexpr Colour BLUE = 0x4a96c8;
constexpr Colour YELLOW = 0xf2c838;
constexpr Colour GREY = 0x70787f;
constexpr Colour PALE_GREY = 0x9aa0a8;
constexpr Colour SLATE = 0x4a5a70;
constexpr Colour CREAM = 0xe8e0d0;

// The bubble is this far beside and above the anchor.
constexpr float SIDE_OFFSET = 26.0f;
constexpr float RISE = 27.0f;
// Limits of the centre: the outline (17.8 x 13.8) stays at least 3.2
// units inside the left, right and top edges.
constexpr float MIN_BX = 21.0f;
constexpr float MAX_BX = 619.0f;
constexpr float MIN_BY = 17.0f;

// Shapes placed by offsets from the bubble centre, y downwards.
struct Pen {
    // Held by reference, so a painter can change the canvas's own state even through a const Pen.
    // Whatever it changes it must put back, as picture_kite does.
    Canvas& canvas;
    float bx;
    float by;
    Colour fill;  // the bubble's

    void disc(float x, float y, float r, Colour colour, float alpha = 1.0f) const {
        fill_ellipse(canvas, bx + x, by + y, r, r, colour, alpha);
    }
    void ellipse(float x, float y, float a, float b, Colour colour) const {
        fill_ellipse(canvas, bx + x, by + y, a, b, colour, 1.0f);
    }
    // x a..b, y c..d
    void rect(float a, float b, float c, float d, Colour colour) const {
        // The arguments pair up as left, right, top, bottom, not as two corners; fill_rect gets a
        // corner and a size. For example rect(-4, 3, -3, 1) is 7 wide and 4 high, with its top 3
        // units above the centre.
        fill_rect(canvas, bx + a, by + c, b - a, d - c, colour);
    }
    void rounded(float a, float b, float c, float d, float radius, Colour colour) const {
        fill_rounded_rect(canvas, bx + a, by + c, b - a, d - c, radius, colour);
    }
    void stroke(float x0, float y0, float x1, float y1, float r, Colour colour) const {
        stroke_line(canvas, bx + x0, by + y0, bx + x1, by + y1, r, colour, 1.0f);
    }
    void ring(float x, float y, float r_in, float r_out, float a0, float a1, Colour colour) const {
        fill_ring_sector(canvas, bx + x, by + y, r_in, r_out, a0, a1, colour, 1.0f);
    }
    void poly(std::initializer_list<Point> offsets, Colour colour, float alpha = 1.0f) const {
        // Room for 8 points with no check on the count, so a list must not be longer. The longest
        // here is the bolt in picture_storm, with 7.
        std::array<Point, 8> pts{};
        size_t n = 0;
        for (const Point& p : offsets) pts[n++] = Point{bx + p.x, by + p.y};
        fill_polygon(canvas, std::span<const Point>(pts.data(), n), colour, alpha);
    }
};

void picture_heart(const Pen& p) {
    p.disc(-3.4f, -2.0f, 4.0f, RED);
    p.disc(3.4f, -2.0f, 4.0f, RED);
    // The triangle's top corners meet the rims of the two discs: at y -0.4 a disc of radius 4
    // around (3.4, -2) reaches x = 3.4 + 3.67, about 7.1. Moving or resizing the discs means
    // working out these corners again.
    p.poly({{-7.1f, -0.4f}, {7.1f, -0.4f}, {0.0f, 7.5f}}, RED);
    p.disc(-4.4f, -3.2f, 1.2f, 0xf08a80, 0.9f);
}

// The shared figure functions take canvas coordinates, not offsets, so the bubble centre is added
// here by hand. The same goes for the bird, cat, penguin, crab, seal, ufo, cap and kite.
void picture_fish(const Pen& p) { draw_fish(p.canvas, p.bx - 8.0f, p.by, p.bx + 8.0f, p.by, 3.4f, BLUE); }

void picture_ship(const Pen& p) {
    p.poly({{-9.0f, 1.0f}, {9.0f, 1.0f}, {6.5f, 5.5f}, {-6.5f, 5.5f}}, RED);
    p.rect(-4.0f, 3.0f, -3.0f, 1.0f, WHITE);
    p.rect(-1.0f, 1.4f, -7.0f, -3.0f, INK);
    p.rect(-9.5f, 9.5f, 5.5f, 6.5f, BLUE);
}

void picture_letter(const Pen& p) {
    p.rounded(-8.0f, 8.0f, -5.0f, 5.0f, 0.8f, WHITE);
    p.stroke(-8.0f, -5.0f, 0.0f, 1.0f, 0.3f, GREY);
    p.stroke(8.0f, -5.0f, 0.0f, 1.0f, 0.3f, GREY);
    p.rect(-8.0f, 8.0f, -5.0f, -4.4f, GREY);
    p.rect(-8.0f, 8.0f, 4.4f, 5.0f, GREY);
}

void picture_star(const Pen& p) {
    // These points already include the bubble centre, so they go straight to fill_polygon;
    // Pen::poly would add the centre a second time.
    const std::vector<Point> pts = star_points(p.bx, p.by, 0, 10);
    fill_polygon(p.canvas, pts, YELLOW, 1.0f);
}

void picture_tea(const Pen& p) {
    p.rounded(-5.0f, 4.0f, -2.0f, 5.0f, 1.5f, CREAM);
    p.ring(5.0f, 1.2f, 1.6f, 2.6f, -1.4f, 1.4f, CREAM);
    p.rect(-7.0f, 6.0f, 5.0f, 6.0f, PALE_GREY);
    p.stroke(-2.5f, -3.5f, -1.5f, -5.5f, 0.3f, PALE_GREY);
    p.stroke(-1.5f, -5.5f, -2.5f, -7.5f, 0.3f, PALE_GREY);
    p.stroke(1.0f, -3.5f, 2.0f, -5.5f, 0.3f, PALE_GREY);
    p.stroke(2.0f, -5.5f, 1.0f, -7.5f, 0.3f, PALE_GREY);
}

void picture_home(const Pen& p) {
    p.rect(-6.0f, 6.0f, -1.0f, 6.0f, 0xc8c8c0);
    p.poly({{-8.0f, -1.0f}, {8.0f, -1.0f}, {0.0f, -8.0f}}, RED);
    p.rect(-1.3f, 1.3f, 1.5f, 6.0f, 0x8a6238);
    p.rect(2.2f, 4.8f, 1.0f, 3.4f, YELLOW);
}

void picture_whale(const Pen& p) {
    p.ellipse(-1.0f, 2.0f, 8.0f, 4.4f, SLATE);
    p.poly({{5.5f, 1.5f}, {10.0f, -3.0f}, {9.0f, 3.0f}}, SLATE);
    p.disc(-5.5f, 1.0f, 0.7f, WHITE);
    p.stroke(-3.0f, -3.0f, -5.0f, -7.0f, 0.35f, BLUE);
    p.stroke(-3.0f, -3.0f, -1.0f, -7.0f, 0.35f, BLUE);
}

void picture_zzz(const Pen& p) {
    struct Letter {
        float x0, x1, y0, y1;
    };
    // The letters shrink as they climb to the right: 8, 6.4 and 4.8 units square, centred on (-6,
    // 2), (0, -1) and (5, -4.5).
    constexpr Letter letters[] = {
        {-10.0f, -2.0f, -2.0f, 6.0f},
        {-3.2f, 3.2f, -4.2f, 2.2f},
        {2.6f, 7.4f, -6.9f, -2.1f},
    };
    for (const Letter& z : letters) {
        p.stroke(z.x0, z.y0, z.x1, z.y0, 0.45f, SLATE);
        // The diagonal runs from the top right to the bottom left, joining the two bars into a Z.
        p.stroke(z.x1, z.y0, z.x0, z.y1, 0.45f, SLATE);
        p.stroke(z.x0, z.y1, z.x1, z.y1, 0.45f, SLATE);
    }
}

void picture_sun(const Pen& p) {
    for (int k = 0; k < 8; ++k) {
        // Eight rays 45 degrees apart. For k = 1 the ray runs from about (3.5, 3.5) to (5.7, 5.7).
        // Rays start at radius 5, outside the disc of 4.2, so they stand apart from it.
        const float a = float(k) * PI / 4.0f;
        const float c = std::cos(a);
        const float s = std::sin(a);
        p.stroke(5.0f * c, 5.0f * s, 8.0f * c, 8.0f * s, 0.5f, YELLOW);
    }
    p.disc(0.0f, 0.0f, 4.2f, YELLOW);
}

void picture_carrot(const Pen& p) {
    p.poly({{-3.0f, -3.0f}, {3.0f, -3.0f}, {0.0f, 8.0f}}, 0xe8742c);
    p.stroke(0.0f, -3.0f, -2.5f, -8.0f, 0.6f, 0x3c9a3c);
    p.stroke(0.0f, -3.0f, 0.0f, -8.0f, 0.6f, 0x3c9a3c);
    p.stroke(0.0f, -3.0f, 2.5f, -8.0f, 0.6f, 0x3c9a3c);
}

void picture_question(const Pen& p) {
    // The hook starts at the left, passes over the top and ends 0.6 radians beyond the right-hand
    // side, where the short stroke takes over towards the dot.
    p.ring(0.0f, -3.0f, 2.6f, 4.2f, -PI, 0.6f, INK);
    p.stroke(1.6f, -0.6f, 0.0f, 2.0f, 0.8f, INK);
    p.disc(0.0f, 5.5f, 1.1f, INK);
}

void picture_note(const Pen& p) {
    p.ellipse(-4.0f, 4.0f, 2.4f, 1.8f, INK);
    p.ellipse(4.0f, 2.5f, 2.4f, 1.8f, INK);
    p.rect(-2.2f, -1.3f, -6.0f, 4.0f, INK);
    p.rect(5.6f, 6.5f, -7.5f, 2.5f, INK);
    p.poly({{-2.2f, -6.0f}, {6.5f, -7.5f}, {6.5f, -5.3f}, {-2.2f, -3.8f}}, INK);
}

void picture_bird(const Pen& p) { draw_bird(p.canvas, p.bx, p.by, 0.6f, 5.0f, WHITE); }

void storm_cloud(const Pen& p, Colour colour) {
    p.disc(-4.0f, -3.0f, 3.6f, colour);
    p.disc(0.5f, -3.0f, 4.6f, colour);
    p.disc(5.0f, -3.0f, 3.4f, colour);
}

void picture_storm(const Pen& p) {
    storm_cloud(p, GREY);
    // Painted after the cloud because its top edge, at y 0, lies inside the middle disc, which
    // reaches down to y 1.6. In the other order the cloud would hide the start of the bolt.
    p.poly({{1.0f, 0.0f}, {-2.5f, 4.5f}, {0.0f, 4.5f}, {-1.5f, 8.5f}, {3.0f, 3.0f}, {0.5f, 3.0f}, {2.5f, 0.0f}},
           YELLOW);
}

void picture_lamp(const Pen& p) {
    p.poly({{-3.0f, 8.0f}, {3.0f, 8.0f}, {2.0f, -1.0f}, {-2.0f, -1.0f}}, WHITE);
    p.rect(-2.6f, 2.6f, 2.5f, 4.7f, RED);
    p.rect(-2.6f, 2.6f, -4.5f, -1.0f, YELLOW);
    p.poly({{-3.4f, -4.5f}, {3.4f, -4.5f}, {0.0f, -8.0f}}, RED);
    // The beam leaves the right side of the lantern 1.6 units high and widens to 6 at x 10. Its
    // alpha of 0.5 lets the bubble's fill show through.
    p.poly({{2.6f, -3.8f}, {10.0f, -6.5f}, {10.0f, -0.5f}, {2.6f, -2.2f}}, YELLOW, 0.5f);
}

void picture_exclaim(const Pen& p) {
    p.poly({{-1.6f, -8.0f}, {1.6f, -8.0f}, {0.7f, 2.5f}, {-0.7f, 2.5f}}, RED);
    p.disc(0.0f, 6.0f, 1.4f, RED);
}

void picture_anger(const Pen& p) {
    // Each mark runs from its far end to the corner and on along the
    // other side; the signs pick the quadrant.
    constexpr float signs[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto& s : signs) {
        // For the signs (1, -1) the mark goes from (1.6, -6) to the corner (1.6, -1.6) and on to
        // (6, -1.6). The four corners face the centre and leave a cross-shaped gap between them.
        const float ix = s[0] * 1.6f, iy = s[1] * 1.6f;
        const float ox = s[0] * 6.0f, oy = s[1] * 6.0f;
        p.stroke(ix, oy, ix, iy, 0.65f, RED);
        p.stroke(ix, iy, ox, iy, 0.65f, RED);
    }
}

void picture_cat(const Pen& p) { draw_cat(p.canvas, p.bx - 1.0f, p.by + 7.0f, true, 1, 0); }
void picture_penguin(const Pen& p) { draw_penguin(p.canvas, p.bx, p.by + 7.5f, 0.0f, 1.0f); }
void picture_crab(const Pen& p) { draw_crab(p.canvas, p.bx, p.by + 4.0f, 0); }

void picture_boot(const Pen& p) {
    p.rounded(-3.5f, 2.5f, -7.0f, 4.0f, 1.2f, 0x4a3c2c);
    p.stroke(-0.5f, 4.0f, 6.0f, 4.0f, 2.4f, 0x4a3c2c);
    p.rect(-3.5f, 8.5f, 6.0f, 7.0f, INK);
}

// The biting disc reaches about 2.6 units past the moon's rim at the upper right. That part does
// not show, because it falls on bubble fill of the same colour.
void picture_moon(const Pen& p) {
    p.disc(0.0f, 0.0f, 7.0f, 0xf0ecd0);
    // The bite takes the bubble's own fill: a fixed white would stand out
    // against the greyer night fill as a second, brighter moon.
    p.disc(3.2f, -1.6f, 6.0f, p.fill);
}

void picture_rain(const Pen& p) {
    storm_cloud(p, PALE_GREY);
    p.stroke(-4.0f, 2.5f, -5.0f, 6.5f, 0.4f, BLUE);
    p.stroke(0.0f, 2.5f, -1.0f, 6.5f, 0.4f, BLUE);
    p.stroke(4.0f, 2.5f, 3.0f, 6.5f, 0.4f, BLUE);
}

void picture_seal(const Pen& p) { draw_seal(p.canvas, p.bx - 2.0f, p.by + 8.0f, 1, 0, true); }
void picture_ufo(const Pen& p) { draw_ufo(p.canvas, p.bx, p.by, 0, 0.6f); }

void picture_hat(const Pen& p) {
    const Frame frame{p.bx, p.by + 2.0f, 1.0f, 1.0f, 0.0f};
    draw_cap(p.canvas, frame, 0.0f, 0.8f);
}

void picture_kite(const Pen& p) {
    // The tail is longer than the bubble is high: it is cut a unit above
    // the bubble's bottom instead of hanging out over the trail.
    const float clip = p.canvas.clip_bottom;
    // The minimum keeps a tighter limit that is already set: with by = 100 a limit of 480 becomes
    // 112, but one of 90 stays 90.
    p.canvas.clip_bottom = std::min(clip, p.by + 12.0f);
    draw_kite(p.canvas, p.bx, p.by - 3.0f, 0.0f);
    // Without this, everything drawn on the canvas afterwards would be cut at the bubble too.
    p.canvas.clip_bottom = clip;
}

void picture_bone(const Pen& p) {
    p.stroke(-5.0f, 0.0f, 5.0f, 0.0f, 1.0f, CREAM);
    p.disc(-5.5f, -1.6f, 1.7f, CREAM);
    p.disc(-5.5f, 1.6f, 1.7f, CREAM);
    p.disc(5.5f, -1.6f, 1.7f, CREAM);
    p.disc(5.5f, 1.6f, 1.7f, CREAM);
}

void picture_sock(const Pen& p) {
    p.rounded(-3.0f, 2.0f, -7.0f, 3.0f, 1.2f, CREAM);
    p.stroke(-0.5f, 3.5f, 4.5f, 3.5f, 2.4f, CREAM);
    p.rect(-3.0f, 2.0f, -6.0f, -4.4f, RED);
}

struct Picture {
    std::string_view word;
    void (*paint)(const Pen&);
};

// Searched from the top for an exact, case-sensitive match, so each word should appear once; a
// second entry with the same word would never be reached. A new picture needs a painter above and
// an entry here.
constexpr Picture PICTURES[] = {
    {"heart", picture_heart},     {"fish", picture_fish},       {"ship", picture_ship},
    {"letter", picture_letter},   {"star", picture_star},       {"tea", picture_tea},
    {"home", picture_home},       {"whale", picture_whale},     {"zzz", picture_zzz},
    {"sun", picture_sun},         {"carrot", picture_carrot},   {"question", picture_question},
    {"note", picture_note},       {"bird", picture_bird},       {"storm", picture_storm},
    {"lamp", picture_lamp},       {"exclaim", picture_exclaim}, {"anger", picture_anger},
    {"cat", picture_cat},         {"penguin", picture_penguin}, {"crab", picture_crab},
    {"boot", picture_boot},       {"moon", picture_moon},       {"rain", picture_rain},
    {"seal", picture_seal},       {"ufo", picture_ufo},         {"hat", picture_hat},
    {"kite", picture_kite},       {"bone", picture_bone},       {"sock", picture_sock},
};

}  // namespace

// Gives the anchor (ax, ay), where the trail starts, and the bubble centre (bx, by), or nullopt
// when there is no thought or no place to show it. Visibility is tested first, so the cottage and
// tower anchors count only for a keeper who is not visible.
std::optional<ThoughtPlacement> thought_placement(const World& world) {
    const Keeper& k = world.keeper;
    if (!k.thought) return std::nullopt;
    ThoughtPlacement p;
    float x0 = 0.0f;
    if (k.visible) {
        p.ax = k.x + k.dx;
        const float ground = k.on_gallery ? 128.0f : walk_line(k.x);
        // The anchor is 40 units above the ground line, moved along with dy and bob. On the
        // gallery with both at 0 it is 128 - 40 = 88, which puts the bubble centre at 61.
        p.ay = ground + k.dy + k.bob - 40.0f;
        x0 = k.facing_right ? p.ax + SIDE_OFFSET : p.ax - SIDE_OFFSET;
    } else if (k.place == KeeperPlace::cottage) {
        // From the cottage window.
        p.ax = 255.0f;
        p.ay = 276.0f;
        // SIDE_OFFSET to the right of the anchor, while the tower's bubble goes the same distance
        // to the left. These are written out as numbers, so a change to SIDE_OFFSET has to be made
        // here as well.
        x0 = 281.0f;
    } else if (k.place == KeeperPlace::tower) {
        // From the lantern room.
        p.ax = 456.0f;
        p.ay = 88.0f;
        x0 = 430.0f;
    } else {
        return std::nullopt;  // hidden outside: nowhere for a bubble to rise from
    }
    // Only the centre is limited; the anchor stays put and the trail bends to suit. An anchor at x
    // 630 facing right asks for 656 and gets 619, so the bubble ends up to the left of its anchor.
    p.bx = std::min(MAX_BX, std::max(MIN_BX, x0));
    p.by = std::max(p.ay - RISE, MIN_BY);
    return p;
}

// Paints the picture for the word around (bx, by) and returns true, or paints nothing and returns
// false for a word not in the table. The fill should be the colour already under the picture,
// since picture_moon paints with it.
bool draw_thought_picture(Canvas& canvas, std::string_view word, float bx, float by, Colour fill) {
    for (const Picture& pic : PICTURES) {
        if (pic.word == word) {
            pic.paint(Pen{canvas, bx, by, fill});
            return true;
        }
    }
    return false;
}

void draw_thought_icon(const World& world, Canvas& canvas) {
    const std::optional<ThoughtPlacement> place = thought_placement(world);
    if (!place) return;
    const bool night = world.time_of_day == TimeOfDay::Night;
    const Colour outline = night ? THOUGHT_OUTLINE_NIGHT : THOUGHT_OUTLINE_DAY;
    const Colour fill = night ? THOUGHT_FILL_NIGHT : THOUGHT_FILL_DAY;

    // The earlier value is kept and restored at the end, so a caller that already had raw on finds
    // it unchanged.
    const bool was_raw = canvas.tint.raw;
    canvas.tint.raw = true;
    const float ax = place->ax, ay = place->ay, bx = place->bx, by = place->by;
    const float ex = bx - ax, ey = by - ay;
    // The dots sit 28% and 58% of the way from the anchor to the bubble centre. With the centre 26
    // right and 27 up, the first is about 7.3 right and 7.6 up, the second 15.1 right and 15.7 up.
    const float x1 = ax + 0.28f * ex, y1 = ay + 0.28f * ey;
    fill_ellipse(canvas, x1, y1, 2.5f, 2.5f, outline, 1.0f);
    // Each outline is a larger ellipse with the fill laid over it, which leaves a rim, here 2.5 -
    // 1.8 = 0.7 wide.
    fill_ellipse(canvas, x1, y1, 1.8f, 1.8f, fill, 1.0f);
    const float x2 = ax + 0.58f * ex, y2 = ay + 0.58f * ey;
    fill_ellipse(canvas, x2, y2, 4.1f, 4.1f, outline, 1.0f);
    fill_ellipse(canvas, x2, y2, 3.4f, 3.4f, fill, 1.0f);
    // The bubble comes after the dots because the larger dot usually overlaps its edge, and the
    // bubble has to cover that part.
    fill_ellipse(canvas, bx, by, 17.8f, 13.8f, outline, 1.0f);
    fill_ellipse(canvas, bx, by, THOUGHT_RX, THOUGHT_RY, fill, 1.0f);

    // The thought is set here, since thought_placement returns nullopt without one. The result is
    // ignored, so an unknown word leaves an empty bubble.
    draw_thought_picture(canvas, *world.keeper.thought, bx, by, fill);
    canvas.tint.raw = was_raw;
}
