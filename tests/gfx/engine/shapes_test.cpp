#include "gfx/engine/shapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr float TWO_PI = 6.2831855f;
constexpr float PI = 3.1415927f;

Canvas canvas_at(float scale, size_t w = 96, size_t h = 72) {
    Canvas c = Canvas::create(w, h);
    c.scale = scale;
    return c;
}

// The pixels of a polygon filled directly, for comparison with a primitive.
std::vector<Colour> filled(float scale, const std::vector<Point>& pts, Colour colour, float alpha) {
    Canvas c = canvas_at(scale);
    fill_polygon(c, pts, colour, alpha);
    return c.pixels;
}

TEST(ShapePointCounts, FollowTheSizeOnScreen) {
    Canvas c1 = canvas_at(1.0f);
    Canvas c4 = canvas_at(4.0f);
    struct Case {
        const char* what;
        size_t got, expected;
    };
    const Case cases[] = {
        {"ellipse 5 x 3: 4 sqrt 5 = 8.9, raised", ellipse_point_count(c1, 5, 3), 10},
        {"ellipse 50: 4 sqrt 50 = 28.3", ellipse_point_count(c1, 3, 50), 28},
        {"ellipse 400: capped", ellipse_point_count(c1, 400, 400), 72},
        {"ellipse 50 at scale 4: 4 sqrt 200 = 56.6", ellipse_point_count(c4, 50, 1), 56},
        {"ring 100: 3 sqrt 100 = 30", ring_sector_point_count(c1, 100), 62},
        {"ring 2: raised to 8", ring_sector_point_count(c1, 2), 18},
        {"ring 1000: capped at 64", ring_sector_point_count(c1, 1000), 130},
        {"line 0.1 becomes 0.45: 2 sqrt 0.45 + 3 = 4.3", line_point_count(c1, 0.1f), 10},
        {"line 4: 2 sqrt 4 + 3 = 7", line_point_count(c1, 4), 16},
        {"line 100: capped at 20", line_point_count(c1, 100), 42},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
}

TEST(Shapes, EllipseIsTheNGonFromTheRightmostPoint) {
    for (float r : {5.0f, 20.0f}) {
        Canvas c = canvas_at(1.0f);
        fill_ellipse(c, 40, 30, r, r * 0.6f, 0xFFFFFF, 0.8f);
        const size_t n = r == 5.0f ? 10 : 17;  // 4 sqrt 20 = 17.9
        std::vector<Point> pts;
        for (size_t i = 0; i < n; ++i) {
            const float t = (float(i) / float(n)) * TWO_PI;
            pts.push_back({40 + std::cos(t) * r, 30 + std::sin(t) * (r * 0.6f)});
        }
        EXPECT_EQ(c.pixels, filled(1.0f, pts, 0xFFFFFF, 0.8f)) << "radius " << r;
    }
    Canvas c = canvas_at(1.0f);
    fill_ellipse(c, 40, 30, 0, 5, 0xFFFFFF, 1);
    fill_ellipse(c, 40, 30, 5, -1, 0xFFFFFF, 1);
    for (Colour p : c.pixels) ASSERT_EQ(p, 0u);
}

TEST(Shapes, RoundedRectCornersAndPlainFallback) {
    // Radius 10 on a 12 x 40 rectangle is limited to 6.
    Canvas c = canvas_at(1.0f);
    fill_rounded_rect(c, 10, 10, 12, 40, 10, 0xFFFFFF);
    std::vector<Point> pts;
    const float r = 6;
    const float corners[4][3] = {{22 - r, 10 + r, -0.25f}, {22 - r, 50 - r, 0}, {10 + r, 50 - r, 0.25f}, {10 + r, 10 + r, 0.5f}};
    for (const auto& k : corners) {
        for (int j = 0; j < 5; ++j) {
            const float t = (k[2] + float(j) / 16.0f) * TWO_PI;
            pts.push_back({k[0] + std::cos(t) * r, k[1] + std::sin(t) * r});
        }
    }
    EXPECT_EQ(c.pixels, filled(1.0f, pts, 0xFFFFFF, 1));
    // The ends are half circles: the corner pixel is cut away, the middle
    // is full.
    EXPECT_EQ(c.pixels[10 * c.width + 10], 0u);
    EXPECT_EQ(c.pixels[30 * c.width + 10], 0xFFFFFFu);

    Canvas plain = canvas_at(1.0f);
    fill_rounded_rect(plain, 10.5f, 10, 12, 40, 0.04f, 0xFFFFFF);
    EXPECT_EQ(plain.pixels, filled(1.0f, {{10.5f, 10}, {22.5f, 10}, {22.5f, 50}, {10.5f, 50}}, 0xFFFFFF, 1));
    EXPECT_EQ(plain.pixels[10 * plain.width + 11], 0xFFFFFFu);
}

TEST(Shapes, StrokeLineWidthAndDot) {
    // Half-width 0.1 is raised to 0.45 pixel: a vertical line covers 0.9 of
    // its column, blended with weight trunc(256 * 0.9) = 230.
    Canvas c = canvas_at(1.0f);
    stroke_line(c, 20.5f, 10, 20.5f, 30, 0.1f, 0xFFFFFF, 1);
    EXPECT_EQ(c.pixels[20 * c.width + 20], 0xE5E5E5u);
    EXPECT_EQ(c.pixels[20 * c.width + 19], 0u);
    EXPECT_EQ(c.pixels[20 * c.width + 21], 0u);
    // The round cap reaches beyond the end point by the radius.
    EXPECT_EQ(c.pixels[31 * c.width + 20], 0u);

    Canvas dot = canvas_at(4.0f);
    stroke_line(dot, 8, 8, 8, 8, 1.5f, 0xFFFFFF, 0.7f);
    Canvas ellipse = canvas_at(4.0f);
    fill_ellipse(ellipse, 8, 8, 1.5f, 1.5f, 0xFFFFFF, 0.7f);
    EXPECT_EQ(dot.pixels, ellipse.pixels);

    // The polygon: two half circles, end cap first.
    Canvas line = canvas_at(1.0f);
    stroke_line(line, 10, 10, 60, 40, 4, 0xFFFFFF, 1);
    const float a = std::atan2(30.0f, 50.0f);
    std::vector<Point> pts;
    for (int i = 0; i <= 7; ++i) {
        const float t = (float(i) / 7.0f) * PI + (a - PI / 2.0f);
        pts.push_back({60 + std::cos(t) * 4, 40 + std::sin(t) * 4});
    }
    for (int i = 0; i <= 7; ++i) {
        const float t = (float(i) / 7.0f) * PI + (a + PI / 2.0f);
        pts.push_back({10 + std::cos(t) * 4, 10 + std::sin(t) * 4});
    }
    EXPECT_EQ(line.pixels, filled(1.0f, pts, 0xFFFFFF, 1));
}

// Asking for a line's pixels ahead changes nothing, whatever the line:
// off the picture, along its edges, not a number or out of any range.
TEST(Shapes, FetchingALineAheadChangesNothing) {
    constexpr float INF = std::numeric_limits<float>::infinity();
    constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float x0, y0, x1, y1;
    };
    const Case cases[] = {
        {100, 100, 106, 107}, {106, 100, 100, 107}, {0, 0, 0, 0},       {639.9f, 479.9f, 640, 480},
        {-50, -50, -40, -40}, {700, 500, 710, 510}, {-1e30f, 0, 1e30f, 480}, {0, -1e30f, 640, 1e30f},
        {NaN, 10, 20, 30},    {10, NaN, 20, 30},    {10, 10, INF, -INF},     {10, -INF, 10, INF},
    };
    for (const size_t w : {640, 2400}) {
        Canvas c = Canvas::create(w, w * 3 / 4);
        for (size_t i = 0; i < c.pixels.size(); ++i) c.pixels[i] = Colour(i * 2654435761u) & 0xFFFFFFu;
        const std::vector<Colour> before = c.pixels;
        for (const Case& k : cases) fetch_line(c, k.x0, k.y0, k.x1, k.y1);
        EXPECT_EQ(c.pixels, before) << w;
    }
}

TEST(Shapes, RingSectorAndDome) {
    // From pi to 2 pi: the upper half of the ring (y grows downwards).
    Canvas c = canvas_at(1.0f);
    fill_ring_sector(c, 48, 40, 10, 20, PI, 2 * PI, 0xFFFFFF, 1);
    EXPECT_EQ(c.pixels[25 * c.width + 48], 0xFFFFFFu);  // 15 above the centre
    EXPECT_EQ(c.pixels[55 * c.width + 48], 0u);         // 15 below
    EXPECT_EQ(c.pixels[40 * c.width + 48], 0u);         // inside the hole

    // A pie slice with inner radius 0, the points of the rule.
    Canvas pie = canvas_at(1.0f);
    fill_ring_sector(pie, 48, 40, 0, 30, 0, 1.0f, 0xFFFFFF, 0.5f);
    std::vector<Point> pts;
    const size_t n = 16;  // 3 sqrt 30 = 16.4
    for (size_t i = 0; i <= n; ++i) {
        const float t = (float(i) * 1.0f) / float(n);
        pts.push_back({48 + std::cos(t) * 30, 40 + std::sin(t) * 30});
    }
    for (size_t i = n + 1; i-- > 0;) pts.push_back({48, 40});
    EXPECT_EQ(pie.pixels, filled(1.0f, pts, 0xFFFFFF, 0.5f));

    Canvas dome = canvas_at(1.0f);
    fill_dome(dome, 48, 40, 20, 10, 0xFFFFFF, 1);
    EXPECT_EQ(dome.pixels[35 * dome.width + 48], 0xFFFFFFu);
    EXPECT_EQ(dome.pixels[41 * dome.width + 48], 0u);  // flat base
    EXPECT_EQ(dome.pixels[29 * dome.width + 48], 0u);  // above the top
}

TEST(Shapes, GradientRows) {
    const Colour A = 0x000000, B = 0xFFFFFF;
    const ColourStop two[2] = {{0, A}, {1, B}};
    Canvas c = Canvas::create(340, 250);  // 333 x 250
    c.scale = 1.0f;
    const size_t w = c.width;
    c.mask_test = true;  // plays no part
    c.clip_bottom = 10;  // plays no part
    c.mask_mode = MaskMode::Add;
    fill_gradient_rows(c, 0, 200, two, 2);
    // Row 0 at t 0.0025 has weight 0, the last row at t 0.9975 weight 255.
    EXPECT_EQ(c.pixels[0], A);
    EXPECT_EQ(c.pixels[w - 1], A);
    EXPECT_EQ(c.pixels[199 * w], mix_colour(A, B, 255));
    // Row 100: t 0.5025, weight 128.
    EXPECT_EQ(c.pixels[100 * w + 5], mix_colour(A, B, 128));
    EXPECT_EQ(c.pixels[200 * w], 0u);
    EXPECT_EQ(int(c.mask[199 * w + 9]), 255);
    EXPECT_EQ(int(c.mask[200 * w]), 0);

    // Three stops, shaded, and rows that stop at the canvas bottom.
    const ColourStop three[3] = {{0, 0x202020}, {0.5f, 0x404040}, {1, 0xC0C0C0}};
    Canvas d = canvas_at(1.0f, 64, 48);
    d.tint.g = 0.5f;
    d.mask_mode = MaskMode::Erase;
    std::fill(d.mask.begin(), d.mask.end(), uint8_t(9));
    fill_gradient_rows(d, 0, 40, three, 3);
    // Row 30: t = 30.5 / 40 = 0.7625, u = 0.525, w = 134: 0x40 + (0x80 * 134 >> 8).
    const Colour row30 = mix_colour(0x404040, 0xC0C0C0, 134);
    EXPECT_EQ(d.pixels[30 * 64], (row30 & 0xFF00FF) | (((row30 >> 8 & 0xFF) / 2) << 8));
    EXPECT_EQ(int(d.mask[39 * 64]), 0);
    EXPECT_EQ(int(d.mask[40 * 64]), 9);
    // Past the bottom of the canvas: the rows stop there.
    fill_gradient_rows(d, 0, 100, three, 3);
    EXPECT_NE(d.pixels[47 * 64], 0u);

    Canvas e = canvas_at(1.0f, 64, 48);
    fill_gradient_rows(e, 30, 30, two, 2);
    fill_gradient_rows(e, 30, 20, two, 2);
    for (Colour p : e.pixels) ASSERT_EQ(p, 0u);
}

TEST(Shapes, GlowFadesAndIsNeverShaded) {
    for (bool raw : {false, true}) {
        Canvas c = canvas_at(1.0f);
        c.tint.r = 0.25f;
        c.tint.haze_amount = 1.0f;
        c.tint.raw = raw;
        fill_glow(c, 40.5f, 30.5f, 10, 0xFF8000, 1);
        // Under the centre the weight is 1: the colour exactly.
        EXPECT_EQ(c.pixels[30 * c.width + 40], 0xFF8000u);
        // Half way out: f = 0.75, weight 0.5625, w = 144.
        EXPECT_EQ(c.pixels[30 * c.width + 45], mix_colour(0, 0xFF8000, 144));
        // Ten units away and beyond: untouched.
        EXPECT_EQ(c.pixels[30 * c.width + 50], 0u);
        EXPECT_EQ(c.pixels[20 * c.width + 40], 0u);
    }
}

// Every glow pixel is the glow's rule evaluated directly at the pixel
// centre, also where the glow hangs over the canvas edges or its centre is
// not a number.
TEST(Shapes, GlowMatchesItsRuleAtEveryPixel) {
    struct Case {
        float scale, cx, cy, r, alpha;
    };
    const Case cases[] = {
        {1.0f, 40.5f, 30.5f, 10.0f, 1.0f}, {2.37f, 3.0f, 11.0f, 9.5f, 0.6f},
        {4.5f, 19.0f, 2.0f, 7.25f, 0.35f}, {0.73f, 120.0f, 80.0f, 30.0f, 0.9f},
        {3.3f, NAN, 10.0f, 5.0f, 1.0f},
    };
    for (const Case& k : cases) {
        Canvas c = canvas_at(k.scale);
        for (size_t i = 0; i < c.pixels.size(); ++i) c.pixels[i] = Colour(i * 2654435761u) & 0xFFFFFFu;
        Canvas want = c;
        fill_glow(c, k.cx, k.cy, k.r, 0xFFE0A0, k.alpha);
        // The same coverage walk with the rule written out in full.
        std::vector<Point> pts;
        const size_t n = ellipse_point_count(want, k.r, k.r);
        for (size_t i = 0; i < n; ++i) {
            const float t = (float(i) / float(n)) * TWO_PI;
            pts.push_back({k.cx + std::cos(t) * k.r, k.cy + std::sin(t) * k.r});
        }
        const float inv = 1.0f / (k.r * k.r);
        rasterise_polygon(want, pts, [&](size_t i, size_t x, size_t y, float cov) {
            const float dx = (float(x) + 0.5f) / want.scale - k.cx;
            const float dy = (float(y) + 0.5f) / want.scale - k.cy;
            const float f = std::fmax(0.0f, 1.0f - (dx * dx + dy * dy) * inv);
            blend_pixel(want, i, 0xFFE0A0, cov * ((k.alpha * f) * f));
        });
        for (size_t i = 0; i < c.pixels.size(); ++i) {
            ASSERT_EQ(c.pixels[i], want.pixels[i]) << "scale " << k.scale << " pixel " << i;
        }
    }
}

TEST(Frames, MappingMirrorAndRotation) {
    struct Case {
        Frame f;
        Point local;
        Point expected;
    };
    const Case cases[] = {
        {{100, 50, 1, 1, 0}, {3, 2}, {103, 48}},
        {{100, 50, -1, 1, 0}, {3, 2}, {97, 48}},
        // 90 degrees: local x points up the screen.
        {{100, 50, 1, 0, 1}, {1, 0}, {100, 49}},
        {{100, 50, 1, 0, 1}, {0, 1}, {99, 50}},
    };
    for (const Case& c : cases) {
        const Point p = frame_point(c.f, c.local.x, c.local.y);
        EXPECT_FLOAT_EQ(p.x, c.expected.x);
        EXPECT_FLOAT_EQ(p.y, c.expected.y);
    }
    // A shape and its mirror image about the frame's vertical axis.
    const Point tri[3] = {{2, 0}, {14, 0}, {2, 10}};
    Canvas a = canvas_at(1.0f);
    Canvas b = canvas_at(1.0f);
    fill_frame_shape(a, {48, 40, 1, 1, 0}, tri, 3, 0xFFFFFF);
    fill_frame_shape(b, {48, 40, -1, 1, 0}, tri, 3, 0xFFFFFF);
    for (size_t y = 0; y < a.height; ++y) {
        for (size_t x = 0; x < a.width; ++x) {
            ASSERT_EQ(a.pixels[y * a.width + x], b.pixels[y * b.width + (95 - x)]) << x << "," << y;
        }
    }
    EXPECT_EQ(a.pixels[35 * a.width + 52], 0xFFFFFFu);  // local y up: above the origin
    // A positive local cy lies above the frame origin.
    Canvas e = canvas_at(1.0f);
    fill_frame_ellipse(e, {48, 40, 1, 1, 0}, 0, 10, 4, 3, 0xFFFFFF);
    EXPECT_EQ(e.pixels[30 * e.width + 48], 0xFFFFFFu);
    EXPECT_EQ(e.pixels[50 * e.width + 48], 0u);
}

}  // namespace
