#pragma once
// The fixed scenery: sky and sea gradients, the island with its weed,
// steps, grass, flowers and jetty, the buildings and the lighthouse, and
// the foreground sea band, together with the scenery mask that lets the
// sky and sea layers pass behind them. Painted only on a cache miss, as a
// pure function of its inputs.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>

#include "gfx/engine/blend_runs.h"
#include "gfx/engine/canvas.h"
#include "gfx/engine/raster.h"
#include "gfx/engine/shapes.h"

struct World;
struct Palette;

// Rewrites every pixel and the whole mask from the world's time of day,
// weather and keeper's place, the palette's six gradient colours and the
// tint. Leaves mask_mode Keep and the canvas tint equal to `tint`;
// mask_test and clip_bottom stay as the caller set them.
void draw_scenery(const World& world, Canvas& canvas, const Palette& palette, const Tint& tint);

// The cottage, woodpile, line post, garden, bench, flagpole and
// lighthouse; runs inside draw_scenery with mask_mode Add and the frame
// tint installed.
void draw_buildings(const World& world, Canvas& canvas);

// Lattice hash input of the cell (ix, iy), wrapping 32-bit products.
inline uint32_t lattice_code(int32_t ix, int32_t iy) {
    return (uint32_t(ix) * 0x9E3779B1u) ^ (uint32_t(iy) * 0x85EBCA77u) ^ 0x12345678u;
}

// Smooth value noise in [0, 1) over the integer lattice.
float value_noise(float x, float y);

// The three per-pixel colour rules, before tint and haze.
Colour rock_colour(float x, float y);
Colour roof_tile_colour(float x, float y);
Colour tower_colour(float x, float y);

extern const std::array<Point, 15> ISLAND_OUTLINE;
extern const std::array<ColourStop, 5> ROCK_STOPS;
extern const std::array<Colour, 4> GRASS_COLOURS;

namespace scenery_detail {

// floor(v) as an i32, saturating, a NaN giving 0; the fraction v - floor(v)
// goes to *fraction when asked for. Runs per pixel several times, hence
// the truncation path for the usual range; std::floor would give the same.
inline int32_t floor_to_i32(float v, float* fraction) {
    if (v >= -2147483648.0f && v < 2147483648.0f) {
        int32_t i = int32_t(v);
        float f = float(i);
        if (f > v) {
            i -= 1;
            f -= 1.0f;
        }
        if (fraction) *fraction = v - f;
        return i;
    }
    if (fraction) *fraction = v - std::floor(v);
    if (v != v) return 0;
    return v > 0.0f ? INT32_MAX : INT32_MIN;
}

inline float smooth(float f) { return f * f * (3.0f - 2.0f * f); }
inline float lerp(float a, float b, float s) { return a + (b - a) * s; }

// Four lanes in the compiler's portable vector types. Each lane does the
// same IEEE operations in the same order as the scalar code, so results
// are identical; only independent pixels run side by side.
using f32x4 = float __attribute__((vector_size(16)));
using i32x4 = int32_t __attribute__((vector_size(16)));

inline f32x4 splat(float v) { return f32x4{v, v, v, v}; }
inline i32x4 splat_i(int32_t v) { return i32x4{v, v, v, v}; }
inline f32x4 load4(const float* p) { return f32x4{p[0], p[1], p[2], p[3]}; }
// All four lanes of a comparison mask are set.
inline bool all4(i32x4 m) {
#if defined(__SSE2__)
    // A comparison lane is all ones or all zeros, so its sign bit tells.
    return _mm_movemask_ps(_mm_castsi128_ps(__m128i(m))) == 0xF;
#else
    uint64_t w[2];
    std::memcpy(w, &m, sizeof w);
    return (w[0] & w[1]) == ~uint64_t(0);
#endif
}
inline f32x4 select4(i32x4 m, f32x4 a, f32x4 b) { return (f32x4)((m & (i32x4)a) | (~m & (i32x4)b)); }
// floor_to_i32 of four lanes that all lie inside the i32 range, where it
// takes the truncation path.
inline i32x4 floor4(f32x4 v, f32x4& fraction) {
    i32x4 i = __builtin_convertvector(v, i32x4);
    f32x4 f = __builtin_convertvector(i, f32x4);
    const i32x4 up = f > v;
    i += up;  // -1 where truncation went up
    f = f - select4(up, splat(1.0f), splat(0.0f));
    fraction = v - f;
    return i;
}

// A colour channel of four lanes: 0 for values that are not above 0 (NaN
// included), 255 from 255 up, else truncated.
inline i32x4 channel4(f32x4 v) {
    v = select4(v > splat(0.0f), v, splat(0.0f));
    v = select4(v >= splat(255.0f), splat(255.0f), v);
    return __builtin_convertvector(v, i32x4);
}

// value_noise(kx * x, yarg) along one pixel row: the y side is set once
// per row, and the four corner values are kept while x stays in one
// lattice cell. A tabled row also keeps the lattice values of its two
// lattice rows across the picture, made again only when the row's lattice
// row changes. Gives exactly what value_noise gives.
struct NoiseRow {
    static constexpr int32_t TABLE_CELLS = 264;

    float kx = 1.0f;
    int32_t iy = 0;
    float sy = 0.0f;
    int32_t ix = 0;
    bool have_cell = false;
    float c00 = 0.0f, c10 = 0.0f, c01 = 0.0f, c11 = 0.0f;
    // The same, four lanes wide, and the current cell as the range
    // [cell_lo, cell_hi) of kx * x (exact while |ix| stays below 2^24).
    f32x4 q00{}, q10{}, q01{}, q11{}, qsy{}, qkx = splat(1.0f);
    float cell_lo = 0.0f, cell_hi = 0.0f;
    bool have_range = false;
    bool tabled = false;
    bool have_table = false;
    int32_t table_iy = 0;
    int32_t table_cells = 0;
    float row0[TABLE_CELLS];  // lattice values of row iy, cells 0 up
    float row1[TABLE_CELLS];  // and of row iy + 1

    NoiseRow() = default;
    NoiseRow(float x_factor, bool with_table) : kx(x_factor), qkx(splat(x_factor)), tabled(with_table) {}
    void set_row(float yarg);
    void load_cell(int32_t cell);
    float at(float x) {
        float fx = 0.0f;
        const int32_t cell = floor_to_i32(kx * x, &fx);
        if (!have_cell || cell != ix) load_cell(cell);
        const float sx = smooth(fx);
        return lerp(lerp(c00, c10, sx), lerp(c01, c11, sx), sy);
    }
    // at() of four pixels, left to right (kx > 0, so kx * x ascends), whose
    // kx * x lie inside the i32 range (as they do for any pixel centre of a
    // canvas). Four pixels in the current cell need no floor: there the
    // fraction is kx * x - ix.
    [[gnu::always_inline]] f32x4 at4(f32x4 x) {
        const f32x4 v = qkx * x;
        f32x4 fx;
        f32x4 a00, a10, a01, a11;
        if (have_range && v[0] >= cell_lo && v[3] < cell_hi) {
            fx = v - splat(cell_lo);
            a00 = q00;
            a10 = q10;
            a01 = q01;
            a11 = q11;
        } else {
            const i32x4 cell = floor4(v, fx);
            const int32_t first = cell[0];
            const int32_t last = cell[3];
            if (tabled && first >= 0 && last == first + 1 && last + 1 < table_cells) {
                // Four pixels across one cell edge, straight from the table.
                const i32x4 left = cell == splat_i(first);
                a00 = select4(left, splat(row0[first]), splat(row0[last]));
                a10 = select4(left, splat(row0[last]), splat(row0[last + 1]));
                a01 = select4(left, splat(row1[first]), splat(row1[last]));
                a11 = select4(left, splat(row1[last]), splat(row1[last + 1]));
                load_cell(last);
                return blend4(fx, a00, a10, a01, a11);
            }
            for (int l = 0; l < 4; ++l) {
                if (!have_cell || cell[l] != ix) load_cell(cell[l]);
                a00[l] = c00;
                a10[l] = c10;
                a01[l] = c01;
                a11[l] = c11;
            }
        }
        return blend4(fx, a00, a10, a01, a11);
    }
    f32x4 blend4(f32x4 fx, f32x4 a00, f32x4 a10, f32x4 a01, f32x4 a11) const {
        const f32x4 sx = fx * fx * (splat(3.0f) - splat(2.0f) * fx);
        const f32x4 top = a00 + (a10 - a00) * sx;
        const f32x4 bottom = a01 + (a11 - a01) * sx;
        return top + (bottom - top) * qsy;
    }
};

// The rectangle x0..x1, y0..y1 as fill_polygon of its four corners (so
// the far edges are exactly x1 and y1).
inline void fill_box(Canvas& canvas, float x0, float x1, float y0, float y1, Colour colour, float alpha = 1.0f) {
    const Point pts[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    fill_polygon(canvas, pts, colour, alpha);
}

inline void fill_triangle(Canvas& canvas, Point a, Point b, Point c, Colour colour, float alpha = 1.0f) {
    const Point pts[3] = {a, b, c};
    fill_polygon(canvas, pts, colour, alpha);
}

// A rule that can also colour a run of pixels of one row at once: xs are
// the pixel centres, left to right. It must give what calling it pixel by
// pixel gives.
template <class Rule>
concept HasSpan = requires(Rule& r, float y, const float* xs, Colour* out, size_t n) { r.span(y, xs, out, n); };

inline constexpr size_t SPAN_BLOCK = 64;

// shade_colour of every colour under the canvas's current tint, read from
// three tables of 256 entries made by shade_colour itself. Exact because
// the tint treats the three channels apart: each multiplier and the haze
// mix of a channel see that channel only.
struct ChannelShade {
    Colour red[256];
    Colour green[256];
    Colour blue[256];

    explicit ChannelShade(const Canvas& canvas) {
        for (Colour c = 0; c < 256; ++c) {
            red[c] = shade_colour(canvas, c << 16) & 0xFF0000u;
            green[c] = shade_colour(canvas, c << 8) & 0x00FF00u;
            blue[c] = shade_colour(canvas, c) & 0x0000FFu;
        }
    }
    Colour operator()(Colour c) const { return red[(c >> 16) & 0xFF] | green[(c >> 8) & 0xFF] | blue[c & 0xFF]; }
};

template <class Rule>
struct ShadedPainter {
    Canvas& canvas;
    Rule& rule;
    ChannelShade shade{canvas};
    size_t last_row = SIZE_MAX;
    float y = 0.0f;

    void start_row(size_t row) {
        if (row != last_row) {
            last_row = row;
            y = (float(row) + 0.5f) / canvas.scale;
        }
    }
    void operator()(size_t index, size_t column, size_t row, float coverage) {
        start_row(row);
        const float x = (float(column) + 0.5f) / canvas.scale;
        blend_pixel(canvas, index, shade(rule(x, y)), coverage);
    }
    // The inside of a row comes as runs of equal coverage; a rule that
    // takes them in blocks keeps its stages short enough for the processor
    // to overlap neighbouring pixels.
    void run(size_t index, size_t column, size_t row, size_t count, float coverage) {
        if constexpr (HasSpan<Rule>) {
            start_row(row);
            float xs[SPAN_BLOCK];
            Colour out[SPAN_BLOCK];
            // Columns below 2^31 convert exactly through i32, which is
            // much cheaper than from a 64-bit unsigned value.
            const bool narrow = column + count < (size_t(1) << 31);
            for (size_t done = 0; done < count;) {
                const size_t n = count - done < SPAN_BLOCK ? count - done : SPAN_BLOCK;
                // A local copy: the stores to xs could otherwise alias it.
                const float scale = canvas.scale;
                if (narrow) {
                    const int32_t c0 = int32_t(column + done);
                    for (size_t k = 0; k < n; ++k) xs[k] = (float(c0 + int32_t(k)) + 0.5f) / scale;
                } else {
                    for (size_t k = 0; k < n; ++k) xs[k] = (float(column + done + k) + 0.5f) / scale;
                }
                rule.span(y, xs, out, n);
                for (size_t k = 0; k < n; ++k) out[k] = shade(out[k]);
                if (canvas.mask_test && canvas.mask_mode == MaskMode::Keep) {
                    blend_runs::blend_masked_colours(canvas, index + done, out, n, coverage);
                } else if (canvas.mask_test) {
                    for (size_t k = 0; k < n; ++k) blend_pixel(canvas, index + done + k, out[k], coverage);
                } else {
                    blend_run_untested(canvas, index + done, out, n, coverage);
                }
                done += n;
            }
        } else {
            for (size_t k = 0; k < count; ++k) (*this)(index + k, column + k, row, coverage);
        }
    }
};

}  // namespace scenery_detail

// Fills the polygon with exactly the coverage of fill_polygon, but with a
// colour per covered pixel: rule(x, y) at the pixel centre in logical
// units, shaded by the canvas tint unless raw. Rows arrive top to bottom
// and pixels left to right, so a rule may keep terms that depend on y
// alone, or on the lattice cell it is in, from one pixel to the next.
template <class Rule>
void fill_shaded_polygon(Canvas& canvas, std::span<const Point> points, Rule&& rule) {
    scenery_detail::ShadedPainter<std::remove_reference_t<Rule>> painter{canvas, rule};
    rasterise_polygon(canvas, points, painter);
}
