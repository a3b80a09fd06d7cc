/*
 * Turns shapes in logical units into short point lists and passes them to rasterise_polygon with a
 * per-pixel object that blends colour by coverage. fill_polygon shades the colour once and picks
 * the cheaper blender when the mask is neither tested nor changed; the glow brings its own, whose
 * weight falls with distance. Such an object is called for one pixel or for a run of equal
 * coverage, and both ways must give the same pixels. Stack arrays for ellipses, rings and lines
 * are sized from the upper clamps of their point counts, so the two must change together.
 * Gradients bypass the rasteriser and write whole pixel rows.
 */
#include "gfx/engine/shapes.h"

#include <array>
#include <cmath>
#include <vector>

#include "gfx/engine/blend_runs.h"
#include "gfx/engine/lanes.h"

namespace {

constexpr float TWO_PI = 6.2831855f;
constexpr float PI = 3.1415927f;

// fmax and fmin return the other argument when one is not a number, so a not-a-number v comes out
// as lo and the point counts below fall to their minimum.
float clampf(float v, float lo, float hi) { return std::fmin(hi, std::fmax(lo, v)); }

// Truncation with saturation: negative and not-a-number give 0.
size_t trunc_count(float v) { return v > 0.0f ? size_t(v) : 0; }

// The per-pixel function of fill_polygon in front of the scenery with the
// mask kept, the case of most fills: no mask branch at all.
struct BlendPlain {
    Colour* pixels;
    Colour colour;
    // c * (alpha * 256) is 256 * (c * alpha) exactly wherever that can
    // be at least 0.004 and not stored (a normal number, far from the
    // largest), so the tests and the weight need no further product.
    float alpha256;
#if defined(__SSE2__)
    __m128i paint;
#endif
    // The limits carry the same factor 256 as alpha256. LOW is 1.024, so a weight that passes it
    // truncates to at least 1; HIGH is 254.976, above which the colour is stored unmixed.
    static constexpr float LOW = 0.004f * 256.0f;
    static constexpr float HIGH = 0.996f * 256.0f;

    BlendPlain(Colour* px, Colour shaded, float alpha) : pixels(px), colour(shaded), alpha256(alpha * 256.0f) {
#if defined(__SSE2__)
        paint = colour_lanes(shaded);
#endif
    }

    // With c = 0.5 and alpha = 0.5, alpha256 is 128 and a is 64, a quarter of 256. The negated
    // test also drops a coverage that is not a number.
    void operator()(size_t i, size_t, size_t, float c) {
        const float a = c * alpha256;
        if (!(a >= LOW)) return;
        if (a > HIGH) {
            pixels[i] = colour;
        } else {
#if defined(__SSE2__)
            pixels[i] = mix_one(pixels[i], paint, a);
#else
            pixels[i] = mix_colour(pixels[i], colour, uint32_t(a));
#endif
        }
    }

#ifdef TIDEWICK_ROW_LANES
    void cells(size_t i, size_t, size_t, size_t count, const float* v) {
        raster_detail::blend_cells(pixels + i, v, count, alpha256, colour);
    }
    void narrow_rows(const raster_detail::NarrowRows& rows) {
        raster_detail::blend_narrow_rows(rows, pixels, alpha256, colour);
    }
#endif

    // Equal coverage means one weight and one choice between skipping, mixing and storing for the
    // whole run; the tests must stay those of the one-pixel call. count must be at least 1.
    [[gnu::always_inline]] void run(size_t i, size_t, size_t, size_t count, float c) {
        const float a = c * alpha256;
        if (!(a >= LOW)) return;
        Colour* px = pixels + i;
        // A local copy: the pixel stores could otherwise alias the member.
        const Colour shaded = colour;
        if (!(a > HIGH)) {
#if defined(__SSE2__)
            // A run of one to three pixels can be mixed as a block of four that ends with it only
            // if the block starts at pixel 0 or later. i = 1 with count = 3 passes; i = 0 with
            // count = 3 goes to the plain loop.
            if (count >= 4 || i + count >= 4) {
                const MixLanes lanes(paint, weight_lanes(a));
                if (count >= 4) {
                    mix_run(px, count, lanes);
                } else {
                    mix_run_back(px, count, lanes);
                }
                return;
            }
#endif
            mix_run(px, count, shaded, uint32_t(a));
            return;
        }
#if defined(__SSE2__)
        if (count >= 4) {
            // The last block may overlap the one before: same values.
            const lanes::I4 v = lanes::splat(int32_t(shaded));
            Colour* q = px;
            // Blocks of eight first, then at most two stores of four. For count = 13 the loop
            // fills 0 to 7, the next store 8 to 11 and the last 9 to 12; for count = 12 the last
            // store alone covers 8 to 11.
            for (size_t n = count >> 3; n != 0; --n, q += 8) {
                lanes::store(q, v);
                lanes::store(q + 4, v);
            }
            if ((count & 7) > 4) lanes::store(q, v);
            lanes::store(px + count - 4, v);
            return;
        }
        // Runs hold at least one pixel.
        px[0] = shaded;
        if (count > 1) px[1] = shaded;
        if (count > 2) px[2] = shaded;
#else
        std::fill(px, px + count, shaded);
#endif
    }
};

// The per-pixel function of fill_polygon behind the scenery or while the
// mask changes: one shaded colour, one alpha.
struct BlendSolid {
    Canvas& canvas;
    Colour colour;
    float alpha;

    BlendSolid(Canvas& c, Colour shaded, float a) : canvas(c), colour(shaded), alpha(a) {}

    void operator()(size_t i, size_t, size_t, float c) { blend_pixel(canvas, i, colour, c * alpha); }

    // A run of equal coverage, with the same result as blending its pixels
    // one by one.
    void run(size_t i, size_t x, size_t r, size_t count, float c) {
        const float a = c * alpha;
        // Here the mask is both read and changed, so the run goes pixel by pixel through
        // blend_pixel, the same path as single pixels.
        if (canvas.mask_mode != MaskMode::Keep && canvas.mask_test) {
            for (size_t k = 0; k < count; ++k) blend_pixel(canvas, i + k, colour, a);
            return;
        }
        if (!(a >= 0.004f)) return;  // the mask test only lowers it further
        if (!canvas.mask_test) {
            // BlendPlain multiplies by alpha itself, so it takes c and not a; the mask update
            // takes the product. The colour is already shaded and must not be shaded again.
            BlendPlain{canvas.pixels.data(), colour, alpha}.run(i, x, r, count, c);
            if (canvas.mask_mode != MaskMode::Keep) update_mask_run(canvas, i, count, a);
            return;
        }
        // Reached only with the mask tested and kept, so one product a serves the run and no mask
        // update follows.
        blend_runs::blend_masked_run(canvas, i, count, colour, a);
    }
};

// Point lists of the primitives are small and bounded, so they live on the
// stack.
template <size_t N>
struct Points {
    // Left unset: only the points added are read.
    union Storage {
        Point p[N];
        Storage() {}
    } s;
    size_t n = 0;
    // There is no check against N: the caller must choose N for its largest count, such as 72 for
    // an ellipse, 2 * 64 + 2 = 130 for a ring sector and 2 * 20 + 2 = 42 for a line.
    void add(float x, float y) { s.p[n++] = Point{x, y}; }
    std::span<const Point> span() const { return {s.p, n}; }
};

// A sine or cosine of a whole number of degrees as f32, with the zeros of
// 90 and 180 degrees exact.
float exact_trig(double v) { return std::abs(v) < 1e-12 ? 0.0f : float(v); }

}  // namespace

void fill_polygon(Canvas& canvas, std::span<const Point> points, Colour colour, float alpha) {
    const Colour shaded = shade_colour(canvas, colour);
    // Both conditions are needed: BlendPlain has only the pixel pointer and can neither consult
    // nor update the mask.
    if (!canvas.mask_test && canvas.mask_mode == MaskMode::Keep) {
        BlendPlain f{canvas.pixels.data(), shaded, alpha};
        rasterise_polygon(canvas, points, f);
        return;
    }
    BlendSolid f{canvas, shaded, alpha};
    rasterise_polygon(canvas, points, f);
}

void fill_rect(Canvas& canvas, float x, float y, float w, float h, Colour colour) {
    const Point pts[4] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
    fill_polygon(canvas, pts, colour, 1.0f);
}

// Grows with the square root of the larger radius in pixels: 100 pixels give 4 * 10 = 40 points,
// and from 324 pixels on the count stays at 72, the capacity fill_ellipse and fill_glow reserve.
size_t ellipse_point_count(const Canvas& canvas, float rx, float ry) {
    const float m = rx > ry ? rx : ry;
    return trunc_count(clampf(4.0f * std::sqrt(m * canvas.scale), 10.0f, 72.0f));
}

// Steps along one arc, not points: an outer radius of 100 pixels gives 30 steps, hence 31 points
// on each of the two arcs.
static size_t ring_n(const Canvas& canvas, float r_out) {
    return trunc_count(clampf(3.0f * std::sqrt(canvas.scale * r_out), 8.0f, 64.0f));
}

// Steps along one round end: a radius of 16 pixels gives 2 * 4 + 3 = 11 steps, or 12 points per
// end.
static size_t line_n(const Canvas& canvas, float r) {
    return trunc_count(clampf(2.0f * std::sqrt(canvas.scale * r) + 3.0f, 3.0f, 20.0f));
}

// Keeps a stroke at least 0.9 pixels wide, so that a thin line does not fade away at a small
// scale. At scale 2 the least radius is 0.225 logical units.
static float line_radius(const Canvas& canvas, float radius) {
    return std::fmax(radius, 0.45f / canvas.scale);
}

size_t ring_sector_point_count(const Canvas& canvas, float r_out) { return 2 * ring_n(canvas, r_out) + 2; }

size_t line_point_count(const Canvas& canvas, float radius) {
    return 2 * line_n(canvas, line_radius(canvas, radius)) + 2;
}

void fill_rounded_rect(Canvas& canvas, float x, float y, float w, float h, float radius, Colour colour) {
    // The radius is held to half the shorter side so that neighbouring corners cannot overlap: w =
    // 10, h = 4 and radius = 3 give r = 2. A negative side gives 0 and falls to the plain
    // rectangle.
    const float r = std::fmax(0.0f, std::fmin(std::fmin(w * 0.5f, radius), h * 0.5f));
    if (!(r >= 0.05f)) {
        fill_rect(canvas, x, y, w, h, colour);
        return;
    }
    // Centre of each corner's arc and its starting angle in turns. The order is top right, bottom
    // right, bottom left, top left with y downwards, so consecutive arcs join up along the
    // straight sides.
    const struct {
        float cx, cy, s;
    } corners[4] = {
        {x + w - r, y + r, -0.25f},
        {x + w - r, y + h - r, 0.0f},
        {x + r, y + h - r, 0.25f},
        {x + r, y + r, 0.5f},
    };
    Points<20> pts;
    for (const auto& c : corners) {
        for (int j = 0; j < 5; ++j) {
            // Five points at sixteenths of a turn span exactly a quarter: the top right corner
            // runs from -0.25 to 0 turns, which is from the top edge to the right edge.
            const float t = (c.s + float(j) / 16.0f) * TWO_PI;
            pts.add(c.cx + std::cos(t) * r, c.cy + std::sin(t) * r);
        }
    }
    fill_polygon(canvas, pts.span(), colour, 1.0f);
}

namespace {

template <size_t N>
void ellipse_points(Points<N>& pts, size_t n, float cx, float cy, float rx, float ry) {
    // Stops before i = n because that point would repeat the first one. n must not exceed N.
    for (size_t i = 0; i < n; ++i) {
        const float t = (float(i) / float(n)) * TWO_PI;
        pts.add(cx + std::cos(t) * rx, cy + std::sin(t) * ry);
    }
}

}  // namespace

void fill_ellipse(Canvas& canvas, float cx, float cy, float rx, float ry, Colour colour, float alpha) {
    if (!(rx > 0.0f) || !(ry > 0.0f)) return;
    Points<72> pts;
    ellipse_points(pts, ellipse_point_count(canvas, rx, ry), cx, cy, rx, ry);
    fill_polygon(canvas, pts.span(), colour, alpha);
}

// The upper half of an ellipse: the points run from the left end over the top at cy - ry to the
// right end, and the edge back to the first point is the flat base. The exact zero sine at 180
// degrees puts both base ends at the same y.
void fill_dome(Canvas& canvas, float cx, float cy, float rx, float ry, Colour colour, float alpha) {
    // Sines and cosines of 0, 9, ..., 180 degrees.
    static const std::array<std::array<float, 2>, 21> table = [] {
        std::array<std::array<float, 2>, 21> t{};
        for (int k = 0; k <= 20; ++k) {
            const double a = double(k) * 9.0 * 3.14159265358979323846 / 180.0;
            t[size_t(k)] = {exact_trig(std::cos(a)), exact_trig(std::sin(a))};
        }
        return t;
    }();
    Points<21> pts;
    for (const auto& cs : table) pts.add(cx - rx * cs[0], cy - ry * cs[1]);
    fill_polygon(canvas, pts.span(), colour, alpha);
}

void fill_ring_sector(Canvas& canvas, float cx, float cy, float r_in, float r_out, float a0, float a1,
                      Colour colour, float alpha) {
    const size_t n = ring_n(canvas, r_out);
    const float fn = float(n);
    Points<130> pts;
    for (size_t i = 0; i <= n; ++i) {
        // The inner arc below uses the same expression, so points with equal i lie at the same
        // angle and the sector's two ends are cut straight along the radius.
        const float t = (float(i) * (a1 - a0)) / fn + a0;
        pts.add(cx + std::cos(t) * r_out, cy + std::sin(t) * r_out);
    }
    // Walks back from n to 0 so that the two arcs form one outline without crossing; testing
    // before the decrement lets the unsigned i reach 0. With r_in = 0 these points fall on the
    // centre and the shape is a pie slice.
    for (size_t i = n + 1; i-- > 0;) {
        const float t = (float(i) * (a1 - a0)) / fn + a0;
        pts.add(cx + std::cos(t) * r_in, cy + std::sin(t) * r_in);
    }
    fill_polygon(canvas, pts.span(), colour, alpha);
}

void stroke_line(Canvas& canvas, float x0, float y0, float x1, float y1, float radius, Colour colour,
                 float alpha) {
    const float r = line_radius(canvas, radius);
    const float dx = x1 - x0;
    const float dy = y1 - y0;
    // Below a length of 0.001 the direction is meaningless, so the stroke becomes a round dot.
    if (dy * dy + dx * dx < 0.000001f) {
        fill_ellipse(canvas, x0, y0, r, r, colour, alpha);
        return;
    }
    const float a = std::atan2(dy, dx);
    const size_t n = line_n(canvas, r);
    const float fn = float(n);
    Points<42> pts;
    for (size_t i = 0; i <= n; ++i) {
        // Half a turn centred on the line's direction. For a line to the right (a = 0) this end
        // runs from -90 to 90 degrees about the second point and the next loop from 90 to 270
        // about the first; the joins between them are the long sides.
        const float t = (float(i) / fn) * PI + (a - PI / 2.0f);
        pts.add(x1 + std::cos(t) * r, y1 + std::sin(t) * r);
    }
    for (size_t i = 0; i <= n; ++i) {
        const float t = (float(i) / fn) * PI + (a + PI / 2.0f);
        pts.add(x0 + std::cos(t) * r, y0 + std::sin(t) * r);
    }
    fill_polygon(canvas, pts.span(), colour, alpha);
}

void fetch_line(const Canvas& canvas, float x0, float y0, float x1, float y1) {
    // A picture that stays in the cache has its pixels at hand already.
    if (canvas.pixels.size() * sizeof(Colour) < STREAM_BYTES) return;
    const float s = canvas.scale;
    const float top = std::fmin(y0, y1) * s;
    const float bottom = std::fmax(y0, y1) * s;
    if (!(top < float(canvas.height)) || !(bottom >= 0.0f) || canvas.width == 0) return;
    const size_t r0 = top > 0.0f ? size_t(top) : 0;
    const size_t r1 = bottom < float(canvas.height) ? size_t(bottom) + 1 : canvas.height;
    const float dy = y1 - y0;
    // A level line has no change of x per row; 0 avoids the division and keeps x at x0.
    const float slope = dy != 0.0f ? (x1 - x0) / dy : 0.0f;
    const float last = float(canvas.width - 1);
    for (size_t r = r0; r < r1; ++r) {
        // The row's centre goes to logical units, along the line, and back to pixels. It can lie
        // slightly past the line's ends, so the column is clamped to the row before its conversion
        // to an integer.
        const float x = (x0 + slope * ((float(r) + 0.5f) / s - y0)) * s;
        const size_t col = size_t(std::fmin(std::fmax(x - 4.0f, 0.0f), last));
        // Its block of sixteen cells mostly spans two lines of the cache.
        const size_t at = std::min(r * canvas.width + col, canvas.pixels.size() - 1);
        // The arguments 1 and 3 ask for the pixels for writing and to be kept in the near caches.
        // For x = 100 the two requests name columns 96 and 108.
        __builtin_prefetch(canvas.pixels.data() + at, 1, 3);
        __builtin_prefetch(canvas.pixels.data() + std::min(at + 12, canvas.pixels.size() - 1), 1, 3);
    }
}

namespace {

// Rounds to nearest with halves away from zero; negative and not-a-number
// give 0.
size_t round_row(float v) {
    const float r = std::round(v);
    if (!(r > 0.0f)) return 0;
    // Converting a float of 2^64 or more to a 64-bit size_t is undefined, so it saturates; the
    // caller's minimum with the height or its empty-range test then deals with it.
    if (r >= 18446744073709551616.0f) return SIZE_MAX;
    return size_t(r);
}


}  // namespace

Colour gradient_colour(std::span<const ColourStop> stops, float t) {
    if (stops.empty()) return 0;
    if (stops[0].pos >= t) return stops[0].colour;
    for (size_t k = 1; k < stops.size(); ++k) {
        // The first stop at or after t is the upper one, which relies on ascending positions. A t
        // that is not a number matches none and gets the last colour.
        if (stops[k].pos >= t) {
            const ColourStop& lower = stops[k - 1];
            const ColourStop& upper = stops[k];
            // The floor on the divisor covers stops that nearly coincide. With stops at 0 and 0.5,
            // t = 0.25 gives u = 0.5 and weight 128, an even mix.
            float u = (t - lower.pos) / std::fmax(upper.pos - lower.pos, 1e-6f);
            u = u < 0.0f ? 0.0f : (u > 1.0f ? 1.0f : u);
            const float w = u * 256.0f;
            return mix_colour(lower.colour, upper.colour, w > 0.0f ? uint32_t(w) : 0u);
        }
    }
    return stops.back().colour;
}

void fill_gradient_rows(Canvas& canvas, float y0, float y1, const ColourStop* stops, size_t count) {
    if (count == 0) return;
    // Both edges are rounded by the same rule, so a band that starts where another ends shares its
    // row boundary, with no gap and no row painted twice.
    const size_t r0 = round_row(y0 * canvas.scale);
    const size_t r1 = std::min(canvas.height, round_row(y1 * canvas.scale));
    if (r0 >= r1) return;
    float span = y1 - y0;
    if (!(span >= 0.000001f)) span = 0.000001f;
    const size_t w = canvas.width;
    mark_painted_rows(canvas, r0, r1);
    for (size_t r = r0; r < r1; ++r) {
        // Sampled at the row's centre: with scale 2 and a band from 10 to 20, row 20 lies at 10.25
        // and t is 0.025.
        const float t = (((float(r) + 0.5f) / canvas.scale) - y0) / span;
        const Colour c = shade_colour(canvas, gradient_colour(std::span<const ColourStop>(stops, count), t));
        std::fill_n(canvas.pixels.data() + r * w, w, c);
        // The rows are covered completely, so the mask gets its full or empty value without
        // blending.
        if (canvas.mask_mode == MaskMode::Add) std::fill_n(canvas.mask.data() + r * w, w, uint8_t(255));
        if (canvas.mask_mode == MaskMode::Erase) std::fill_n(canvas.mask.data() + r * w, w, uint8_t(0));
    }
}

namespace shapes_detail {

GlowPainter::GlowPainter(Canvas& c, float centre_x, float centre_y, float r, Colour glow_colour, float glow_alpha)
    : canvas(c), cx(centre_x), cy(centre_y), inv_r2(1.0f / (r * r)), scale(c.scale), alpha(glow_alpha),
      colour(glow_colour) {
    // The columns the polygon can touch, with a pixel to spare each side.
    const float lo = std::floor((cx - r) * scale) - 1.0f;
    const float hi = std::ceil((cx + r) * scale) + 1.0f;
    // The negated test also catches values that are not numbers. Leaving here keeps table_size at
    // 0, and the weights then come from column_term directly.
    if (!(lo < hi && hi - lo < 65536.0f)) return;
    const size_t first = lo > 0.0f ? size_t(lo) : 0;
    const size_t last = std::min(canvas.width, hi > 0.0f ? size_t(hi) : 0);
    // The table holds the whole visible range or nothing; a glow wider than 1024 columns computes
    // its terms as it goes.
    if (first < last && last - first <= TABLE_COLUMNS) {
        first_col = first;
        table_size = last - first;
        for (size_t x = first; x < last; ++x) dx2[x - first] = column_term(x);
    }
}

float GlowPainter::column_term(size_t x) const {
    const float dx = (float(x) + 0.5f) / scale - cx;
    return dx * dx;
}

// Alpha times the square of 1 - d²/r²: at half the radius that is 0.75 squared, 0.5625 of alpha,
// and from the radius outwards 0. start_row must have set dy2 for this row.
float GlowPainter::weight_at(size_t x) const {
    const size_t k = x - first_col;
    const float d2 = (x >= first_col && k < table_size ? dx2[k] : column_term(x)) + dy2;
    const float g = 1.0f - d2 * inv_r2;
    const float f = g > 0.0f ? g : 0.0f;  // not a number gives 0 too
    return (alpha * f) * f;
}

void GlowPainter::start_row(size_t y) {
    // row starts at SIZE_MAX, so the first real row always computes its term; later calls on the
    // same row reuse it.
    if (y != row) {
        row = y;
        const float dy = (float(y) + 0.5f) / scale - cy;
        dy2 = dy * dy;
    }
}

void GlowPainter::coverages(size_t x, size_t n, float c, float* out) const {
    size_t k = 0;
#if defined(__SSE2__)
    // The order of the tests matters: x - first_col is known not to exceed table_size before it is
    // subtracted from it, so the unsigned difference cannot wrap.
    const bool tabled = x >= first_col && x - first_col <= table_size && n <= table_size - (x - first_col);
    // Columns this small convert to float exactly through i32.
    if (tabled || x + n < (size_t(1) << 24)) {
        using namespace lanes;
        const F4 row_term = splat(dy2);
        const F4 inv = splat(inv_r2);
        const F4 a = splat(alpha);
        const F4 cov = splat(c);
        const F4 one = splat(1.0f);
        for (; k + 4 <= n; k += 4) {
            F4 column;
            if (tabled) {
                column = load(dx2 + (x - first_col) + k);
            } else {
                const I4 xs = splat(int32_t(x + k)) + i4(0, 1, 2, 3);
                const F4 dx = (to_f32(xs) + splat(0.5f)) / splat(scale) - splat(cx);
                column = dx * dx;
            }
            const F4 g = one - (column + row_term) * inv;
            const F4 f = keep(g > splat(0.0f), g);
            // The products are grouped as in weight_at. Float multiplication is not associative,
            // so another grouping could make runs differ from single pixels in the last bit.
            store(out + k, cov * ((a * f) * f));
        }
    }
#endif
    // Finishes the up to three pixels left over, or does the whole run where the lanes were not
    // used.
    for (; k < n; ++k) out[k] = c * weight_at(x + k);
}

void GlowPainter::operator()(size_t i, size_t x, size_t y, float c) {
    start_row(y);
    blend_pixel(canvas, i, colour, c * weight_at(x));
}

void GlowPainter::run(size_t i, size_t x, size_t y, size_t count, float c) {
    if (canvas.mask_mode != MaskMode::Keep) {
        for (size_t k = 0; k < count; ++k) (*this)(i + k, x + k, y, c);
        return;
    }
    // Must come before the blend: coverages only reads dy2 and would otherwise use the previous
    // row's distance.
    start_row(y);
    blend_runs::blend_run_by_pixel(canvas, i, count, colour,
                                   [&](size_t from, size_t n, float* out) { coverages(x + from, n, c, out); });
}

}  // namespace shapes_detail

void fill_glow(Canvas& canvas, float cx, float cy, float r, Colour colour, float alpha) {
    // The painter divides by r * r, so zero must not get through.
    if (!(r > 0.0f)) return;
    Points<72> pts;
    // The polygon lies inside the circle, but little is lost at its edges: with ten points an
    // edge's middle is at 0.951 r, where the weight is only about 0.009 of alpha.
    ellipse_points(pts, ellipse_point_count(canvas, r, r), cx, cy, r, r);
    shapes_detail::GlowPainter painter(canvas, cx, cy, r, colour, alpha);
    rasterise_polygon(canvas, pts.span(), painter);
}

void fill_frame_shape(Canvas& canvas, const Frame& frame, const Point* points, size_t count, Colour colour) {
    // Up to 64 points stay on the stack; a larger outline pays for one heap allocation instead of
    // being cut short.
    constexpr size_t LOCAL = 64;
    if (count <= LOCAL) {
        Points<LOCAL> pts;
        for (size_t i = 0; i < count; ++i) pts.s.p[pts.n++] = frame_point(frame, points[i].x, points[i].y);
        fill_polygon(canvas, pts.span(), colour, 1.0f);
        return;
    }
    std::vector<Point> pts(count);
    for (size_t i = 0; i < count; ++i) pts[i] = frame_point(frame, points[i].x, points[i].y);
    fill_polygon(canvas, pts, colour, 1.0f);
}

// The centre and radii are in the frame's local units, so the ellipse turns and mirrors with the
// frame. Its 18 points are fixed whatever the size on screen, unlike fill_ellipse.
void fill_frame_ellipse(Canvas& canvas, const Frame& frame, float cx, float cy, float rx, float ry,
                        Colour colour) {
    // Sines and cosines of 0, 20, ..., 340 degrees.
    static const std::array<std::array<float, 2>, 18> table = [] {
        std::array<std::array<float, 2>, 18> t{};
        for (int k = 0; k < 18; ++k) {
            const double a = double(k) * 20.0 * 3.14159265358979323846 / 180.0;
            t[size_t(k)] = {exact_trig(std::cos(a)), exact_trig(std::sin(a))};
        }
        return t;
    }();
    Points<18> pts;
    for (const auto& cs : table) pts.s.p[pts.n++] = frame_point(frame, cx + rx * cs[0], cy + ry * cs[1]);
    fill_polygon(canvas, pts.span(), colour, 1.0f);
}
