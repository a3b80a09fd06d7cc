#include "gfx/engine/blend_runs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "gfx/engine/shapes.h"

namespace {

using namespace blend_runs;

uint32_t mix_bits(uint32_t v) {
    v ^= v >> 16;
    v *= 0x7FEB352Du;
    v ^= v >> 15;
    v *= 0x846CA68Bu;
    return v ^ (v >> 16);
}

// Pixels of every value, top bytes included, and a mask of 7s.
Canvas noisy_canvas(size_t w, size_t h) {
    Canvas c = Canvas::create(w, h);
    for (size_t i = 0; i < c.pixels.size(); ++i) c.pixels[i] = mix_bits(uint32_t(i));
    std::fill(c.mask.begin(), c.mask.end(), uint8_t(7));
    c.mask_test = true;
    return c;
}

// The mask under a run of n pixels, counted from the run's first pixel,
// in blocks of 16 as the run walks them.
struct MaskPattern {
    std::string name;
    std::function<uint8_t(size_t k)> at;
};

// Every mask value over a whole run, and runs of 16-pixel blocks that are
// open (0), covered (255) or mixed, among them blocks that differ from an
// open or a covered one in a single pixel at either end.
std::vector<MaskPattern> mask_patterns() {
    std::vector<MaskPattern> p;
    for (int v = 0; v < 256; ++v) {
        p.push_back({"all " + std::to_string(v), [v](size_t) { return uint8_t(v); }});
    }
    const uint8_t odd[] = {1, 128, 254};
    for (uint8_t o : odd) {
        p.push_back({"open, covered, mixed blocks with " + std::to_string(o), [o](size_t k) {
                         const size_t b = k / 16;
                         if (b % 3 == 0) return uint8_t(0);
                         if (b % 3 == 1) return uint8_t(255);
                         return uint8_t(k % 2 ? o : 0);
                     }});
        // A covered or an open block but for one pixel, which a
        // block test must not miss, within the first 40 pixels.
        p.push_back({"covered, open blocks, one " + std::to_string(o) + " at a block's end", [o](size_t k) {
                         const uint8_t fill = (k / 16) % 2 ? 0 : 255;
                         return k % 16 == 15 && k < 32 ? o : fill;
                     }});
        p.push_back({"open, covered blocks, one " + std::to_string(o) + " at a block's start", [o](size_t k) {
                         const uint8_t fill = (k / 16) % 2 ? 255 : 0;
                         return k % 16 == 0 && k < 32 ? o : fill;
                     }});
        p.push_back({"open blocks and one open but for a " + std::to_string(o) + " at its start", [o](size_t k) {
                         return uint8_t(k == 16 ? o : 0);
                     }});
    }
    p.push_back({"0 and 255 alternating", [](size_t k) { return uint8_t(k % 2 ? 255 : 0); }});
    return p;
}

// Coverages at and beside the two thresholds as a mask factor f moves
// them, and between.
std::vector<float> edge_coverages(float f) {
    std::vector<float> a;
    for (float t : {0.004f, 0.996f}) {
        const float at = t / f;
        a.push_back(std::nextafter(at, 0.0f));
        a.push_back(at);
        a.push_back(std::nextafter(at, 2.0f));
    }
    a.push_back(0.5f);
    a.push_back(1.0f);
    return a;
}

// The places a run of n pixels starts at: the picture's first pixel, one
// off any alignment, and so that it ends with the picture's last pixel.
std::vector<size_t> run_starts(const Canvas& c, size_t n) { return {0, 7, c.pixels.size() - n}; }

void set_mask(Canvas& c, size_t i, size_t n, const MaskPattern& p) {
    for (size_t k = 0; k < n; ++k) c.mask[i + k] = p.at(k);
}

TEST(BlendRuns, MaskedRunIsBlendPixelForEveryMaskLengthAndCoverage) {
    Canvas base = noisy_canvas(64, 48);
    const Colour colour = 0xFF80C040;  // its top byte is stored with it
    for (const MaskPattern& p : mask_patterns()) {
        const float f = mask_factor(p.at(0) == 0 || p.at(0) == 255 ? 0 : p.at(0));
        for (float a : edge_coverages(f)) {
            for (size_t n = 0; n <= 40; ++n) {
                for (size_t i : run_starts(base, n)) {
                    Canvas got = base;
                    set_mask(got, i, n, p);
                    Canvas want = got;
                    blend_masked_run(got, i, n, colour, a);
                    for (size_t k = 0; k < n; ++k) blend_pixel(want, i + k, colour, a);
                    ASSERT_EQ(got.pixels, want.pixels) << p.name << ", coverage " << a << ", " << n << " from " << i;
                    ASSERT_EQ(got.mask, want.mask) << p.name;
                }
            }
        }
    }
}

TEST(BlendRuns, CoveragePerPixelIsBlendPixelWithAndWithoutTheMask) {
    Canvas base = noisy_canvas(64, 48);
    const Colour colour = 0x0140A0E0;
    for (bool tested : {true, false}) {
        for (const MaskPattern& p : mask_patterns()) {
            const float f = mask_factor(p.at(0) == 255 ? 0 : p.at(0));
            const std::vector<float> edges = edge_coverages(f);
            for (size_t n = 0; n <= 40; ++n) {
                for (size_t i : run_starts(base, n)) {
                    Canvas got = base;
                    got.mask_test = tested;
                    set_mask(got, i, n, p);
                    Canvas want = got;
                    // Coverages on both sides of each threshold side by
                    // side, and one that is not a number.
                    std::vector<float> a(n);
                    for (size_t k = 0; k < n; ++k) a[k] = k == 13 ? NAN : edges[(k * 5 + i) % edges.size()];
                    blend_run_by_pixel(got, i, n, colour, [&](size_t from, size_t m, float* out) {
                        ASSERT_LE(from + m, n);
                        for (size_t j = 0; j < m; ++j) out[j] = a[from + j];
                    });
                    for (size_t k = 0; k < n; ++k) blend_pixel(want, i + k, colour, a[k]);
                    ASSERT_EQ(got.pixels, want.pixels) << p.name << ", mask test " << tested << ", " << n << " from " << i;
                    ASSERT_EQ(got.mask, want.mask) << p.name;
                }
            }
        }
    }
}

TEST(BlendRuns, ColourPerPixelBehindTheSceneryIsBlendPixel) {
    Canvas base = noisy_canvas(64, 48);
    std::vector<Colour> colours(40);
    for (size_t k = 0; k < colours.size(); ++k) colours[k] = mix_bits(uint32_t(k) + 99u);
    for (const MaskPattern& p : mask_patterns()) {
        const float f = mask_factor(p.at(0) == 255 ? 0 : p.at(0));
        for (float a : edge_coverages(f)) {
            for (size_t n = 0; n <= 40; ++n) {
                for (size_t i : run_starts(base, n)) {
                    Canvas got = base;
                    set_mask(got, i, n, p);
                    Canvas want = got;
                    blend_masked_colours(got, i, colours.data(), n, a);
                    for (size_t k = 0; k < n; ++k) blend_pixel(want, i + k, colours[k], a);
                    ASSERT_EQ(got.pixels, want.pixels) << p.name << ", coverage " << a << ", " << n << " from " << i;
                }
            }
        }
    }
}

// The glow's weights of a run, worked out in lanes, are those of its
// per-pixel rule bit for bit: at every column of rows across the glow,
// from the table and without it, where the weight is 0, near 1 and between.
TEST(GlowRuns, CoveragesOfARunAreThePixelRuleBitForBit) {
    using shapes_detail::GlowPainter;
    Canvas canvas = Canvas::create(1400, 1050);  // scale 2.1875
    for (float r : {9.0f, 140.0f, 330.0f}) {
        GlowPainter glow(canvas, 300.3f, 200.7f, r, 0xFFFFFF, 0.73f);
        EXPECT_EQ(glow.table_size != 0, r < 300.0f) << r;
        for (size_t y : {size_t(0), size_t(400), size_t(439), size_t(441), size_t(600)}) {
            glow.start_row(y);
            for (float c : {1.0f, 0.3f}) {
                // From every start column modulo the lane width.
                for (size_t from = 0; from < 8; ++from) {
                    std::vector<float> got(canvas.width - from);
                    for (size_t x = from; x < canvas.width; x += 16) {
                        glow.coverages(x, std::min<size_t>(16, canvas.width - x), c, got.data() + (x - from));
                    }
                    for (size_t x = from; x < canvas.width; ++x) {
                        const float want = c * glow.weight_at(x);
                        ASSERT_EQ(std::memcmp(&got[x - from], &want, sizeof want), 0)
                            << "radius " << r << ", row " << y << ", column " << x;
                    }
                }
            }
        }
    }
}

// A picture of w x h pixels at the given scale, made by hand so that a
// wide one can be a strip of a few rows.
Canvas strip_canvas(size_t w, size_t h, float scale) {
    Canvas c = noisy_canvas(64, 48);
    c.width = w;
    c.height = h;
    c.scale = scale;
    c.pixels.resize(w * h);
    c.pixels.shrink_to_fit();
    c.mask.assign(w * h, 7);
    c.mask.shrink_to_fit();
    c.cover.assign(w + 2, 0.0f);
    c.area.assign(w + 2, 0.0f);
    for (size_t i = 0; i < c.pixels.size(); ++i) c.pixels[i] = mix_bits(uint32_t(i));
    return c;
}

// The glow's run path against its own per-pixel function, in rows where
// its weight falls from about 1 to 0 across the run, with and without the
// column table (a glow wider than the table), at the picture's end.
TEST(GlowRuns, RunIsThePixelByPixelGlow) {
    using shapes_detail::GlowPainter;
    struct Case {
        size_t w, h;
        float scale, centre, r, alpha;  // the centre's column, over the last row
        size_t rim;                     // a column where the weight falls to 0
        bool tabled;
    };
    const Case cases[] = {
        {96, 4, 1.0f, 92.5f, 10.0f, 1.0f, 82, true},
        {96, 4, 2.37f, 93.0f, 6.0f, 0.37f, 79, true},
        {1400, 2, 2.0f, 700.0f, 345.0f, 0.8f, 1390, false},  // 1391 columns
    };
    const std::vector<MaskPattern> patterns = mask_patterns();
    for (const Case& k : cases) {
        const Canvas base = strip_canvas(k.w, k.h, k.scale);
        const float cx = k.centre / k.scale;
        const float cy = (float(k.h) - 0.5f) / k.scale;
        Canvas probe = base;
        EXPECT_EQ(GlowPainter(probe, cx, cy, k.r, 0x00FFE0A0, k.alpha).table_size != 0, k.tabled) << k.w;
        const size_t y = k.h - 1;
        for (size_t pi = 0; pi <= patterns.size(); ++pi) {
            // Every pattern with the mask test, then one without it.
            const MaskPattern& p = patterns[pi < patterns.size() ? pi : 1];
            for (float c : {1.0f, 0.75f, 0.0041f}) {
                for (size_t n = 0; n <= 40; ++n) {
                    // Ending at the picture's last pixel, and where the rim
                    // falls inside the run.
                    for (size_t x : {k.w - n, std::min(k.w - n, k.rim - n / 2)}) {
                        const size_t i = y * k.w + x;
                        Canvas got = base;
                        set_mask(got, i, n, p);
                        got.mask_test = pi < patterns.size();
                        Canvas want = got;
                        GlowPainter run_painter(got, cx, cy, k.r, 0x00FFE0A0, k.alpha);
                        GlowPainter pixel_painter(want, cx, cy, k.r, 0x00FFE0A0, k.alpha);
                        run_painter.run(i, x, y, n, c);
                        for (size_t j = 0; j < n; ++j) pixel_painter(i + j, x + j, y, c);
                        ASSERT_EQ(got.pixels, want.pixels) << k.w << " wide, " << p.name << ", mask test "
                                                           << got.mask_test << ", coverage " << c << ", " << n
                                                           << " from " << x;
                    }
                }
            }
        }
    }
}

}  // namespace

// The whole-picture mix (the lightning's flash) at every count of lanes
// the processor has: every pixel, top byte included, comes out as
// mix_colour gives it, also in the tail past the last whole block, and
// nothing past the end is touched.
TEST(MixAllToward, IsMixColourOfEveryPixelAtEveryLaneCount) {
    struct Case {
        Colour paint;
        uint32_t w;
    };
    const Case cases[] = {{0xffffff, 115}, {0xffffff, 0}, {0xffffff, 256}, {0x000000, 200},
                          {0x123456, 1},   {0xff00ff, 255}, {0x80ff01, 128}};
    std::vector<int> widths = {1};
    for (int w : {4, 8, 16}) {
        if (w <= lanes::lane_width()) widths.push_back(w);
    }
    std::vector<size_t> counts;
    for (size_t n = 0; n <= 40; ++n) counts.push_back(n);
    counts.push_back(1000 + 13);
    for (const int width : widths) {
        for (const Case& c : cases) {
            for (const size_t n : counts) {
                std::vector<Colour> px(n + 16);
                for (size_t i = 0; i < px.size(); ++i) px[i] = mix_bits(uint32_t(i * 977 + n));
                const std::vector<Colour> before = px;
                mix_all_toward(px.data(), n, c.paint, c.w, width);
                for (size_t i = 0; i < px.size(); ++i) {
                    const Colour want = i < n ? mix_colour(before[i], c.paint, c.w) : before[i];
                    ASSERT_EQ(px[i], want) << "lanes " << width << " paint " << c.paint << " w " << c.w << " count "
                                           << n << " at " << i;
                }
            }
        }
    }
}
