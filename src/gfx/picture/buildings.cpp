// The built part of the scenery: cottage, woodpile, line post, garden,
// bench, flagpole and lighthouse.
#include <cmath>
#include <cstring>

#include "gfx/picture/palette.h"
#include "gfx/picture/scenery.h"
#include "world/rng.h"
#include "world/world.h"

using namespace scenery_detail;

namespace {

constexpr float TWO_PI = 6.2831855f;

void fill_circle(Canvas& canvas, float cx, float cy, float r, Colour colour) {
    fill_ellipse(canvas, cx, cy, r, r, colour, 1.0f);
}

// The bounds are tested before the cast, since casting a float outside the byte's range is
// undefined. Not a number fails both tests and gives 0; fractions are cut off, so 172.8 gives 172.
uint8_t capped_byte(float v) { return v >= 255.0f ? 255 : (v > 0.0f ? uint8_t(v) : 0); }

Colour rgb(float r, float g, float b) {
    return (Colour(capped_byte(r)) << 16) | (Colour(capped_byte(g)) << 8) | capped_byte(b);
}

// Roof tiles: the course and its fraction depend on y alone; the tile's
// hash is kept while x stays on one tile.
struct RoofShader {
    // Not a number equals nothing, so the first pixel always works out its row.
    float row_y = NAN;
    int32_t course = 0;
    float course_frac = 0.0f;
    int32_t tile = 0;
    bool have_tile = false;
    float tile_shade = 0.0f;

    Colour operator()(float x, float y) {
        if (!(y == row_y)) {
            row_y = y;
            // Courses are 5.2 high, counted from the ridge at y = 225: y = 240 gives 15 / 5.2 =
            // 2.88, course 2 and fraction 0.88. The kept tile is dropped with the row, because its
            // shade also depends on the course and the same column may now lie in another one.
            course = floor_to_i32((y - 225.0f) / 5.2f, &course_frac);
            have_tile = false;
        }
        float fx = 0.0f;
        // Each course shifts by 3.6, half a tile, so the joints are staggered. At x = 220 course 0
        // gives 30.56, tile 30, while course 1 gives 31.06, tile 31, just inside its left joint.
        const int32_t c = floor_to_i32((x + 3.6f * float(course)) / 7.2f, &fx);
        if (!have_tile || c != tile) {
            tile = c;
            have_tile = true;
            // One of five steps from 0.9 to 1.06, the same for a given tile on every repaint
            // because it comes from a hash of its place.
            tile_shade = 0.9f + 0.04f * float(hash_bits(lattice_code(c, course)) % 5);
        }
        const float s = tile_shade;
        // The top 16% of a course and the left tenth of a tile are darkened to draw the gaps.
        const float f = (course_frac < 0.16f || fx < 0.1f) ? 0.76f * s : s;
        return rgb(192.0f * f, 60.0f * f, 48.0f * f);
    }
};

// The painted, shaded cylinder of the tower.
struct TowerShader {
    float row_y = NAN;
    float half_width = 0.0f;
    float base_r = 0.0f, base_g = 0.0f, base_b = 0.0f;
    NoiseRow grain;

    explicit TowerShader(bool for_fill) : grain(0.5f, for_fill) {}

    // Sets all that depends on y alone; both ways of shading call it when y changes, before they
    // read any of these fields.
    void start_row(float y) {
        row_y = y;
        // Follows the slope of the tower's outline: 19 at y = 132 and 31 at y = 322. The outline
        // is already 31 wide at its foot, y = 316, where this gives about 30.6, so the callers
        // must still clamp u to -1..1.
        half_width = 31.0f + (12.0f * (y - 322.0f)) / 190.0f;
        const bool red = (y >= 165.0f && y < 192.0f) || (y >= 238.0f && y < 265.0f);
        base_r = red ? 204.0f : 246.0f;
        base_g = red ? 56.0f : 244.0f;
        base_b = red ? 44.0f : 236.0f;
        grain.set_row(0.5f * y);
    }

    // The same rule four pixels at a time, lane for lane (see the island's
    // shader for the range that the four-lane noise needs).
    void span(float y, const float* xs, Colour* out, size_t n) {
        if (!(y == row_y)) start_row(y);
        size_t k = 0;
        // Only the ends of the row are tested, which relies on xs rising from left to right. A
        // value that is not a number at either end also fails and leaves the row to the loop
        // below.
        if (n > 0 && xs[0] > -1.0e6f && xs[n - 1] < 1.0e6f) {
            for (; k + 4 <= n; k += 4) {
                const f32x4 x = load4(xs + k);
                f32x4 u = (x - splat(456.0f)) / splat(half_width);
                u = select4(u < splat(-1.0f), splat(-1.0f), select4(u > splat(1.0f), splat(1.0f), u));
                f32x4 a = u + splat(0.3f);
                a = select4(a > splat(0.0f), a, splat(0.0f)) / splat(1.3f);
                f32x4 b = splat(-0.3f) - u;
                b = select4(b > splat(0.0f), b, splat(0.0f)) / splat(0.7f);
                // The left part of the tower has a = 0, and 0^1.4 is 0.
                f32x4 p{};
                for (int l = 0; l < 4; ++l) p[l] = a[l] > 0.0f ? std::pow(a[l], 1.4f) : 0.0f;
                const f32x4 shade = (splat(1.0f) - splat(0.36f) * p) - splat(0.1f) * b;
                const f32x4 texture = splat(0.985f) + splat(0.03f) * grain.at4(x);
                const f32x4 f = shade * texture;
                const i32x4 packed = (channel4(splat(base_r) * f) << 16) | (channel4(splat(base_g) * f) << 8) |
                                     channel4(splat(base_b) * f);
                // Copying the bytes asks no alignment of out + k, which can start at any pixel.
                std::memcpy(out + k, &packed, sizeof packed);
            }
        }
        // Takes the last one to three pixels, or the whole row when the range test failed. Both
        // paths must keep the same formula, or a seam would show where they meet.
        for (; k < n; ++k) out[k] = (*this)(xs[k], y);
    }

    Colour operator()(float x, float y) {
        if (!(y == row_y)) start_row(y);
        float u = (x - 456.0f) / half_width;
        u = u < -1.0f ? -1.0f : (u > 1.0f ? 1.0f : u);
        // The light falls from the left: shade peaks at 1 where u = -0.3, as both terms are 0
        // there. At the right edge a = 1 and b = 0 give 0.64; at the left edge a = 0 and b = 1
        // give 0.9.
        const float a = std::fmax(u + 0.3f, 0.0f) / 1.3f;
        const float b = std::fmax(-0.3f - u, 0.0f) / 0.7f;
        const float shade = (1.0f - 0.36f * std::pow(a, 1.4f)) - 0.1f * b;
        const float texture = 0.985f + 0.03f * grain.at(x);
        const float f = shade * texture;
        return rgb(base_r * f, base_g * f, base_b * f);
    }
};

void paint_wall(Canvas& canvas) {
    // The mortar goes down first and shows wherever the stones leave gaps. Note the argument
    // orders: fill_box takes both x then both y, fill_rounded_rect takes left, top, width and
    // height.
    fill_box(canvas, 180.0f, 272.0f, 262.0f, 322.0f, 0x9A968C);
    for (int32_t c = 0; c < 9; ++c) {
        const float y = 262.5f + 6.3f * float(c);
        // Odd courses start 4.5 further left, so that their joints do not line up with the course
        // above.
        float x = c % 2 == 0 ? 180.0f : 175.5f;
        for (int32_t j = 0;; ++j) {
            const float w = 7.5f + float(hash_bits(lattice_code(j, c)) % 7);
            const float left = std::fmax(x, 180.4f);
            // Takes 0.9 off each stone for the joint and cuts it to the wall. A stone starting at
            // x = 271 would be left 0.6 wide, and is skipped as a sliver.
            const float right = std::fmin((x + w) - 0.9f, 271.6f);
            if (right - left > 1.5f) {
                // Adding 50 to the course gives the shade a hash input of its own; courses end at
                // 8, so it never shares one with a stone's width.
                const float s = 0.86f + 0.032f * float(hash_bits(lattice_code(j, c + 50)) % 9);
                fill_rounded_rect(canvas, left, y, right - left, 5.3f, 1.5f, rgb(s * 200.0f, s * 196.0f, s * 184.0f));
            }
            // Advances by the full width, not the cut one, so cutting a stone does not move the
            // next. Widths are at least 7.5, so the loop ends.
            x += w;
            if (x >= 272.0f) break;
        }
    }
}

// The chimney comes before the roof, whose slope then hides its lower end: the roof's edge crosses
// it between about y = 241 and y = 249.
void paint_chimney_and_roof(Canvas& canvas) {
    fill_box(canvas, 248.0f, 259.0f, 222.0f, 256.0f, 0x8A8880);
    for (int k = 0; k < 5; ++k) {
        const float y = 226.0f + 6.0f * float(k);
        fill_box(canvas, 248.0f, 259.0f, y, 226.7f + 6.0f * float(k), 0x6A6860);
    }
    fill_box(canvas, 246.4f, 260.6f, 219.6f, 222.8f, 0x6A6860);
    const Point roof[3] = {{168.0f, 267.0f}, {284.0f, 267.0f}, {226.0f, 225.0f}};
    fill_shaded_polygon(canvas, roof, RoofShader{});
}

// Light is not scenery: a glow brightens what lies under it but hides
// nothing, so it must not leave coverage in the mask over open sky or sea.
void paint_glow(Canvas& canvas, float cx, float cy, float r, Colour colour, float alpha) {
    const MaskMode mode = canvas.mask_mode;
    canvas.mask_mode = MaskMode::Keep;
    fill_glow(canvas, cx, cy, r, colour, alpha);
    // Puts back the mode found on entry, so that the painting after a glow leaves its coverage as
    // before.
    canvas.mask_mode = mode;
}

void paint_cottage_front(Canvas& canvas, bool window_lit) {
    stroke_line(canvas, 168.0f, 267.0f, 226.0f, 225.0f, 0.7f, 0x7A241C, 1.0f);
    stroke_line(canvas, 226.0f, 225.0f, 284.0f, 267.0f, 0.7f, 0x7A241C, 1.0f);
    fill_box(canvas, 180.0f, 272.0f, 267.0f, 269.6f, 0x000000, 0.22f);
    stroke_line(canvas, 226.0f, 226.0f, 226.0f, 212.0f, 0.4f, 0x30343C, 1.0f);

    // The frame stands out 1.6 to the left, right and top of the door painted over it.
    fill_rounded_rect(canvas, 212.4f, 284.4f, 25.2f, 37.6f, 1.5f, 0x5C4026);
    fill_box(canvas, 214.0f, 236.0f, 286.0f, 322.0f, 0x8A6238);
    fill_box(canvas, 219.15f, 219.85f, 286.0f, 322.0f, 0x6A4A2A);
    fill_box(canvas, 224.65f, 225.35f, 286.0f, 322.0f, 0x6A4A2A);
    fill_box(canvas, 230.15f, 230.85f, 286.0f, 322.0f, 0x6A4A2A);
    fill_box(canvas, 214.0f, 236.0f, 294.0f, 295.4f, 0x6A4A2A);
    fill_box(canvas, 214.0f, 236.0f, 312.0f, 313.4f, 0x6A4A2A);
    fill_circle(canvas, 232.6f, 305.0f, 1.2f, 0xF2C838);
    fill_rounded_rect(canvas, 210.0f, 320.4f, 30.0f, 2.6f, 0.8f, 0xA8A49A);

    fill_rounded_rect(canvas, 241.6f, 276.6f, 26.8f, 22.8f, 1.2f, 0xECE8DC);
    const bool raw = canvas.tint.raw;
    // Holds for the panes alone; the caller's setting is back before the glazing bars, which are
    // painted like the rest of the wall.
    canvas.tint.raw = window_lit;
    if (window_lit) {
        fill_box(canvas, 244.0f, 266.0f, 279.0f, 297.0f, 0xFFD766);
        fill_box(canvas, 244.0f, 266.0f, 279.0f, 284.0f, 0xFFF0B0, 0.6f);
    } else {
        fill_box(canvas, 244.0f, 266.0f, 279.0f, 297.0f, 0x35587C);
        const Point reflection[4] = {{244.0f, 289.0f}, {253.0f, 279.0f}, {258.0f, 279.0f}, {244.0f, 295.0f}};
        fill_polygon(canvas, reflection, 0x7AA4C8, 0.45f);
    }
    canvas.tint.raw = raw;
    fill_box(canvas, 254.1f, 255.9f, 279.0f, 297.0f, 0xECE8DC);
    fill_box(canvas, 244.0f, 266.0f, 287.1f, 288.9f, 0xECE8DC);
    fill_rounded_rect(canvas, 240.0f, 298.6f, 30.0f, 2.4f, 0.8f, 0xD0CCC0);
    // The glows come after the bars and sill so that they brighten those too. The first is centred
    // on the window, the second near the foot of the wall.
    if (window_lit) {
        paint_glow(canvas, 255.0f, 288.0f, 34.0f, 0xFFCF60, 0.3f);
        paint_glow(canvas, 255.0f, 318.0f, 22.0f, 0xFFCF60, 0.16f);
    }
    fill_ellipse(canvas, 206.0f, 321.2f, 2.6f, 1.1f, 0x4A7AA8, 1.0f);
}

struct LogEnd {
    float x, y;
    Colour wood;
};

// clang-format off
constexpr LogEnd LOG_ENDS[6] = {
    {276.0f, 316.6f, 0xC8A064},
    {284.4f, 316.6f, 0xD8B478},
    {292.8f, 316.6f, 0xC8A064},
    {280.2f, 309.4f, 0xD8B478},
    {288.6f, 309.4f, 0xC8A064},
    {284.4f, 302.2f, 0xD8B478},
};
// clang-format on

void paint_yard(Canvas& canvas) {
    // The bark circles are 8.6 across and 8.4 apart, so neighbours just touch. Each log is painted
    // from its largest circle to its smallest, as each covers the middle of the last.
    for (const LogEnd& log : LOG_ENDS) {
        fill_circle(canvas, log.x, log.y, 4.3f, 0x5C4026);
        fill_circle(canvas, log.x, log.y, 3.3f, log.wood);
        fill_ring_sector(canvas, log.x, log.y, 1.4f, 1.9f, 0.0f, TWO_PI, 0xA88048, 1.0f);
        fill_circle(canvas, log.x, log.y, 0.6f, 0xA88048);
    }
    fill_box(canvas, 303.0f, 315.0f, 313.6f, 322.2f, 0x6A4A2A);
    fill_ellipse(canvas, 309.0f, 313.6f, 6.0f, 1.7f, 0xC8A064, 1.0f);
    stroke_line(canvas, 319.0f, 322.0f, 319.0f, 279.0f, 0.7f, 0x6A4A2A, 1.0f);
    fill_rounded_rect(canvas, 322.0f, 318.0f, 44.0f, 5.0f, 2.0f, 0x5A4632);
    for (int i = 0; i < 6; ++i) {
        // The leaves reach 4 to each side of x, so six plants 7 apart span 322.5 to 365.5, just
        // inside the bed's 322 to 366.
        const float x = 326.5f + 7.0f * float(i);
        const Colour leaf = i % 2 == 0 ? 0x3C9A3C : 0x58A848;
        fill_ellipse(canvas, x - 2.0f, 315.9f, 2.0f, 1.5f, leaf, 1.0f);
        fill_ellipse(canvas, x + 2.0f, 315.9f, 2.0f, 1.5f, leaf, 1.0f);
        fill_ellipse(canvas, x, 313.8f, 2.0f, 1.5f, leaf, 1.0f);
    }

    fill_box(canvas, 378.0f, 380.2f, 312.0f, 322.2f, 0x5C4026);
    fill_box(canvas, 400.0f, 402.2f, 312.0f, 322.2f, 0x5C4026);
    // Painted after the legs to cover their tops.
    fill_rounded_rect(canvas, 374.6f, 309.4f, 31.0f, 2.9f, 0.8f, 0xC8A064);
    fill_box(canvas, 374.6f, 405.6f, 311.6f, 312.4f, 0x8A6238);
    stroke_line(canvas, 526.0f, 322.0f, 526.0f, 244.0f, 0.75f, 0xE0DCD0, 1.0f);
    fill_circle(canvas, 526.0f, 243.0f, 1.5f, 0xF2C838);
    fill_rounded_rect(canvas, 523.4f, 319.4f, 5.2f, 3.0f, 0.8f, 0x8A8880);
}

constexpr Colour LANTERN_LIT[4] = {0xFFE27A, 0xFFF6C8, 0xFFFBE0, 0xFFE27A};
constexpr Colour LANTERN_DARK[4] = {0x7AB0D8, 0xA8D0EA, 0x8CC0E2, 0x5A90BC};

void paint_lighthouse(Canvas& canvas, bool lamp_lit) {
    fill_rounded_rect(canvas, 420.0f, 315.0f, 72.0f, 7.4f, 1.2f, 0x9A968C);
    fill_box(canvas, 420.0f, 492.0f, 315.0f, 316.4f, 0xC4C0B4);
    const Point tower[4] = {{425.0f, 316.0f}, {487.0f, 316.0f}, {475.0f, 132.0f}, {437.0f, 132.0f}};
    fill_shaded_polygon(canvas, tower, TowerShader(true));

    fill_dome(canvas, 456.0f, 294.0f, 12.0f, 10.0f, 0x9A968C, 1.0f);
    fill_box(canvas, 444.0f, 468.0f, 294.0f, 316.0f, 0x9A968C);
    fill_dome(canvas, 456.0f, 294.6f, 10.0f, 8.0f, 0x1E4A6E, 1.0f);
    fill_box(canvas, 446.0f, 466.0f, 294.0f, 316.0f, 0x1E4A6E);
    fill_box(canvas, 455.6f, 456.4f, 287.0f, 316.0f, 0x16364E);
    fill_circle(canvas, 462.6f, 304.0f, 1.1f, 0xF2C838);
    fill_rounded_rect(canvas, 442.0f, 314.6f, 28.0f, 2.4f, 0.8f, 0xB8B4A8);
    fill_rounded_rect(canvas, 452.6f, 205.6f, 8.8f, 15.6f, 4.0f, 0xB8B4A8);
    fill_rounded_rect(canvas, 454.0f, 207.0f, 6.0f, 12.8f, 3.0f, 0x20242C);
    fill_rounded_rect(canvas, 449.6f, 141.6f, 8.8f, 15.6f, 4.0f, 0xB8B4A8);
    fill_rounded_rect(canvas, 451.0f, 143.0f, 6.0f, 12.8f, 3.0f, 0x20242C);

    fill_triangle(canvas, {428.0f, 132.0f}, {437.0f, 132.0f}, {437.0f, 144.0f}, 0x30343C);
    fill_triangle(canvas, {484.0f, 132.0f}, {475.0f, 132.0f}, {475.0f, 144.0f}, 0x20242C);
    fill_rounded_rect(canvas, 420.0f, 127.4f, 72.0f, 5.0f, 1.0f, 0x2A2E36);
    fill_box(canvas, 420.0f, 492.0f, 127.4f, 128.6f, 0x4A4E58);
    // This dark box is the lantern's frame: the panes below are 6 wide at steps of 7.8, and the
    // 1.8 left between them shows as bars.
    fill_box(canvas, 439.0f, 473.0f, 92.0f, 128.0f, 0x30343C);

    const bool raw = canvas.tint.raw;
    canvas.tint.raw = lamp_lit;
    for (int k = 0; k < 4; ++k) {
        const float x0 = 441.4f + 7.8f * float(k);
        fill_box(canvas, x0, x0 + 6.0f, 94.0f, 126.0f, lamp_lit ? LANTERN_LIT[k] : LANTERN_DARK[k]);
    }
    canvas.tint.raw = raw;
    fill_box(canvas, 439.0f, 473.0f, 109.0f, 110.0f, 0x30343C);
    // Unlike the cottage's glow, this one comes before the parts above it: it reaches up to y =
    // 68, and the cap painted next stays unbrightened.
    if (lamp_lit) paint_glow(canvas, 456.0f, 108.0f, 40.0f, 0xFFE27A, 0.35f);

    fill_box(canvas, 435.0f, 477.0f, 89.6f, 92.6f, 0x30343C);
    fill_dome(canvas, 456.0f, 90.0f, 20.0f, 14.5f, 0xB83228, 1.0f);
    fill_dome(canvas, 451.0f, 88.6f, 9.0f, 9.0f, 0xE05A48, 0.55f);
    fill_circle(canvas, 456.0f, 75.0f, 3.0f, 0x30343C);
    stroke_line(canvas, 456.0f, 73.0f, 456.0f, 63.0f, 0.4f, 0x30343C, 1.0f);
}

}  // namespace

Colour roof_tile_colour(float x, float y) {
    // A new shader for each call keeps no row or tile from an earlier point, so the answer depends
    // on x and y alone.
    RoofShader shader;
    return shader(x, y);
}

Colour tower_colour(float x, float y) {
    TowerShader shader(false);
    return shader(x, y);
}

// The order is back to front: the roof overlaps the top of the wall from y = 262 to 267, and the
// cottage front lies on both. The keeper's being at home can affect the window only; the lamp goes
// by time and weather.
void draw_buildings(const World& world, Canvas& canvas) {
    const bool in_cottage = world.keeper.place == KeeperPlace::cottage;
    paint_wall(canvas);
    paint_chimney_and_roof(canvas);
    paint_cottage_front(canvas, window_lit(world.time_of_day, world.weather, in_cottage));
    paint_yard(canvas);
    paint_lighthouse(canvas, lamp_lit(world.time_of_day, world.weather));
}
