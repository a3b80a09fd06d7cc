/*
 * Checks the painted scenery from its smallest parts up to whole pictures: lattice hash, noise and
 * gradients first, then the shaded polygon fill, then complete canvases. The picture tests go
 * through paint_scenery, which builds palette and tint, fills in a World and calls draw_scenery,
 * and then probe pixels and mask. Shader results are compared for exact equality with the
 * functions in namespace plain, which hold no state. The fixture members and the plain functions
 * sit outside the unnamed namespace so that the buildings tests can link to them.
 */
#include "gfx/picture/scenery.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "gfx/picture/palette.h"
#include "world/rng.h"
#include "world/world.h"

#include "gfx/picture/scenery_fixture.h"

// Turns a logical point into a position in the row-by-row pixel array. At 1280 by 960 the scale is
// 2, so (10.3, 5) falls in column 20 of row 10, index 10 * 1280 + 20 = 12820. Nothing is clamped:
// the point must lie on the canvas, and an x beyond the right edge would land in the next row.
size_t PaintedScenery::index_at(float x, float y) const {
    const size_t col = size_t(std::floor(x * canvas.scale));
    const size_t row = size_t(std::floor(y * canvas.scale));
    return row * canvas.width + col;
}
Colour PaintedScenery::pixel_at(float x, float y) const { return canvas.pixels[index_at(x, y)]; }
int PaintedScenery::mask_at(float x, float y) const { return canvas.mask[index_at(x, y)]; }
// shade_colour takes its tint from a canvas, so a one-pixel canvas carries it. The painted canvas
// and its own tint are not involved.
Colour PaintedScenery::tinted(Colour c) const {
    Canvas probe = Canvas::create(1, 1);
    probe.tint = tint;
    return shade_colour(probe, c);
}

// The order matters: the tint is derived from the palette, and the canvas must hold the tint and
// the clip before draw_scenery runs. Minute and time of day are separate arguments and nothing
// here checks that they agree, so the caller has to pass a matching pair. World fields not set
// here keep their defaults.
PaintedScenery paint_scenery(size_t width, size_t height, float minute, TimeOfDay tod, Weather weather,
                             KeeperPlace place) {
    PaintedScenery s{Canvas::create(width, height), compute_palette(minute, weather), {}};
    s.tint = frame_tint(s.palette, weather);
    World world;
    world.minute = minute;
    world.time_of_day = tod;
    world.weather = weather;
    world.keeper.place = place;
    s.canvas.tint = s.tint;
    s.canvas.clip_bottom = 480.0f;
    draw_scenery(world, s.canvas, s.palette, s.tint);
    return s;
}

// The three shader rules and the noise evaluated the plain way, pixel by
// pixel with nothing kept between calls: the painter's shaders keep row
// terms and lattice cells and work four pixels at a time, and must give
// exactly these values. Shared with buildings_test.cpp.
namespace plain {

// The range checks come before the cast because converting an out-of-range float to an integer is
// undefined. INT32_MAX has no exact float, so the upper test uses 2^31 with >=; -2^31 is exact and
// fits, so the lower test is a strict <.
int32_t floor_i32(float v) {
    const float f = std::floor(v);
    if (f != f) return 0;
    if (f >= 2147483648.0f) return INT32_MAX;
    if (f < -2147483648.0f) return INT32_MIN;
    return int32_t(f);
}

// Blends the hashes of the four lattice points around (x, y). The fractions pass through 3f^2 -
// 2f^3, which is flat at both ends so cells join smoothly: 0.75 becomes 0.5625 * 1.5 = 0.84375.
// They are taken from the float floor, not from the saturated integer, so for huge coordinates
// they are 0.
float noise(float x, float y) {
    const int32_t ix = floor_i32(x);
    const int32_t iy = floor_i32(y);
    const float fx = x - std::floor(x);
    const float fy = y - std::floor(y);
    const float sx = fx * fx * (3.0f - 2.0f * fx);
    const float sy = fy * fy * (3.0f - 2.0f * fy);
    const int32_t ix1 = int32_t(uint32_t(ix) + 1u);
    const int32_t iy1 = int32_t(uint32_t(iy) + 1u);
    auto c = [](int32_t i, int32_t j) { return hash_unit(lattice_code(i, j)); };
    auto lerp = [](float a, float b, float s) { return a + (b - a) * s; };
    // Both rows are blended along x before the blend along y. Float rounding depends on this order
    // and on the form a + (b - a) * s, and the tests ask for exact equality, so neither can be
    // rearranged freely.
    return lerp(lerp(c(ix, iy), c(ix1, iy), sx), lerp(c(ix, iy1), c(ix1, iy1), sx), sy);
}

uint32_t byte_of(float v) {
    // Written as a negation so that NaN, which fails every comparison, also ends up as 0 instead
    // of reaching the cast.
    if (!(v > 0.0f)) return 0;
    return v >= 255.0f ? 255u : uint32_t(v);
}

Colour times(uint32_t r, uint32_t g, uint32_t b, float f) {
    return (byte_of(float(r) * f) << 16) | (byte_of(float(g) * f) << 8) | byte_of(float(b) * f);
}

Colour rock(float x, float y) {
    // Depth runs from 0 at y 322 to 1 at y 446 and is held there outside that range; y 384 gives
    // 0.5.
    const float t = std::fmin(std::fmax((y - 322.0f) / 124.0f, 0.0f), 1.0f);
    const Colour base = gradient_colour(ROCK_STOPS, t);
    const float na = noise(0.021f * x, 0.03f * y);
    const float nb = noise(0.07f * x, 0.09f * y);
    // Splits the rock into courses 12.5 units tall. The 0.035 * x term makes them climb to the
    // right, by 14 units over 400, and the two noises bend them by up to 14 and 4 units more. The
    // whole part numbers the course and fu is the place within it, 0 at its top edge.
    const float u = (y + 0.035f * x + 14.0f * na + 4.0f * nb) / 12.5f;
    const int32_t course = floor_i32(u);
    const float fu = u - std::floor(u);
    const float nr = noise(0.03f * x, float(course));
    // Both values depend on the course alone, so one course shares one joint offset and one stone
    // width, between 26 and 48 units. The two different constants keep offset and width from being
    // the same number.
    const float o = hash_unit((uint32_t(course) * 0x9E3779B1u) ^ 0x55DFB3B3u);
    const float s = hash_unit((uint32_t(course) * 0x9E3779B1u) ^ 0xDFE3E63Au);
    const float v = (x + 60.0f * o + 18.0f * nr) / (26.0f + 22.0f * s);
    const int32_t block = floor_i32(v);
    const float fv = v - std::floor(v);
    const uint32_t h = hash_bits(lattice_code(block, course));
    // A course fades from 1.07 at its top edge towards 0.91 at its bottom, and each stone has its
    // own level between 0.93 and 0.93 + 6 * 0.022 = 1.062.
    const float l = (1.07f - 0.16f * fu) * (0.93f + 0.022f * float(h % 7));
    float f = l;
    // Joints are left out for some stones by their hash, one value in five along the bottom and
    // one in three at the side. Where both joints apply the factors multiply to 0.72 * 0.8 =
    // 0.576, so this line has to come before the next.
    if (fu > 0.9f && h % 5 != 0) f = 0.72f * l;
    if (fv < 0.035f && h % 3 != 0) f = 0.8f * f;
    f = f * (0.84f + 0.12f * noise(0.4f * x, 0.4f * y) + 0.2f * noise(0.11f * x, 0.11f * y));
    // Darkens the two flanks of the island: x 600 gives 1 - 40 / 250 = 0.84, and x 92 gives 0.86.
    // The left slope reaches 0.999 at x 170, so it meets the untouched middle without a visible
    // step.
    if (x > 560.0f) f = f * (1.0f - (x - 560.0f) / 250.0f);
    if (x < 170.0f) f = f * (0.86f + (x - 92.0f) / 560.0f);
    return times((base >> 16) & 0xFF, (base >> 8) & 0xFF, base & 0xFF, f);
}

// Rows are 5.2 units high, and each row moves the tiles by 3.6, half of their 7.2 width, so joints
// alternate. At (226, 240) q is 2.88 and xt is (226 + 7.2) / 7.2 = 32.39: row 2, tile 32, away
// from both dark edges. Taking the floor keeps the fractions in 0 to 1 above y 225 as well, where
// the row numbers are negative.
Colour roof(float x, float y) {
    const float q = (y - 225.0f) / 5.2f;
    const int32_t r = floor_i32(q);
    const float fr = q - std::floor(q);
    const float xt = (x + 3.6f * float(r)) / 7.2f;
    const int32_t c = floor_i32(xt);
    const float fx = xt - std::floor(xt);
    const float s = 0.9f + 0.04f * float(hash_bits(lattice_code(c, r)) % 5);
    const float f = (fr < 0.16f || fx < 0.1f) ? 0.76f * s : s;
    return times(192, 60, 48, f);
}

Colour tower(float x, float y) {
    // Half the tower's width at this height, 31 at y 322 and 19 at y 132, so u runs from -1 to 1
    // between the sides even though the tower tapers.
    const float hw = 31.0f + 12.0f * (y - 322.0f) / 190.0f;
    const bool red = (y >= 165.0f && y < 192.0f) || (y >= 238.0f && y < 265.0f);
    const float u = std::fmin(std::fmax((x - 456.0f) / hw, -1.0f), 1.0f);
    // The brightest line is at u = -0.3. To its right a climbs to 1 and takes the shade down to
    // 0.64 at the rim; to its left b climbs to 1 and takes it to 0.9. The fmax calls make one of
    // the two 0 on either side, and keep pow from getting a negative base.
    const float a = std::fmax(u + 0.3f, 0.0f) / 1.3f;
    const float b = std::fmax(-0.3f - u, 0.0f) / 0.7f;
    const float shade = 1.0f - 0.36f * std::pow(a, 1.4f) - 0.1f * b;
    const float texture = 0.985f + 0.03f * noise(0.5f * x, 0.5f * y);
    const float f = shade * texture;
    return red ? times(204, 56, 44, f) : times(246, 244, 236, f);
}

}  // namespace plain

namespace {

constexpr Weather ALL_WEATHERS[] = {Weather::Calm, Weather::Breezy, Weather::Rain, Weather::Fog, Weather::Storm};

// The minute selects the palette and tod goes into the World, so each row has to pair them by
// hand. Dawn at 360 and dusk at 1140 fall between keyframes, so mixed palettes are covered as well
// as plain ones.
struct Moment {
    const char* name;
    float minute;
    TimeOfDay tod;
};
constexpr Moment MOMENTS[] = {
    {"dawn", 360.0f, TimeOfDay::Dawn},
    {"noon", 720.0f, TimeOfDay::Day},
    {"dusk", 1140.0f, TimeOfDay::Dusk},
    {"night", 60.0f, TimeOfDay::Night},
};

std::string label(const Moment& m, Weather w) { return std::string(m.name) + " " + std::string(word_of(w)); }

TEST(LatticeCode, MixesBothCoordinatesWithWrappingProducts) {
    struct Case {
        int32_t ix, iy;
        uint32_t code;
    };
    // The first row isolates the constant that is mixed in last, and the next two show one
    // multiplier each. As the multipliers differ, swapping the coordinates would be noticed.
    const Case cases[] = {
        {0, 0, 0x12345678u},
        {1, 0, 0x9E3779B1u ^ 0x12345678u},
        {0, 1, 0x85EBCA77u ^ 0x12345678u},
        {2, 0, 0x3C6EF362u ^ 0x12345678u},   // 2 * 0x9E3779B1 wraps
        {-1, 0, 0x61C8864Fu ^ 0x12345678u},  // -0x9E3779B1 mod 2^32
        {1, 1, 0x9E3779B1u ^ 0x85EBCA77u ^ 0x12345678u},
    };
    for (const Case& c : cases) EXPECT_EQ(lattice_code(c.ix, c.iy), c.code) << c.ix << "," << c.iy;
}

TEST(ValueNoise, LatticePointsGiveTheCornerHash) {
    const int32_t points[][2] = {{0, 0}, {2, -3}, {-7, 11}, {228, 150}};
    for (const auto& p : points) {
        // Exact equality holds because both fractions are 0, and a + (b - a) * 0 is a itself.
        EXPECT_EQ(value_noise(float(p[0]), float(p[1])), hash_unit(lattice_code(p[0], p[1])))
            << p[0] << "," << p[1];
    }
}

TEST(ValueNoise, InterpolatesWithTheSmoothWeights) {
    // Each sample keeps one coordinate whole, so only two corners take part and a mix-up of the x
    // and y weights cannot hide.
    const float c00 = hash_unit(lattice_code(4, 9));
    const float c10 = hash_unit(lattice_code(5, 9));
    const float c01 = hash_unit(lattice_code(4, 10));
    // Halfway along x the weight is 0.5; a quarter along y it is
    // 0.0625 * 2.5 = 0.15625.
    EXPECT_FLOAT_EQ(value_noise(4.5f, 9.0f), c00 + (c10 - c00) * 0.5f);
    EXPECT_FLOAT_EQ(value_noise(4.0f, 9.25f), c00 + (c01 - c00) * 0.15625f);
}

TEST(ValueNoise, SaturatesFarCoordinatesAndWrapsTheNextCell) {
    // floor gives INT32_MAX; the neighbouring cell wraps to INT32_MIN
    // without overflowing a signed value, and the weight there is 0.
    EXPECT_EQ(value_noise(3.0e9f, 0.0f), hash_unit(lattice_code(INT32_MAX, 0)));
    EXPECT_EQ(value_noise(-3.0e9f, 0.0f), hash_unit(lattice_code(INT32_MIN, 0)));
}

TEST(ValueNoise, StaysInTheUnitInterval) {
    for (float y = -20.0f; y < 20.0f; y += 0.37f) {
        for (float x = -20.0f; x < 20.0f; x += 0.41f) {
            const float v = value_noise(x, y);
            // ASSERT stops at the first bad sample; the grid has more than ten thousand of them.
            // The uneven steps put samples at many different places within the cells, on both
            // sides of 0.
            ASSERT_GE(v, 0.0f);
            ASSERT_LT(v, 1.0f);
        }
    }
}

TEST(GradientColour, FollowsTheStopRule) {
    const ColourStop stops[3] = {{0.0f, 0x000000}, {0.5f, 0xFF0000}, {1.0f, 0x00FF00}};
    struct Case {
        float t;
        Colour expected;
    };
    const Case cases[] = {
        {-1.0f, 0x000000},   // before the first stop
        {0.0f, 0x000000},    // the first stop's pos is >= t
        {0.25f, 0x7F0000},   // u 0.5, weight 128: 255 * 128 >> 8
        {0.5f, 0xFF0000},    // exactly on the middle stop
        {0.75f, 0x7F7F00},   // between the middle and the last
        {1.0f, 0x00FF00},    // u 1, weight 256
        {2.0f, 0x00FF00},    // beyond the last stop
        {NAN, 0x00FF00},     // no stop has pos >= NaN
    };
    for (const Case& c : cases) EXPECT_EQ(gradient_colour(stops, c.t), c.expected) << c.t;
}

TEST(GradientColour, RockStopsRunFromTheTopColourToTheDeepColour) {
    EXPECT_EQ(gradient_colour(ROCK_STOPS, 0.0f), 0xBCB6A8u);
    EXPECT_EQ(gradient_colour(ROCK_STOPS, 1.0f), 0x242A3Au);
    EXPECT_EQ(gradient_colour(ROCK_STOPS, 0.16f), 0x9C9488u);
}

// A rule that also takes runs of pixels: the shaded fill then colours the
// inside of each row in blocks.
struct CentreRule {
    Colour operator()(float x, float y) const { return (Colour(y) << 12) | Colour(x); }
    // Calls the single-pixel operator, so the two ways of filling can only differ through the fill
    // itself.
    void span(float y, const float* xs, Colour* out, size_t n) const {
        for (size_t k = 0; k < n; ++k) out[k] = (*this)(xs[k], y);
    }
};

TEST(FillShadedPolygon, HasExactlyTheCoverageOfFillPolygon) {
    // An odd scale and a ragged outline with a self-crossing, so partial
    // coverage, even-odd spans and the clip all matter.
    const Point outline[] = {{10.3f, 5.1f}, {60.7f, 12.9f}, {20.2f, 44.4f}, {55.5f, 40.1f}, {8.8f, 30.6f}};
    Canvas a = Canvas::create(93, 70);
    a.clip_bottom = 41.3f;
    a.mask_mode = MaskMode::Add;
    // The copies are taken before the first fill, so the canvases start from the same pixels,
    // mask, clip and mask mode.
    Canvas b = a;
    Canvas c = a;
    fill_polygon(a, outline, 0x336699, 1.0f);
    fill_shaded_polygon(b, outline, [](float, float) { return Colour(0x336699); });
    EXPECT_EQ(a.pixels, b.pixels);
    EXPECT_EQ(a.mask, b.mask);
    // These buffers belong to the canvas and are used again by later polygons, so a value left
    // behind would add coverage to the next shape.
    for (float v : b.cover) ASSERT_EQ(v, 0.0f);
    for (float v : b.area) ASSERT_EQ(v, 0.0f);

    // The same coverage when the rule takes runs: every pixel the plain
    // fill touched, and no other, is touched.
    Canvas d = Canvas::create(93, 70);
    d.clip_bottom = 41.3f;
    d.mask_mode = MaskMode::Add;
    fill_shaded_polygon(c, outline, CentreRule{});
    fill_shaded_polygon(d, outline, [](float x, float y) { return CentreRule{}(x, y); });
    EXPECT_EQ(c.pixels, d.pixels);
    // The mask depends on coverage and not on colour, so it can be compared with the plain fill
    // even though the colours differ.
    EXPECT_EQ(c.mask, a.mask);
}

TEST(FillShadedPolygon, BehindTheSceneryIsTheRuleBlendedPixelByPixel) {
    // Rows that cross open sky, solid scenery and their ragged borders:
    // stripes of mask 0 and 255 wider than a mask block, and stripes of
    // every other value, at an odd scale, under a tint, with partial
    // coverage from the alpha of a slanted outline.
    const Point outline[] = {{3.3f, 2.1f}, {600.7f, 9.9f}, {633.2f, 470.4f}, {1.5f, 466.6f}};
    Canvas a = Canvas::create(777, 583);
    a.tint.r = 0.8f;
    a.tint.haze_colour = 0x405060;
    a.tint.haze_amount = 0.3f;
    a.mask_test = true;
    for (size_t i = 0; i < a.pixels.size(); ++i) {
        const size_t x = i % a.width;
        const size_t y = i / a.width;
        const size_t stripe = (x + y / 3) / 37;
        // Stripes are 37 pixels wide and slant by one pixel every three rows. In row 0, x 0 gives
        // mask 0, x 40 gives 255, and x 80 gives 560 cut to a byte, which is 48. The hashed pixels
        // underneath reveal one that was skipped or blended twice.
        a.mask[i] = stripe % 3 == 0 ? 0 : (stripe % 3 == 1 ? 255 : uint8_t(x * 7 + y));
        a.pixels[i] = hash_bits(uint32_t(i));
    }
    Canvas b = a;
    fill_shaded_polygon(a, outline, CentreRule{});
    // The reference takes the long way: each covered pixel asks the rule at its own centre, is
    // shaded, and is blended by its coverage. b was copied before the first fill, so both start
    // from the same picture and mask.
    rasterise_polygon(b, outline, [&](size_t i, size_t x, size_t y, float c) {
        const float px = (float(x) + 0.5f) / b.scale;
        const float py = (float(y) + 0.5f) / b.scale;
        blend_pixel(b, i, shade_colour(b, CentreRule{}(px, py)), c);
    });
    EXPECT_EQ(a.pixels, b.pixels);
    EXPECT_EQ(a.mask, b.mask);
}

TEST(FillShadedPolygon, AsksTheRuleAtEachPixelCentre) {
    Canvas c = Canvas::create(160, 120);  // scale 0.25: a pixel is 4 units
    const Point square[] = {{0, 0}, {640, 0}, {640, 480}, {0, 480}};
    // (column + 0.5) / 0.25 = 4 column + 2: encode both into the colour.
    fill_shaded_polygon(c, square, CentreRule{});
    for (size_t row : {size_t(0), size_t(37), size_t(119)}) {
        // Columns 0 and 159 are the ends of the row, and 63 and 64 lie on either side of a
        // multiple of 64. Column 63 must give x 4 * 63 + 2 = 254.
        for (size_t col : {size_t(0), size_t(63), size_t(64), size_t(81), size_t(159)}) {
            EXPECT_EQ(c.pixels[row * c.width + col], (Colour(4 * row + 2) << 12) | Colour(4 * col + 2));
        }
    }
}

TEST(FillShadedPolygon, ShadesTheRuleColourUnlessRaw) {
    struct Case {
        const char* what;
        Tint tint;
        Colour colour, expected;
    };
    // Multipliers apply first, then the limit of 255, then the haze. In the second row blue 0xF0
    // doubles to 480, is held at 255, and moves a quarter of the way to 0x30, giving 203 or 0xCB.
    // Without the limit in between it would still be 372. Raw skips all of it.
    const Case cases[] = {
        {"multipliers", {0.5f, 1.0f, 2.0f, 0, 0.0f, false}, 0x808080, 0x4080FF},
        {"multipliers and haze", {0.5f, 1.0f, 2.0f, 0x102030, 0.25f, false}, 0x20A0F0, 0x1080CB},
        {"haze alone", {1.0f, 1.0f, 1.0f, 0x000000, 0.5f, false}, 0x808080, 0x404040},
        {"raw", {0.5f, 1.0f, 2.0f, 0x102030, 0.25f, true}, 0x20A0F0, 0x20A0F0},
    };
    const Point square[] = {{0, 0}, {640, 0}, {640, 480}, {0, 480}};
    for (const Case& c : cases) {
        Canvas canvas = Canvas::create(64, 48);
        canvas.tint = c.tint;
        const Colour colour = c.colour;
        // Both the pixel-by-pixel and the run-by-run paths of the fill.
        fill_shaded_polygon(canvas, square, [colour](float, float) { return colour; });
        EXPECT_EQ(canvas.pixels[100], c.expected) << c.what;
        struct Flat {
            Colour colour;
            Colour operator()(float, float) const { return colour; }
            void span(float, const float*, Colour* out, size_t n) const { std::fill(out, out + n, colour); }
        };
        // Clears the first fill's result, which would otherwise let the second check pass even if
        // the run path painted nothing.
        canvas.pixels.assign(canvas.pixels.size(), 0);
        fill_shaded_polygon(canvas, square, Flat{colour});
        EXPECT_EQ(canvas.pixels[100], c.expected) << c.what << " in runs";
    }
}

TEST(DrawScenery, IsAPureFunctionOfItsInputs) {
    PaintedScenery first = paint_scenery(800, 600, 1140.0f, TimeOfDay::Dusk, Weather::Storm, KeeperPlace::cottage);

    // A second canvas that starts full of leftovers from another frame: a
    // different picture, mask, tint and mask mode must all be overwritten.
    Canvas second = Canvas::create(800, 600);
    for (size_t i = 0; i < second.pixels.size(); ++i) {
        second.pixels[i] = hash_bits(uint32_t(i));
        second.mask[i] = uint8_t(hash_bits(uint32_t(i) ^ 0x5555u));
    }
    // Settings that would spoil the picture if they were kept: Erase would work against the mask,
    // and a raw tint would leave the colours unshaded.
    second.mask_mode = MaskMode::Erase;
    second.tint.r = 0.1f;
    second.tint.raw = true;
    World world;
    world.minute = 1141.0f;  // another minute and tick that leave the palette alone
    world.tick = 777;
    world.time_of_day = TimeOfDay::Dusk;
    world.weather = Weather::Storm;
    world.keeper.place = KeeperPlace::cottage;
    draw_scenery(world, second, first.palette, first.tint);

    EXPECT_EQ(first.canvas.pixels, second.pixels);
    EXPECT_EQ(first.canvas.mask, second.mask);
}

TEST(DrawScenery, LeavesTheCanvasInTheReturnSettings) {
    Canvas c = Canvas::create(320, 240);
    c.mask_test = false;
    c.clip_bottom = 480.0f;
    // Fog gives a haze amount of 0.44, so a canvas handed back with a neutral tint would fail the
    // comparisons below.
    const Palette palette = compute_palette(720.0f, Weather::Fog);
    const Tint tint = frame_tint(palette, Weather::Fog);
    World world;
    world.weather = Weather::Fog;
    draw_scenery(world, c, palette, tint);
    EXPECT_EQ(c.mask_mode, MaskMode::Keep);
    EXPECT_FALSE(c.mask_test);
    EXPECT_EQ(c.clip_bottom, 480.0f);
    EXPECT_EQ(c.tint.r, tint.r);
    EXPECT_EQ(c.tint.g, tint.g);
    EXPECT_EQ(c.tint.b, tint.b);
    EXPECT_EQ(c.tint.haze_colour, tint.haze_colour);
    EXPECT_EQ(c.tint.haze_amount, tint.haze_amount);
    EXPECT_EQ(c.tint.raw, tint.raw);
}

TEST(DrawScenery, MaskIsClearOverOpenSkyAndSeaAndSetOverTheScenery) {
    struct Probe {
        const char* what;
        float x, y;
    };
    const Probe open[] = {
        {"sky top left", 20, 20},          {"sky over the cottage", 226, 150},
        {"sky right of the lamp", 487, 108}, {"sky left of the lamp", 424, 100},
        {"sea far left", 10, 300},         {"sea right of the window", 282, 285},
        {"sea between the buildings", 400, 260}, {"sea beside the flagpole", 540, 300},
        {"sea under the jetty deck", 46, 414},
    };
    const Probe solid[] = {
        {"island", 300, 380}, {"island foot", 600, 420}, {"cottage wall", 190, 300},
        {"roof", 226, 250},   {"tower", 456, 250},       {"lantern", 456, 100},
        {"dome", 456, 82},    {"jetty deck", 70, 394},   {"steps", 150, 350},
    };
    for (const Moment& m : MOMENTS) {
        for (Weather w : ALL_WEATHERS) {
            const PaintedScenery s = paint_scenery(1280, 960, m.minute, m.tod, w, KeeperPlace::cottage);
            // Open points must be exactly 0, since even a faint mask there would count as scenery;
            // solid points may fall a little short of 255. The list covers 20 pictures, one for
            // each moment and weather.
            for (const Probe& p : open) EXPECT_EQ(s.mask_at(p.x, p.y), 0) << label(m, w) << ": " << p.what;
            for (const Probe& p : solid) EXPECT_GE(s.mask_at(p.x, p.y), 250) << label(m, w) << ": " << p.what;
        }
    }
}

TEST(DrawScenery, ForegroundBandRowsHaveNoMaskAndContinueTheSea) {
    struct Size {
        size_t w, h;
    };
    for (Size size : {Size{640, 480}, Size{1440, 1080}, Size{1023, 767}, Size{32, 24}}) {
        const PaintedScenery s = paint_scenery(size.w, size.h, 720.0f, TimeOfDay::Day, Weather::Breezy, KeeperPlace::Outside);
        const Canvas& c = s.canvas;
        const ColourStop sea[3] = {{0.0f, s.palette.sea_top}, {0.3f, s.palette.sea_mid}, {1.0f, s.palette.sea_deep}};
        // The sea gradient spans y 200 to 480, so the band that starts at 428 takes up its colour
        // at 228 / 280 and runs on to the same deep colour over the last 52 units.
        const ColourStop band[2] = {{0.0f, gradient_colour(sea, 228.0f / 280.0f)}, {1.0f, s.palette.sea_deep}};
        // Rounding to the nearest row means the first centre never lies above 428, so t does not
        // go negative. At 32 by 24 the scale is 0.05: 21.4 rounds to row 21, whose centre is at y
        // 430.
        const size_t first_row = size_t(std::lround(428.0f * c.scale));
        ASSERT_LT(first_row, c.height);
        for (size_t row = first_row; row < c.height; ++row) {
            const float t = (((float(row) + 0.5f) / c.scale) - 428.0f) / 52.0f;
            const Colour expected = gradient_colour(band, t);
            for (size_t col = 0; col < c.width; ++col) {
                ASSERT_EQ(c.mask[row * c.width + col], 0) << size.w << " row " << row << " col " << col;
                ASSERT_EQ(c.pixels[row * c.width + col], expected) << size.w << " row " << row << " col " << col;
            }
        }
    }
}

TEST(DrawScenery, RowsAboveTheHorizonHoldTheRawSkyGradient) {
    for (const Moment& m : MOMENTS) {
        for (Weather w : ALL_WEATHERS) {
            const PaintedScenery s = paint_scenery(640, 480, m.minute, m.tod, w, KeeperPlace::cottage);
            const Canvas& c = s.canvas;
            const ColourStop sky[3] = {{0.0f, s.palette.sky_top}, {0.55f, s.palette.sky_mid}, {1.0f, s.palette.sky_horizon}};
            // Rows 0 to 198 lie wholly above the horizon strip at 199.5.
            for (size_t row = 0; row < 199; ++row) {
                // At 640 by 480 a row is one logical unit, so row 0 has its centre at 0.5. The
                // expected colour is untinted: palette colours for sky and sea go onto the canvas
                // raw, unlike those of the island.
                const Colour expected = gradient_colour(sky, (float(row) + 0.5f) / 200.0f);
                for (size_t col = 0; col < c.width; ++col) {
                    // The lantern, the gallery and the lamp's glow reach up here.
                    if (col >= 414 && col < 498) continue;
                    ASSERT_EQ(c.pixels[row * c.width + col], expected) << label(m, w) << " row " << row << " col " << col;
                }
            }
        }
    }
}

TEST(DrawScenery, OpenSeaAboveTheBandHoldsTheRawSeaGradient) {
    for (Weather w : ALL_WEATHERS) {
        // Night is used because its lights are far from 1, so a tint applied to the sea by mistake
        // would change the colours.
        const PaintedScenery s = paint_scenery(640, 480, 60.0f, TimeOfDay::Night, w, KeeperPlace::tower);
        const ColourStop sea[3] = {{0.0f, s.palette.sea_top}, {0.3f, s.palette.sea_mid}, {1.0f, s.palette.sea_deep}};
        // Column 10 is left of the jetty; row 200 carries the horizon strip.
        for (size_t row = 201; row < 428; ++row) {
            const Colour expected = gradient_colour(sea, ((float(row) + 0.5f) - 200.0f) / 280.0f);
            ASSERT_EQ(s.canvas.pixels[row * 640 + 10], expected) << word_of(w) << " row " << row;
        }
    }
}

TEST(DrawScenery, IslandPixelsFollowTheRockRuleAtTheirCentres) {
    // Odd scales: the shader keeps row terms and lattice cells between
    // pixels and works four at a time; every fully covered open-rock pixel
    // must still be what the plain rule gives at its centre, tinted.
    struct Case {
        size_t w, h;
        Weather weather;
    };
    struct Region {
        float x0, x1, y0, y1;  // clear of grass, steps, weed tips and cliff edges
    };
    // The first region runs past x 560 and the second lies wholly beyond it, so the darkening of
    // the right flank is included. The left flank, below x 170, is left to the direct comparison
    // of the shader rules.
    const Region regions[] = {{180, 580, 330, 416}, {580, 600, 345, 416}};
    for (Case k : {Case{1440, 1080, Weather::Rain}, Case{1023, 767, Weather::Storm}}) {
        const PaintedScenery s = paint_scenery(k.w, k.h, 720.0f, TimeOfDay::Day, k.weather, KeeperPlace::Outside);
        const Canvas& c = s.canvas;
        for (const Region& g : regions) {
            for (size_t row = size_t(g.y0 * c.scale); row < size_t(g.y1 * c.scale); ++row) {
                for (size_t col = size_t(g.x0 * c.scale); col < size_t(g.x1 * c.scale); ++col) {
                    const float x = (float(col) + 0.5f) / c.scale;
                    const float y = (float(row) + 0.5f) / c.scale;
                    ASSERT_EQ(c.pixels[row * c.width + col], s.tinted(plain::rock(x, y)))
                        << k.w << " at " << x << "," << y;
                }
            }
        }
    }
}

TEST(ShaderRules, MatchThePlainEvaluation) {
    // Points on and between lattice lines, on both sides of 0, across
    // courses, stones, tiles and the tower's bands and rims.
    for (float y = -3.0f; y < 460.0f; y += 0.73f) {
        for (float x = -2.0f; x < 645.0f; x += 0.61f) {
            ASSERT_EQ(value_noise(x * 0.37f, y * 0.29f), plain::noise(x * 0.37f, y * 0.29f)) << x << "," << y;
            ASSERT_EQ(rock_colour(x, y), plain::rock(x, y)) << x << "," << y;
            ASSERT_EQ(roof_tile_colour(x, y), plain::roof(x, y)) << x << "," << y;
            ASSERT_EQ(tower_colour(x, y), plain::tower(x, y)) << x << "," << y;
        }
    }
}

TEST(DrawScenery, IslandDarkensWithDepth) {
    const PaintedScenery s = paint_scenery(640, 480, 720.0f, TimeOfDay::Day, Weather::Calm, KeeperPlace::Outside);
    // Adds up 340 points along a line, because a single pixel could fall on a dark joint or a
    // bright stone and say nothing about depth.
    auto brightness = [&](float y) {
        unsigned sum = 0;
        for (float x = 200; x < 540; x += 1.0f) {
            const Colour p = s.pixel_at(x, y);
            sum += ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF);
        }
        return sum;
    };
    EXPECT_GT(brightness(330), brightness(375));
    EXPECT_GT(brightness(375), brightness(410));
}

TEST(DrawScenery, NoFlowerGrowsInFrontOfTheDoors) {
    // At this size the scale is 4, which makes flowers large enough to have fully covered pixels,
    // where the colour is not blended with what lies behind.
    const PaintedScenery s = paint_scenery(2560, 1920, 720.0f, TimeOfDay::Day, Weather::Calm, KeeperPlace::Outside);
    const Canvas& c = s.canvas;
    // Calm noon has no tint, so a flower's middle pixel holds its colour.
    auto flowers_between = [&](float x0, float x1) {
        int found = 0;
        for (size_t row = size_t(316 * c.scale); row < size_t(321 * c.scale); ++row) {
            for (size_t col = size_t(x0 * c.scale); col < size_t(x1 * c.scale); ++col) {
                const Colour p = c.pixels[row * c.width + col];
                found += p == 0xF0D040u || p == 0xF4F4F0u;
            }
        }
        return found;
    };
    EXPECT_EQ(flowers_between(205, 245), 0);
    EXPECT_EQ(flowers_between(440, 475), 0);
    // Without this check the two zeros above would also pass if no flowers were drawn, or if their
    // colours had changed.
    EXPECT_GT(flowers_between(165, 205) + flowers_between(245, 440) + flowers_between(475, 588), 0);
}

TEST(DrawScenery, CompletesOnTheSmallestCanvas) {
    // At a scale of 0.05 only the top left 320 by 320 logical units fit on 16 by 16 pixels, so
    // much of the scenery, the tower at x 456 included, runs off the canvas and has to be cut
    // away.
    const PaintedScenery s = paint_scenery(16, 16, 60.0f, TimeOfDay::Night, Weather::Storm, KeeperPlace::tower);
    EXPECT_EQ(s.canvas.width, 16u);
    const ColourStop sky[3] = {{0.0f, s.palette.sky_top}, {0.55f, s.palette.sky_mid}, {1.0f, s.palette.sky_horizon}};
    // Row 0's centre lies at y 10 at scale 0.05.
    for (size_t col = 0; col < 16; ++col) EXPECT_EQ(s.canvas.pixels[col], gradient_colour(sky, 10.0f / 200.0f));
    // Shapes that leave the canvas must also clear up after themselves, or their coverage would
    // leak into the next fill.
    for (float v : s.canvas.cover) EXPECT_EQ(v, 0.0f);
}

}  // namespace
