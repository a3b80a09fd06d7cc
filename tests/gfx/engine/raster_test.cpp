#include "gfx/engine/raster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <type_traits>
#include <vector>

#include "gfx/engine/each_row_kind.h"

namespace {

// Coverage per pixel as the rasteriser reports it; checks the order of
// calls and the range of every coverage on the way.
struct Recorder {
    std::vector<float> cov;
    size_t width;
    size_t last = 0;
    bool first = true;
    bool in_order = true;
    bool in_range = true;
    bool index_ok = true;
    void operator()(size_t i, size_t x, size_t y, float c) {
        if (i != y * width + x || x >= width) index_ok = false;
        if (!first && i <= last) in_order = false;
        if (!(c > 0.004f && c <= 1.0f)) in_range = false;
        first = false;
        last = i;
        cov[i] += c;
    }
};

// The same, also taking runs of equal coverage, which the rasteriser hands
// on in one call where it can.
struct RunRecorder : Recorder {
    bool run_ok = true;
    void run(size_t i, size_t x, size_t y, size_t count, float c) {
        if (count == 0) run_ok = false;
        for (size_t k = 0; k < count; ++k) (*this)(i + k, x + k, y, c);
    }
};

template <class Rec = Recorder>
std::vector<float> rasterise(Canvas& canvas, const std::vector<Point>& pts) {
    Rec rec{};
    rec.cov.assign(canvas.width * canvas.height, 0.0f);
    rec.width = canvas.width;
    rasterise_polygon(canvas, pts, rec);
    EXPECT_TRUE(rec.in_order);
    EXPECT_TRUE(rec.in_range);
    EXPECT_TRUE(rec.index_ok);
    if constexpr (std::is_same_v<Rec, RunRecorder>) {
        EXPECT_TRUE(rec.run_ok);
    }
    return rec.cov;
}

bool scratch_zero(const Canvas& c) {
    auto zero = [](float v) { return v == 0.0f; };
    return std::all_of(c.cover.begin(), c.cover.end(), zero) && std::all_of(c.area.begin(), c.area.end(), zero);
}

// The coverage rule worked out independently in double precision: on each
// of the four sample lines of a row, the even-odd spans of the outline are
// intersected with each pixel's width, a quarter per line.
std::vector<double> reference(const Canvas& canvas, const std::vector<Point>& logical) {
    const size_t w = canvas.width, h = canvas.height;
    std::vector<double> out(w * h, 0.0);
    std::vector<std::pair<double, double>> p;
    for (const Point& q : logical) p.push_back({double(q.x * canvas.scale), double(q.y * canvas.scale)});
    const double clip = std::min(double(canvas.scale * canvas.clip_bottom), double(h));
    for (size_t r = 0; r < h; ++r) {
        for (int k = 0; k < 4; ++k) {
            const double y = r + (k + 0.5) * 0.25;
            if (y >= clip) continue;
            std::vector<double> xs;
            for (size_t e = 0; e < p.size(); ++e) {
                auto a = p[e], b = p[(e + 1) % p.size()];
                if ((a.second <= y) != (b.second <= y)) {
                    xs.push_back(a.first + (b.first - a.first) * (y - a.second) / (b.second - a.second));
                }
            }
            std::sort(xs.begin(), xs.end());
            for (size_t j = 0; j + 1 < xs.size(); j += 2) {
                const double lo = std::max(xs[j], 0.0), hi = std::min(xs[j + 1], double(w));
                for (size_t x = 0; x < w; ++x) {
                    const double o = std::min(hi, double(x + 1)) - std::max(lo, double(x));
                    if (o > 0) out[r * w + x] += 0.25 * o;
                }
            }
        }
    }
    for (double& v : out) v = std::min(v, 1.0);
    return out;
}

std::vector<Point> random_polygon(std::mt19937& rng, int kind, float cx, float cy, float size, int max_points) {
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const int n = 3 + int(unit(rng) * float(max_points - 3));
    std::vector<Point> pts;
    if (kind == 2) {
        // Self-crossing: points anywhere in the box.
        for (int i = 0; i < n; ++i) pts.push_back({cx + (unit(rng) - 0.5f) * 2 * size, cy + (unit(rng) - 0.5f) * 2 * size});
        return pts;
    }
    std::vector<float> angles;
    for (int i = 0; i < n; ++i) angles.push_back(unit(rng) * 6.2831855f);
    std::sort(angles.begin(), angles.end());
    for (float a : angles) {
        // Convex: one radius; concave: a radius per point.
        const float r = kind == 0 ? size : size * (0.2f + 0.8f * unit(rng));
        pts.push_back({cx + std::cos(a) * r, cy + std::sin(a) * r});
    }
    return pts;
}

TEST(Rasteriser, MatchesDoublePrecisionReference) {
    std::mt19937 rng(12345);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    // Small canvases keep the f32 crossing positions within 1e-5 of the
    // exact ones.
    struct Scale {
        size_t w, h;
        float scale;
    };
    const Scale scales[] = {{96, 72, 0.15f}, {80, 60, 1.0f}, {90, 64, 2.75f}, {64, 48, 0.1f}, {40, 30, 7.5f}};
    for (const Scale& s : scales) {
        Canvas canvas = Canvas::create(s.w, s.h);
        canvas.scale = s.scale;
        const float lw = float(s.w) / s.scale, lh = float(s.h) / s.scale;
        for (int trial = 0; trial < 300; ++trial) {
            const int kind = trial % 3;
            // Some polygons reach past the edges, some are tiny.
            const float size = (trial % 5 == 0 ? 0.02f : 0.6f * unit(rng)) * lw;
            // Now and then an outline of hundreds of points, past every
            // small-list and short-sort limit.
            const int max_points = trial % 7 == 0 ? 400 : 17;
            const std::vector<Point> pts = random_polygon(rng, kind, (unit(rng) * 1.4f - 0.2f) * lw,
                                                          (unit(rng) * 1.4f - 0.2f) * lh, size, max_points);
            canvas.clip_bottom = trial % 4 == 0 ? unit(rng) * 480.0f : 480.0f;
            const std::vector<float> got = rasterise(canvas, pts);
            const std::vector<double> want = reference(canvas, pts);
            ASSERT_TRUE(scratch_zero(canvas));
            for (size_t i = 0; i < got.size(); ++i) {
                // Right at the threshold either answer is fine.
                if (std::abs(want[i] - 0.004) < 1e-5) continue;
                const double expect = want[i] > 0.004 ? want[i] : 0.0;
                ASSERT_NEAR(got[i], expect, 1e-5)
                    << "scale " << s.scale << " trial " << trial << " pixel " << i % s.w << "," << i / s.w;
            }
        }
    }
}

// The coverage rule followed step by step in f32, the plain way: every
// edge tested on every sample line, the crossings sorted by the total
// order, every column between the first and the last touched one read.
// The rasteriser takes shortcuts (active edges, runs of equal coverage);
// its coverage must be the same to the last bit.
int total_order_class(float v) {
    if (std::isnan(v)) return std::signbit(v) ? 0 : 2;
    return 1;
}

bool total_less(float a, float b) {
    const int ca = total_order_class(a), cb = total_order_class(b);
    if (ca != cb) return ca < cb;
    if (ca != 1) return false;
    if (a != b) return a < b;
    return std::signbit(a) && !std::signbit(b);  // -0 before +0
}

std::vector<float> plain_rule(const Canvas& canvas, const std::vector<Point>& logical) {
    const size_t w = canvas.width, h = canvas.height;
    std::vector<float> out(w * h, 0.0f);
    if (logical.size() < 3) return out;
    std::vector<Point> p;
    for (const Point& q : logical) p.push_back({q.x * canvas.scale, q.y * canvas.scale});
    float min_y = std::numeric_limits<float>::max(), max_y = -std::numeric_limits<float>::max();
    for (const Point& q : p) {
        if (std::isnan(q.y)) continue;
        min_y = std::min(min_y, q.y);
        max_y = std::max(max_y, q.y);
    }
    if (std::isinf(min_y) || std::isinf(max_y)) return out;
    const float c = std::min(canvas.scale * canvas.clip_bottom, float(h));
    const float fr0 = std::floor(min_y);
    const size_t r0 = fr0 > 0.0f ? size_t(fr0) : 0;
    const float fr1 = std::max(0.0f, std::min(std::ceil(max_y), std::ceil(c)));
    const size_t r1 = std::min(h, size_t(fr1));
    std::vector<float> cover(w + 2, 0.0f), area(w + 2, 0.0f);
    for (size_t r = r0; r < r1; ++r) {
        bool any = false;
        size_t min_col = SIZE_MAX, max_col = 0;
        for (int k = 0; k < 4; ++k) {
            const float y = (float(k) + 0.5f) * 0.25f + float(r);
            if (y >= c) break;
            std::vector<float> xs;
            for (size_t e = 0; e < p.size(); ++e) {
                const Point a = p[e], b = p[(e + 1) % p.size()];
                if ((a.y <= y) != (b.y <= y)) xs.push_back(a.x + (b.x - a.x) * ((y - a.y) / (b.y - a.y)));
            }
            if (xs.size() < 2) continue;
            std::sort(xs.begin(), xs.end(), total_less);
            for (size_t j = 0; j + 1 < xs.size(); j += 2) {
                const float xa = std::isnan(xs[j]) ? 0.0f : std::max(xs[j], 0.0f);
                const float xb = std::isnan(xs[j + 1]) ? float(w) : std::min(xs[j + 1], float(w));
                if (!(xa < xb)) continue;
                const size_t ia = size_t(xa), ib = size_t(xb);
                if (ia == ib) {
                    area[ia] += (xb - xa) * 0.25f;
                } else {
                    area[ia] += ((float(ia) + 1.0f) - xa) * 0.25f;
                    cover[ia + 1] += 0.25f;
                    cover[ib] += -0.25f;
                    area[ib] += (xb - float(ib)) * 0.25f;
                }
                min_col = std::min(min_col, ia);
                max_col = std::max(max_col, ib);
                any = true;
            }
        }
        if (!any) continue;
        float acc = 0.0f;
        for (size_t x = min_col; x <= max_col; ++x) {
            acc += cover[x];
            const float v = area[x] + acc;
            cover[x] = 0.0f;
            area[x] = 0.0f;
            if (x < w && v > 0.004f) out[r * w + x] = std::min(v, 1.0f);
        }
        cover[max_col + 1] = 0.0f;
    }
    return out;
}

TEST(Rasteriser, SameBitsAsThePlainRule) {
    with_each_row_kind([](const char* rows) {
        std::mt19937 rng(777);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        const float nan = std::numeric_limits<float>::quiet_NaN();
        struct Scale {
            size_t w, h;
            float scale;
        };
        const Scale scales[] = {{150, 110, 0.23f}, {97, 61, 1.0f}, {130, 100, 3.3f}};
        for (const Scale& s : scales) {
            Canvas canvas = Canvas::create(s.w, s.h);
            canvas.scale = s.scale;
            const float lw = float(s.w) / s.scale, lh = float(s.h) / s.scale;
            for (int trial = 0; trial < 400; ++trial) {
                const float size = (trial % 5 == 0 ? 0.03f : 0.7f * unit(rng)) * lw;
                const int max_points = trial % 9 == 0 ? 300 : 25;
                std::vector<Point> pts = random_polygon(rng, trial % 3, (unit(rng) * 1.4f - 0.2f) * lw,
                                                        (unit(rng) * 1.4f - 0.2f) * lh, size, max_points);
                // Shared and horizontal edges, points on sample lines and
                // pixel borders, and now and then a point that is not a number.
                if (trial % 4 == 1) {
                    for (Point& q : pts) {
                        q.x = std::round(q.x * s.scale * 2.0f) / (2.0f * s.scale);
                        q.y = (std::round(q.y * s.scale * 8.0f) / 8.0f) / s.scale;
                    }
                }
                // Never a +NaN and a -NaN in one outline: which of two NaN
                // operands an operation passes on is up to the compiler's choice
                // of operand order, so their sign (and with it the sort order)
                // is not part of the rule.
                if (trial % 11 == 3) pts[size_t(trial) % pts.size()].x = nan;
                if (trial % 13 == 5) pts[size_t(trial) % pts.size()].y = nan;
                if (trial % 17 == 7 && trial % 11 != 3 && trial % 13 != 5) pts[size_t(trial) % pts.size()].x = -nan;
                canvas.clip_bottom = trial % 4 == 0 ? unit(rng) * 480.0f : 480.0f;
                const std::vector<float> got = rasterise(canvas, pts);
                const std::vector<float> want = plain_rule(canvas, pts);
                ASSERT_TRUE(scratch_zero(canvas));
                for (size_t i = 0; i < got.size(); ++i) {
                    ASSERT_EQ(got[i], want[i]) << rows << ", scale " << s.scale << " trial " << trial << " pixel "
                                               << i % s.w << "," << i / s.w;
                }
                const std::vector<float> by_runs = rasterise<RunRecorder>(canvas, pts);
                ASSERT_TRUE(scratch_zero(canvas));
                for (size_t i = 0; i < got.size(); ++i) {
                    ASSERT_EQ(by_runs[i], want[i]) << rows << ", runs, scale " << s.scale << " trial " << trial
                                                   << " pixel " << i % s.w << "," << i / s.w;
                }
            }
        }
    });
}

Canvas unit_canvas() {
    Canvas c = Canvas::create(64, 48);
    c.scale = 1.0f;
    return c;
}

float at(const std::vector<float>& cov, const Canvas& c, size_t x, size_t y) { return cov[y * c.width + x]; }

std::vector<Point> rect(float x0, float y0, float x1, float y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }

TEST(Rasteriser, PartialEdgesAndClip) {
    struct Case {
        std::vector<Point> pts;
        float clip;
        size_t x, y;
        float coverage;
    };
    const Case cases[] = {
        {rect(10.5f, 10, 20, 20), 480, 10, 12, 0.5f},
        {rect(10.5f, 10, 20, 20), 480, 11, 12, 1.0f},
        // Three of the four sample lines of row 10 lie below 10.3.
        {rect(10, 10.3f, 20, 20), 480, 12, 10, 0.75f},
        {rect(10, 10, 20, 30), 15, 12, 14, 1.0f},
        {rect(10, 10, 20, 30), 15, 12, 15, 0.0f},
        // Half a row: only the lines at +0.125 and +0.375.
        {rect(10, 10, 20, 30), 20.5f, 12, 20, 0.5f},
        // Cut at the right edge: the last column is full.
        {rect(50, 10, 70, 20), 480, 63, 12, 1.0f},
        {rect(50, 10, 70, 20), 480, 49, 12, 0.0f},
        // A triangle's slanted edge: exact area along x.
        {{{0, 0}, {8, 0}, {0, 8}}, 480, 3, 4, 0.5f},
    };
    for (const Case& c : cases) {
        Canvas canvas = unit_canvas();
        canvas.clip_bottom = c.clip;
        const std::vector<float> cov = rasterise(canvas, c.pts);
        EXPECT_NEAR(at(cov, canvas, c.x, c.y), c.coverage, 1e-6) << c.x << "," << c.y;
        EXPECT_TRUE(scratch_zero(canvas));
    }
}

TEST(Rasteriser, DegenerateInputPaintsNothing) {
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<std::vector<Point>> cases = {
        {},
        {{1, 1}, {20, 20}},
        {{1, 1}, {20, 1}, {10, inf}},
        {{1, -inf}, {20, 1}, {10, 20}},
        rect(-30, 5, -1, 20),     // wholly left
        rect(64, 5, 90, 20),      // wholly right
        rect(5, 48, 20, 90),      // wholly below
        rect(5, -40, 20, -0.5f),  // wholly above
        rect(5, 5, 5, 20),        // no width
    };
    for (const auto& pts : cases) {
        Canvas canvas = unit_canvas();
        const std::vector<float> cov = rasterise(canvas, pts);
        EXPECT_TRUE(std::all_of(cov.begin(), cov.end(), [](float v) { return v == 0.0f; }));
        EXPECT_TRUE(scratch_zero(canvas));
    }
}

std::vector<Point> star(int points, float r_out, float r_in, int step) {
    std::vector<Point> pts;
    const int n = points * (step == 1 ? 2 : 1);
    for (int i = 0; i < n; ++i) {
        const int k = (i * step) % n;
        const float a = float(k) / float(n) * 6.2831855f - 1.5707964f;
        const float r = (step == 1 && k % 2 == 1) ? r_in : r_out;
        pts.push_back({32 + std::cos(a) * r, 24 + std::sin(a) * r});
    }
    return pts;
}

TEST(Rasteriser, EvenOddFill) {
    Canvas canvas = unit_canvas();
    // A ten-point star of alternating radii is solid.
    const std::vector<float> s = rasterise(canvas, star(5, 20, 9, 1));
    EXPECT_FLOAT_EQ(at(s, canvas, 32, 24), 1.0f);
    EXPECT_FLOAT_EQ(at(s, canvas, 36, 26), 1.0f);
    // A pentagram outline (each point joined to the second next) leaves
    // its inner pentagon empty, the tips full.
    std::vector<Point> penta;
    for (int i = 0; i < 5; ++i) {
        const float a = float((i * 2) % 5) / 5.0f * 6.2831855f - 1.5707964f;
        penta.push_back({32 + std::cos(a) * 20, 24 + std::sin(a) * 20});
    }
    const std::vector<float> p = rasterise(canvas, penta);
    EXPECT_EQ(at(p, canvas, 32, 24), 0.0f);
    EXPECT_FLOAT_EQ(at(p, canvas, 32, 8), 1.0f);  // top tip
    // A bow-tie is filled in both lobes and open where it crosses above
    // and below the crossing.
    const std::vector<float> b = rasterise(canvas, {{10, 10}, {50, 30}, {50, 10}, {10, 30}});
    EXPECT_FLOAT_EQ(at(b, canvas, 12, 20), 1.0f);
    EXPECT_FLOAT_EQ(at(b, canvas, 47, 20), 1.0f);
    EXPECT_EQ(at(b, canvas, 30, 12), 0.0f);
    EXPECT_EQ(at(b, canvas, 30, 28), 0.0f);
    // An outline drawn twice over itself cancels out.
    std::vector<Point> twice = rect(10, 10, 30, 30);
    const std::vector<Point> again = twice;
    twice.insert(twice.end(), again.begin(), again.end());
    const std::vector<float> t = rasterise(canvas, twice);
    EXPECT_EQ(at(t, canvas, 20, 20), 0.0f);
    EXPECT_TRUE(scratch_zero(canvas));
}

float make_nan(bool negative) {
    uint32_t bits = negative ? 0xFFC00000u : 0x7FC00000u;
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

uint32_t bits_of(float f) {
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

TEST(Rasteriser, CrossingsSortByTotalOrder) {
    const float inf = std::numeric_limits<float>::infinity();
    const float pn = make_nan(false), nn = make_nan(true);
    const std::vector<float> want = {nn, -inf, -3.5f, -0.0f, 0.0f, 1.0f, 2.0f, inf, pn};
    // Both the short (insertion) and the long sort, fed in scrambled order.
    for (size_t copies : {1u, 4u}) {
        std::vector<float> xs;
        for (size_t c = 0; c < copies; ++c) {
            xs.insert(xs.end(), {2.0f, pn, 0.0f, -inf, 1.0f, nn, -0.0f, inf, -3.5f});
        }
        raster_detail::sort_crossings(xs.data(), xs.size());
        for (size_t i = 0; i < xs.size(); ++i) {
            EXPECT_EQ(bits_of(xs[i]), bits_of(want[i / copies])) << "copies " << copies << " at " << i;
        }
    }
}

TEST(Rasteriser, RoundingAsTheLibrary) {
    // The row bounds round with a hand-made floor and ceil; they must give
    // the library's bits everywhere, signed zeros and large values included.
    const float inf = std::numeric_limits<float>::infinity();
    const float values[] = {0.0f,       -0.0f,      0.3f,       -0.3f,      1.0f,       -1.0f,      2.5f,
                            -2.5f,      1e-30f,     -1e-30f,    8388607.5f, -8388607.5f, 8388608.0f, -8388609.0f,
                            3.0e38f,    -3.0e38f,   inf,        -inf,       make_nan(false), make_nan(true),
                            2147483648.0f, -2147483904.0f, 0.99999994f, -0.99999994f};
    for (float v : values) {
        EXPECT_EQ(bits_of(raster_detail::floor_(v)), bits_of(std::floor(v))) << v;
        EXPECT_EQ(bits_of(raster_detail::ceil_(v)), bits_of(std::ceil(v))) << v;
    }
}

TEST(Rasteriser, NotANumberPointIsSafe) {
    // An outline with a point that is not a number must neither crash nor
    // leave scratch behind; whatever it covers lies inside the picture.
    for (bool negative : {false, true}) {
        for (int where = 0; where < 2; ++where) {
            Canvas canvas = unit_canvas();
            const float nan = make_nan(negative);
            std::vector<Point> pts = rect(10, 10, 30, 30);
            pts.insert(pts.begin() + 2, where == 0 ? Point{nan, 20} : Point{20, nan});
            rasterise(canvas, pts);
            EXPECT_TRUE(scratch_zero(canvas));
        }
    }
}

TEST(FillRect, ExactPixelsAtScaleOne) {
    Canvas canvas = unit_canvas();
    std::fill(canvas.pixels.begin(), canvas.pixels.end(), 0x010203u);
    canvas.tint.r = 0.5f;  // shaded once: 0xFF8040 -> 0x7F8040
    fill_rect(canvas, 10, 10, 20, 20, 0xFF8040);
    for (size_t y = 0; y < canvas.height; ++y) {
        for (size_t x = 0; x < canvas.width; ++x) {
            const bool inside = x >= 10 && x < 30 && y >= 10 && y < 30;
            ASSERT_EQ(canvas.pixels[y * canvas.width + x], inside ? 0x7F8040u : 0x010203u) << x << "," << y;
        }
    }
    EXPECT_TRUE(scratch_zero(canvas));
}

TEST(FillPolygon, AlphaAndMaskSettings) {
    struct Case {
        bool mask_test;
        MaskMode mode;
        float alpha;
        Colour expected;
        uint8_t mask_after;
    };
    // Over black with white; the mask starts at 64 everywhere.
    const Case cases[] = {
        {false, MaskMode::Keep, 0.5f, 0x7F7F7F, 64},
        {false, MaskMode::Keep, 1.0f, 0xFFFFFF, 64},
        {false, MaskMode::Add, 1.0f, 0xFFFFFF, 255},
        {false, MaskMode::Erase, 1.0f, 0xFFFFFF, 0},
        // Behind the mask: 1 * (191 / 255) = 0.749 gives the weight 191.
        {true, MaskMode::Keep, 1.0f, 0xBEBEBE, 64},
        {false, MaskMode::Keep, 0.0f, 0x000000, 64},
    };
    for (const Case& c : cases) {
        Canvas canvas = unit_canvas();
        std::fill(canvas.mask.begin(), canvas.mask.end(), uint8_t(64));
        canvas.mask_test = c.mask_test;
        canvas.mask_mode = c.mode;
        fill_polygon(canvas, rect(4, 4, 40, 20), 0xFFFFFF, c.alpha);
        // A pixel inside a long run of full coverage and one at its start.
        for (size_t x : {4u, 20u, 39u}) {
            EXPECT_EQ(canvas.pixels[10 * canvas.width + x], c.expected) << std::hex << canvas.pixels[10 * 64 + x];
            EXPECT_EQ(int(canvas.mask[10 * canvas.width + x]), int(c.mask_after));
        }
        EXPECT_EQ(canvas.pixels[10 * canvas.width + 40], 0u);
        EXPECT_EQ(int(canvas.mask[10 * canvas.width + 40]), 64);
    }
}

TEST(FillPolygon, CoverageOfTheThresholdPaintsNothing) {
    // A span from 0 to 0.016 on one sample line gives its pixel exactly
    // 0.004, which is not painted whatever the alpha; on two lines it is.
    with_each_row_kind([](const char* rows) {
        struct Case {
            float y1;
            Colour expected;
        };
        for (const Case& k : {Case{0.2f, 0x000000}, Case{0.4f, 0xFFFFFF}}) {
            for (float alpha : {1000.0f, 3e38f}) {
                Canvas canvas = unit_canvas();
                fill_polygon(canvas, rect(-1.0f, 0.1f, 0.016f, k.y1), 0xFFFFFF, alpha);
                EXPECT_EQ(canvas.pixels[0], k.expected) << rows << " " << k.y1 << " " << alpha;
                EXPECT_EQ(canvas.pixels[1], 0u) << rows;
            }
        }
    });
}

}  // namespace

namespace {

TEST(FillPolygon, LongRunsMatchPixelByPixelBlending) {
    // Wide interior runs take a faster path than single pixels; every
    // setting must give exactly what blend_pixel gives pixel by pixel.
    struct Case {
        bool mask_test;
        MaskMode mode;
        float alpha;
    };
    const Case cases[] = {
        {true, MaskMode::Keep, 1.0f},  {true, MaskMode::Keep, 0.7f},  {true, MaskMode::Keep, 0.003f},
        {false, MaskMode::Keep, 0.7f}, {false, MaskMode::Keep, 1.0f}, {true, MaskMode::Add, 0.6f},
        {false, MaskMode::Erase, 0.9f},
    };
    for (const Case& c : cases) {
        Canvas canvas = Canvas::create(400, 300);
        canvas.scale = 1.0f;
        for (size_t i = 0; i < canvas.mask.size(); ++i) {
            canvas.mask[i] = uint8_t(i * 37 + i / 400);
            canvas.pixels[i] = Colour(i * 2654435761u) & 0xFFFFFF;
        }
        canvas.mask_test = c.mask_test;
        canvas.mask_mode = c.mode;
        Canvas want = canvas;
        fill_polygon(canvas, rect(10, 20, 360, 50), 0x80C0FF, c.alpha);
        for (size_t y = 20; y < 50; ++y) {
            for (size_t x = 10; x < 360; ++x) blend_pixel(want, y * 400 + x, 0x80C0FF, 1.0f * c.alpha);
        }
        EXPECT_EQ(canvas.pixels, want.pixels) << "mask_test " << c.mask_test << " alpha " << c.alpha;
        EXPECT_EQ(canvas.mask, want.mask) << "mask_test " << c.mask_test << " alpha " << c.alpha;
    }
}

TEST(FillPolygon, SmallFillsMatchPixelByPixelBlending) {
    // Short runs, runs at the first pixels of the picture and against its
    // last ones, and pixels with the top byte set under and beside them:
    // fill_polygon must give blend_pixel's pixels, and nothing beside.
    with_each_row_kind([](const char* rows) {
        std::mt19937 rng(4242);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        const float alphas[] = {1.0f, 0.8f, 0.5f, 0.3f, 0.01f, 0.003f, 1.7f, 3e38f};
        struct Place {
            float x, y;
        };
        const Place places[] = {{0.0f, 0.0f},   {2.5f, 0.3f}, {35.0f, 22.0f},
                                {18.0f, 11.0f}, {36.5f, 5.0f}, {1.0f, 21.5f}};
        Canvas canvas = Canvas::create(37, 23);
        canvas.scale = 1.0f;
        for (int trial = 0; trial < 600; ++trial) {
            for (size_t i = 0; i < canvas.pixels.size(); ++i) canvas.pixels[i] = Colour(rng());
            const Place& at = places[size_t(trial) % std::size(places)];
            const float size = 0.3f + unit(rng) * (trial % 3 == 0 ? 12.0f : 4.0f);
            const std::vector<Point> pts = random_polygon(rng, trial % 2, at.x + unit(rng) * 2.0f - 1.0f,
                                                          at.y + unit(rng) * 2.0f - 1.0f, size, 14);
            const float alpha = alphas[size_t(trial / 7) % std::size(alphas)];
            const Colour colour = Colour(rng());
            Canvas want = canvas;
            const Colour shaded = shade_colour(want, colour);
            rasterise_polygon(want, pts,
                              [&](size_t i, size_t, size_t, float c) { blend_pixel(want, i, shaded, c * alpha); });
            fill_polygon(canvas, pts, colour, alpha);
            for (size_t i = 0; i < canvas.pixels.size(); ++i) {
                ASSERT_EQ(canvas.pixels[i], want.pixels[i])
                    << rows << ", trial " << trial << " alpha " << alpha << " pixel " << i % 37 << "," << i / 37;
            }
        }
    });
}

}  // namespace
