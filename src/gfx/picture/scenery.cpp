/*
 * Paints the still part of the picture in three passes: sky and sea, then the island with what
 * stands on it, then a band of water across its foot. The passes differ in mask mode and tint, so
 * that the mask ends up marking the island above the band. The rock is shaded by layered noise
 * that keeps its row, course and stone between neighbouring pixels, and rock_colour gives the same
 * rule for a single point. Scattered details take their places from hashes of their index, so a
 * repaint puts them where they were.
 */
#include "gfx/picture/scenery.h"

#include <cmath>
#include <cstring>

#include "gfx/picture/palette.h"
#include "world/rng.h"
#include "world/world.h"

// Runs from the lower left over the flat top at y 322 to the lower right. RockShader::start_row
// repeats the top and the height (446 - 322 = 124), and paint_grass the top's ends, 164 and 588,
// so they change together.
const std::array<Point, 15> ISLAND_OUTLINE = {{
    {92, 446},  {100, 424}, {110, 404}, {120, 390}, {140, 360}, {154, 336}, {164, 322}, {588, 322},
    {597, 328}, {606, 342}, {614, 360}, {622, 378}, {632, 390}, {640, 418}, {640, 446},
}};

const std::array<ColourStop, 5> ROCK_STOPS = {{
    {0.0f,  0xBCB6A8},
    {0.16f, 0x9C9488},
    {0.5f,  0x7C6D5C},
    {0.82f, 0x4E4C54},
    {1.0f,  0x242A3A},
}};

// Picked with & 3, so the length has to stay 4.
const std::array<Colour, 4> GRASS_COLOURS = {0x4C9A44, 0x3C8438, 0x62B050, 0x548F3A};

namespace scenery_detail {

// Fixes the y side of the noise for a row of lookups. The cached cell is dropped because its
// corners belong to the old y, but the hashed table is kept while iy stays the same, which holds
// for many neighbouring rows when y is scaled by a small factor.
void NoiseRow::set_row(float yarg) {
    float fy = 0.0f;
    iy = floor_to_i32(yarg, &fy);
    sy = smooth(fy);
    qsy = splat(sy);
    have_cell = false;
    have_range = false;
    if (tabled && (!have_table || iy != table_iy)) {
        have_table = true;
        table_iy = iy;
        // Cells up to the picture's right edge and the one beyond it.
        const float across = kx * LOGICAL_WIDTH;
        // With kx 0.021, a width of 640 gives across 13.44 and 16 entries, so cells 0 to 14 can be
        // read from the table.
        table_cells = across < float(TABLE_CELLS - 3) ? int32_t(across) + 3 : TABLE_CELLS;
        // Added as unsigned, since a signed overflow at the largest iy would be undefined.
        const int32_t iy1 = int32_t(uint32_t(iy) + 1u);
        for (int32_t c = 0; c < table_cells; ++c) {
            row0[c] = hash_unit(lattice_code(c, iy));
            row1[c] = hash_unit(lattice_code(c, iy1));
        }
    }
}

void NoiseRow::load_cell(int32_t cell) {
    ix = cell;
    have_cell = true;
    // A cell needs its right neighbour too, hence cell + 1. Cells outside the table are hashed
    // directly with the same codes, so both branches give the same corners.
    if (tabled && cell >= 0 && cell + 1 < table_cells) {
        c00 = row0[cell];
        c10 = row0[cell + 1];
        c01 = row1[cell];
        c11 = row1[cell + 1];
    } else {
        const int32_t ix1 = int32_t(uint32_t(cell) + 1u);
        const int32_t iy1 = int32_t(uint32_t(iy) + 1u);
        c00 = hash_unit(lattice_code(cell, iy));
        c10 = hash_unit(lattice_code(ix1, iy));
        c01 = hash_unit(lattice_code(cell, iy1));
        c11 = hash_unit(lattice_code(ix1, iy1));
    }
    q00 = splat(c00);
    q10 = splat(c10);
    q01 = splat(c01);
    q11 = splat(c11);
    // Below 2^24 a float holds each whole number exactly, so cell_lo and cell_hi are the true
    // edges of the cell.
    have_range = cell > -(1 << 24) && cell < (1 << 24);
    cell_lo = float(cell);
    cell_hi = cell_lo + 1.0f;
}

}  // namespace scenery_detail

using namespace scenery_detail;

float value_noise(float x, float y) {
    NoiseRow row;
    row.set_row(y);
    return row.at(x);
}

namespace {

uint8_t scaled_byte(Colour c, int shift, float f) {
    const float v = float((c >> shift) & 0xFF) * f;
    // Written so that NaN also gives 0, which keeps the conversion below defined.
    if (!(v > 0.0f)) return 0;
    return v >= 255.0f ? 255 : uint8_t(v);
}

Colour scaled_colour(Colour c, float f) {
    return (Colour(scaled_byte(c, 16, f)) << 16) | (Colour(scaled_byte(c, 8, f)) << 8) | scaled_byte(c, 0, f);
}

// The coursed stone of the island. Terms of the row (depth colour, the y
// side of four noise lookups) are computed when y changes; the lattice
// cell of each lookup, the course's offset and stone length, and the
// current stone's hash are kept while x stays inside them.
struct RockShader {
    // NAN equals no y, so the first lookup always starts a row.
    float row_y = NAN;
    Colour base = 0;
    NoiseRow course_a, course_b, grain_fine, grain_coarse, stone_row;
    int32_t course = 0;
    bool have_course = false;
    float offset = 0.0f;
    float length = 0.0f;
    int32_t block = 0;
    bool have_block = false;
    float stone_light = 0.0f;  // the stone's own lightness factor
    bool bed_joint = false;    // the stone shows a bed joint along its bottom
    bool end_joint = false;    // and an end joint at its left end
    float course_lo = 0.0f, course_hi = 0.0f, block_lo = 0.0f, block_hi = 0.0f;
    f32x4 q_offset{}, q_length{}, q_light{}, q_red{}, q_green{}, q_blue{};
    i32x4 q_bed{}, q_end{};

    // A fill shades whole rows and tables the lattice rows; a lone lookup
    // does not.
    explicit RockShader(bool for_fill)
        : course_a(0.021f, for_fill),
          course_b(0.07f, for_fill),
          grain_fine(0.4f, for_fill),
          grain_coarse(0.11f, for_fill),
          stone_row(0.03f, for_fill) {}

    // u numbers the courses, 12.5 units high, tilted by 0.035 x and bent by two noises; v numbers
    // the stones along one course. The whole parts choose course and stone, and the fractions fu
    // and fv say how far the point lies down and along it. With both noises 0, the point (200,
    // 400) has u = 407 / 12.5 = 32.56: course 32, fu 0.56.
    Colour operator()(float x, float y) {
        if (!(y == row_y)) start_row(y);
        const float na = course_a.at(x);
        const float nb = course_b.at(x);
        float fu = 0.0f;
        const int32_t c = floor_to_i32((((y + 0.035f * x) + 14.0f * na) + 4.0f * nb) / 12.5f, &fu);
        const float fine = grain_fine.at(x);
        const float coarse = grain_coarse.at(x);
        // Has to come before stone_row, offset and length are read, as it sets them for course c;
        // enter_block likewise comes before stone_light and the joints.
        enter_course(c);
        const float nr = stone_row.at(x);
        float fv = 0.0f;
        const int32_t b = floor_to_i32(((x + 60.0f * offset) + 18.0f * nr) / (26.0f + 22.0f * length), &fv);
        enter_block(b);
        float f = (1.07f - 0.16f * fu) * stone_light;
        if (fu > 0.9f && bed_joint) f = 0.72f * f;
        if (fv < 0.035f && end_joint) f = 0.8f * f;
        f = f * ((0.84f + 0.12f * fine) + 0.2f * coarse);
        // Darkens the right flank, down to 0.68 at x 640. The left flank below runs from 0.86 at x
        // 92 to about 0.999 at x 170, so it meets the middle without a visible step.
        if (x > 560.0f) f = f * (1.0f - (x - 560.0f) / 250.0f);
        if (x < 170.0f) f = f * (0.86f + (x - 92.0f) / 560.0f);
        return scaled_colour(base, f);
    }

    // The same rule four pixels at a time, lane for lane; a group that
    // straddles a course falls back to the pixel rule. Within a million
    // units of the picture every lattice and course number stays far inside
    // the i32 range, which the four-lane floor needs.
    void span(float y, const float* xs, Colour* out, size_t n) {
        if (!(y == row_y)) start_row(y);
        size_t k = 0;
        // Only the two end values of xs are tested, so xs must be in rising order. A NaN y fails
        // the test and takes the pixel rule.
        const bool near = n > 0 && xs[0] > -1.0e6f && xs[n - 1] < 1.0e6f && y > -1.0e6f && y < 1.0e6f;
        if (near) {
            for (; k + 4 <= n; k += 4) quad(y, xs + k, out + k);
        }
        for (; k < n; ++k) out[k] = (*this)(xs[k], y);
    }

    // Keeps the order and grouping of the sums in operator(), because regrouped float arithmetic
    // can round differently, and the groups would then no longer match the single pixels beside
    // them.
    void quad(float y, const float* xs, Colour* out) {
        const f32x4 x = load4(xs);
        const f32x4 na = course_a.at4(x);
        const f32x4 nb = course_b.at4(x);
        const f32x4 u = (((splat(y) + splat(0.035f) * x) + splat(14.0f) * na) + splat(4.0f) * nb) / splat(12.5f);
        // Inside the current course (or stone) the fraction needs no floor.
        f32x4 fu;
        if (have_course && all4((u >= splat(course_lo)) & (u < splat(course_hi)))) {
            fu = u - splat(course_lo);
        } else {
            const i32x4 c = floor4(u, fu);
            // offset, length and stone_row hold one course at a time, so four lanes can only share
            // them if they agree on the course.
            if (!all4(c == splat_i(c[0]))) return pixels(y, xs, out);
            enter_course(c[0]);
        }
        const f32x4 fine = grain_fine.at4(x);
        const f32x4 coarse = grain_coarse.at4(x);
        const f32x4 nr = stone_row.at4(x);
        const f32x4 v = ((x + q_offset) + splat(18.0f) * nr) / q_length;
        f32x4 fv;
        f32x4 light;
        i32x4 bed, end;
        if (have_block && all4((v >= splat(block_lo)) & (v < splat(block_hi)))) {
            fv = v - splat(block_lo);
            light = q_light;
            bed = q_bed;
            end = q_end;
        } else {
            const i32x4 b = floor4(v, fv);
            // Unlike courses, stones may differ between lanes, so light and joints are gathered
            // lane by lane. The last lane's stone stays current, ready for the next group to the
            // right. A joint is -1, all bits set, to serve as a mask for select4.
            for (int l = 0; l < 4; ++l) {
                enter_block(b[l]);
                light[l] = stone_light;
                bed[l] = bed_joint ? -1 : 0;
                end[l] = end_joint ? -1 : 0;
            }
        }
        f32x4 f = (splat(1.07f) - splat(0.16f) * fu) * light;
        f = select4((fu > splat(0.9f)) & bed, splat(0.72f) * f, f);
        f = select4((fv < splat(0.035f)) & end, splat(0.8f) * f, f);
        f = f * ((splat(0.84f) + splat(0.12f) * fine) + splat(0.2f) * coarse);
        // As x rises across the lanes, the last one alone shows whether the right flank is
        // reached, and the first one whether the left is.
        if (x[3] > 560.0f) f = select4(x > splat(560.0f), f * (splat(1.0f) - (x - splat(560.0f)) / splat(250.0f)), f);
        if (x[0] < 170.0f) f = select4(x < splat(170.0f), f * (splat(0.86f) + (x - splat(92.0f)) / splat(560.0f)), f);
        const i32x4 packed = (channel4(q_red * f) << 16) | (channel4(q_green * f) << 8) | channel4(q_blue * f);
        std::memcpy(out, &packed, sizeof packed);
    }

    void pixels(float y, const float* xs, Colour* out) {
        for (int l = 0; l < 4; ++l) out[l] = (*this)(xs[l], y);
    }

    // The course and the stone also keep their range of u and v, exact
    // while their numbers stay below 2^24; beyond that the ranges are
    // never trusted.
    void enter_course(int32_t c) {
        if (have_course && c == course) return;
        course = c;
        have_course = c > -(1 << 24) && c < (1 << 24);
        // The same block number in another course is another stone, since its hash includes the
        // course.
        have_block = false;
        course_lo = float(c);
        course_hi = course_lo + 1.0f;
        // The row is the course number and not y, so inside a course v depends on x alone and the
        // end joints run straight up and down.
        stone_row.set_row(float(c));
        offset = hash_unit((uint32_t(c) * 0x9E3779B1u) ^ 0x55DFB3B3u);
        length = hash_unit((uint32_t(c) * 0x9E3779B1u) ^ 0xDFE3E63Au);
        q_offset = splat(60.0f * offset);
        q_length = splat(26.0f + 22.0f * length);
    }

    void enter_block(int32_t b) {
        if (have_block && b == block) return;
        block = b;
        have_block = b > -(1 << 24) && b < (1 << 24);
        block_lo = float(b);
        block_hi = block_lo + 1.0f;
        // One hash decides three things through its remainders. h = 15 gives lightness 0.93 +
        // 0.022 = 0.952 and neither joint, as 15 divides by both 5 and 3. Lightness runs from 0.93
        // to 1.062.
        const uint32_t h = hash_bits(lattice_code(b, course));
        stone_light = 0.93f + 0.022f * float(h % 7);
        bed_joint = h % 5 != 0;
        end_joint = h % 3 != 0;
        q_light = splat(stone_light);
        q_bed = splat_i(bed_joint ? -1 : 0);
        q_end = splat_i(end_joint ? -1 : 0);
    }

    // Sets what depends on y alone: the depth colour and four noise rows. Course and stone stay
    // cached, because their values hang on their numbers and not on y. Halfway down, at y 384, t
    // is 0.5 and the base is 0x7C6D5C.
    void start_row(float y) {
        row_y = y;
        float t = (y - 322.0f) / 124.0f;
        t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
        base = gradient_colour(ROCK_STOPS, t);
        q_red = splat(float((base >> 16) & 0xFF));
        q_green = splat(float((base >> 8) & 0xFF));
        q_blue = splat(float(base & 0xFF));
        course_a.set_row(0.03f * y);
        course_b.set_row(0.09f * y);
        grain_fine.set_row(0.4f * y);
        grain_coarse.set_row(0.11f * y);
    }
};

void paint_backdrop(Canvas& canvas, const Palette& palette) {
    const ColourStop sky[3] = {{0.0f, palette.sky_top}, {0.55f, palette.sky_mid}, {1.0f, palette.sky_horizon}};
    fill_gradient_rows(canvas, 0.0f, 200.0f, sky, 3);
    const ColourStop sea[3] = {{0.0f, palette.sea_top}, {0.3f, palette.sea_mid}, {1.0f, palette.sea_deep}};
    fill_gradient_rows(canvas, 200.0f, 480.0f, sea, 3);
    // A thin strip across the seam at y 200 softens the change from sky to sea.
    fill_box(canvas, 0.0f, 640.0f, 199.5f, 200.7f, mix_colour(palette.sea_top, palette.sky_horizon, 153), 0.7f);
}

// The blades stand on y 430, below the band's top at 428, so they seem to grow out of the water.
// Each xor constant draws a separate value from the same index.
void paint_weed(Canvas& canvas) {
    for (uint32_t i = 0; i < 70; ++i) {
        const uint32_t k = i * 0x9E3779B1u;
        const float xc = (96.0f + 7.8f * float(i)) + 5.0f * hash_unit(k ^ 0x60F73B77u);
        const float height = 3.0f + 7.0f * hash_unit(k ^ 0xEA9B61FEu);
        const float tip = (xc + 3.0f * hash_unit(k ^ 0x6CAF5785u)) - 1.5f;
        fill_triangle(canvas, {xc - 2.2f, 430.0f}, {xc + 2.2f, 430.0f}, {tip, 428.0f - height}, 0x2C4A34, 0.75f);
    }
}

// Steps climb to the right, 7.2 across and 10 up each time. Each is 10.4 high, so neighbours
// overlap by 0.4 and no rock shows between them; the light tread goes over the dark body.
void paint_steps(Canvas& canvas) {
    for (int k = 0; k < 7; ++k) {
        const float x0 = 119.0f + 7.2f * float(k);
        const float x1 = 130.0f + 7.2f * float(k);
        const float top = 389.8f - 10.0f * float(k);
        fill_box(canvas, x0, x1, top, top + 10.4f, 0x6E665C);
        fill_box(canvas, x0, x1, top, top + 2.4f, 0xC4BEB0);
    }
}

void paint_grass(Canvas& canvas) {
    // Covers the bare upper edge of the rock at y 322 before the blades are set on it.
    fill_box(canvas, 164.0f, 588.0f, 320.6f, 323.2f, 0x4A8F42);
    for (uint32_t i = 0; i < 230; ++i) {
        const uint32_t k = i * 0x9E3779B1u;
        const Colour colour = GRASS_COLOURS[hash_bits(k ^ 0xA77E4857u) & 3];
        const float xb = (163.0f + 1.86f * float(i)) + 1.5f * hash_unit(k ^ 0xBB46DF39u);
        const float height = 2.0f + 4.6f * hash_unit(k ^ 0x3D6A05C0u);
        const float tip = (xb + 3.0f * hash_unit(k ^ 0x2901BEDEu)) - 1.5f;
        fill_triangle(canvas, {xb - 1.1f, 322.4f}, {xb + 1.1f, 322.4f}, {tip, 322.4f - height}, colour, 1.0f);
    }
}

void paint_flowers(Canvas& canvas) {
    for (uint32_t i = 0; i < 16; ++i) {
        const uint32_t k = i * 0x9E3779B1u;
        const float x = 170.0f + 410.0f * hash_unit(k ^ 0xD315E565u);
        // Kept clear in front of the two doors; the index still counts.
        if ((x >= 205.0f && x < 245.0f) || (x >= 440.0f && x < 475.0f)) continue;
        const float y = 319.6f - 1.5f * hash_unit(k ^ 0x55392BECu);
        fill_ellipse(canvas, x, y, 0.9f, 0.9f, i % 3 == 0 ? 0xF0D040 : 0xF4F4F0, 1.0f);
    }
}

// Painted from back to front: posts and braces first, then the deck over their tops, then its
// seams and what stands on it. The posts reach down to 446, but the water band covers them from
// 428.
void paint_jetty(Canvas& canvas) {
    for (float x0 : {32.0f, 56.0f, 80.0f, 104.0f}) {
        fill_box(canvas, x0, x0 + 4.4f, 396.0f, 446.0f, 0x5C4026);
        fill_box(canvas, x0 + 0.5f, x0 + 1.7f, 396.0f, 446.0f, 0x7A5A38);
        fill_box(canvas, x0 - 0.4f, x0 + 4.8f, 418.0f, 428.0f, 0x2C3A2C, 0.5f);
    }
    stroke_line(canvas, 34.0f, 400.0f, 56.0f, 420.0f, 0.65f, 0x5C4026, 1.0f);
    stroke_line(canvas, 82.0f, 400.0f, 104.0f, 420.0f, 0.65f, 0x5C4026, 1.0f);
    fill_box(canvas, 26.0f, 124.0f, 392.0f, 396.6f, 0xB89460);
    fill_box(canvas, 26.0f, 124.0f, 392.0f, 393.0f, 0xD2B07C);
    for (int k = 0; k < 12; ++k) {
        fill_box(canvas, 26.0f + 8.2f * float(k), 26.7f + 8.2f * float(k), 392.0f, 396.6f, 0x7A5A38);
    }
    fill_box(canvas, 26.0f, 124.0f, 396.2f, 397.7f, 0x5C4026);
    fill_rounded_rect(canvas, 28.0f, 385.5f, 4.2f, 6.8f, 1.2f, 0x30343C);
    fill_box(canvas, 27.2f, 33.0f, 386.5f, 387.7f, 0x30343C);
    fill_dome(canvas, 113.0f, 392.0f, 5.5f, 5.0f, 0x8A6238, 1.0f);
    stroke_line(canvas, 110.0f, 392.0f, 111.2f, 387.4f, 0.25f, 0x5C4026, 1.0f);
    stroke_line(canvas, 113.0f, 392.0f, 113.0f, 387.4f, 0.25f, 0x5C4026, 1.0f);
    stroke_line(canvas, 116.0f, 392.0f, 114.8f, 387.4f, 0.25f, 0x5C4026, 1.0f);
    stroke_line(canvas, 107.8f, 389.6f, 118.2f, 389.6f, 0.25f, 0x5C4026, 1.0f);
}

void paint_foreground_band(Canvas& canvas, const Palette& palette) {
    // These stops must match the sea in paint_backdrop, or a step in colour would show where the
    // band begins.
    const ColourStop sea[3] = {{0.0f, palette.sea_top}, {0.3f, palette.sea_mid}, {1.0f, palette.sea_deep}};
    // The colour the sea gradient has at y 428, so the band continues it.
    const Colour start = gradient_colour(sea, 228.0f / 280.0f);
    const ColourStop band[2] = {{0.0f, start}, {1.0f, palette.sea_deep}};
    fill_gradient_rows(canvas, 428.0f, 480.0f, band, 2);
}

}  // namespace

Colour rock_colour(float x, float y) {
    RockShader shader(false);
    return shader(x, y);
}

void draw_scenery(const World& world, Canvas& canvas, const Palette& palette, const Tint& tint) {
    std::fill(canvas.mask.begin(), canvas.mask.end(), uint8_t(0));
    canvas.mask_mode = MaskMode::Keep;
    canvas.tint = tint;
    // The palette's colours already carry hour and weather, so backdrop and band are painted raw,
    // while the island's fixed colours take the tint.
    canvas.tint.raw = true;
    paint_backdrop(canvas, palette);

    canvas.tint = tint;
    canvas.mask_mode = MaskMode::Add;
    // The band repaints whole rows from its first one down and clears their
    // mask, so nothing painted there before it can show: stopping the fills
    // at that row leaves the same pixels and mask and saves the island's
    // most expensive rows.
    const float clip_bottom = canvas.clip_bottom;
    // Rounded to a whole pixel row: at scale 0.8, 342.4 becomes row 342, which is y 427.5.
    const float band_top = std::round(428.0f * canvas.scale) / canvas.scale;
    if (band_top < clip_bottom) canvas.clip_bottom = band_top;
    fill_shaded_polygon(canvas, ISLAND_OUTLINE, RockShader(true));
    paint_weed(canvas);
    paint_steps(canvas);
    paint_grass(canvas);
    paint_flowers(canvas);
    paint_jetty(canvas);
    draw_buildings(world, canvas);
    // Restored before the band, which lies below the lowered clip and would otherwise be cut away.
    canvas.clip_bottom = clip_bottom;

    canvas.mask_mode = MaskMode::Erase;
    canvas.tint.raw = true;
    paint_foreground_band(canvas, palette);

    canvas.mask_mode = MaskMode::Keep;
    canvas.tint = tint;
}
