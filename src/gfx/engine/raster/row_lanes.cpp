#include "gfx/engine/raster/row_lanes.h"

#include <algorithm>

#include "gfx/engine/lanes.h"
#include "gfx/engine/raster/spans.h"

namespace raster_detail {

#ifdef TIDEWICK_ROW_LANES

using namespace lanes;

namespace {

// How far ahead narrow fills fetch their rows.
constexpr size_t ahead_rows = 2;

// The parts of a row's spans that the cell lanes compare against, one
// entry per sample line.
struct LineParts {
    alignas(16) int32_t first_cell[4];  // the cell of a span's first part; -1 for a line without a span
    alignas(16) int32_t last_cell[4];   // the cell of its last part; -1 when the span lies in one cell
    alignas(16) int32_t open_below[4];  // ia of a span over two or more cells: its cover starts above it
    alignas(16) int32_t close_below[4];  // ib - 1 of such a span: its cover ends above that
    alignas(16) float first_part[4];    // what the first cell gets (the whole span within one cell)
    alignas(16) float last_part[4];
};

// The spans of a row's four lines in lanes: which lines have one, and the
// cells of its two ends.
struct LineSpans {
    M4 on;
    I4 ia;
    I4 ib;
};

// The first and last cell that a span of the row touches.
EIGHT_LANES inline void cell_range(const LineSpans& s, int32_t& from, int32_t& to) {
    from = least(blend(s.on, s.ia, splat(INT32_MAX)));
    to = greatest(blend(s.on, s.ib, splat(-1)));
}

// The parts of the spans for the cell lanes, from each span's whole part
// (within one cell), first part and last part.
EIGHT_LANES inline void line_parts(const LineSpans& s, F4 inside, F4 first, F4 last, LineParts& p) {
    const I4 none = splat(-1);
    const I4 never = splat(INT32_MAX);
    const M4 one_cell = s.ia == s.ib;
    const M4 split = but_not(s.on, one_cell);
    store_aligned(p.first_cell, blend(s.on, s.ia, none));
    store_aligned(p.last_cell, blend(split, s.ib, none));
    store_aligned(p.open_below, blend(split, s.ia, never));
    store_aligned(p.close_below, blend(split, s.ib + none, never));
    store_aligned(p.first_part, blend(one_cell, inside, first));
    store_aligned(p.last_part, last);
}

// Rows lie far apart in memory: the pixels a couple of rows on are
// fetched at this row's columns, which move little from row to row, from
// the first cell to the end of the last block of cells (a block of
// sixteen mostly spans two lines of the cache). Two rows ahead was the
// fastest for a rain of thin streaks on a large picture.
EIGHT_LANES inline void fetch_ahead(const NarrowRows& rows, Colour* pixels, size_t r, int32_t from, int32_t to) {
    if (r + ahead_rows >= rows.r1) return;
    const size_t later = (r + ahead_rows) * rows.width;
    __builtin_prefetch(pixels + later + size_t(from), 1, 3);
    __builtin_prefetch(pixels + std::min(later + size_t(to) + 15, rows.pixel_count - 1), 1, 3);
}

enum class RowStep { cells, empty, below_clip };

// Row r of a narrow fill: its lines' spans by the one-line rule (the two
// crossings in total order, cut to the picture), their parts and the
// cells they touch; empty when no line of the row has a span, below_clip
// when this row and all later ones lie below the clip.
EIGHT_LANES inline RowStep narrow_row(const NarrowRows& rows, Colour* pixels, size_t r, LineParts& p, int32_t& from,
                                      int32_t& to) {
    const F4 y4 = f4(0.125f, 0.375f, 0.625f, 0.875f) + splat(float(r));
    const M4 above_clip = y4 < splat(rows.clip);
    if (bits(above_clip) == 0) return RowStep::below_clip;
    const M4 crossed = (splat(rows.min_y) <= y4) & (y4 < splat(rows.max_y));
    const float* xs = rows.xs + 8 * (r - rows.r0);
    const SpanLanes l = span_lanes(load(xs), load(xs + 4), rows.fwidth);
    const LineSpans s{above_clip & crossed & l.taken, l.ia, l.ib};
    if (!any(s.on)) return RowStep::empty;
    line_parts(s, l.inside, l.first, l.last, p);
    cell_range(s, from, to);
    fetch_ahead(rows, pixels, r, from, to);
    return RowStep::cells;
}

// Adds line k's parts to NB blocks of eight cells from base: its first and
// last cells get their parts (in line order, as the scratch rows add them)
// and every cell past a cover start or end counts it.
template <int NB>
EIGHT_LANES inline void add_line(const LineParts& p, int k, const I8* cells, F8* area, I8* count) {
    const I8 ia = splat8(p.first_cell[k]);
    const I8 ib = splat8(p.last_cell[k]);
    const I8 oa = splat8(p.open_below[k]);
    const I8 ob = splat8(p.close_below[k]);
    const F8 a = splat8(p.first_part[k]);
    const F8 b = splat8(p.last_part[k]);
    for (int j = 0; j < NB; ++j) {
        // A line's two cells differ, so at most one part lands in a cell;
        // elsewhere +0, which leaves every sum as it is.
        area[j] = area[j] + (keep(cells[j] == ia, a) | keep(cells[j] == ib, b));
        count[j] = plus_one_where(cells[j] > oa, count[j]);
        count[j] = minus_one_where(cells[j] > ob, count[j]);
    }
}

// The running sum of the cover steps is a quarter of the spans open at a
// cell: sums of quarters are exact in any order.
EIGHT_LANES inline F8 cell_coverage(F8 area, I8 count) { return area + to_f32(count) * splat8(0.25f); }

template <int NB>
EIGHT_LANES inline void row_cells(const LineParts& p, int32_t base, float* v) {
    I8 cells[NB];
    F8 area[NB];
    I8 count[NB];
    for (int j = 0; j < NB; ++j) {
        cells[j] = splat8(base + 8 * j) + iota8();
        area[j] = zero8();
        count[j] = izero8();
    }
    for (int k = 0; k < 4; ++k) add_line<NB>(p, k, cells, area, count);
    for (int j = 0; j < NB; ++j) store_aligned(v + 8 * j, cell_coverage(area[j], count[j]));
}

}  // namespace

EIGHT_LANES RowCells row_coverage(const TwoSpans& sp, unsigned taken, float* v) {
    const LineSpans s{(splat(int32_t(taken)) & i4(1, 2, 4, 8)) > splat(0), load(sp.ia), load(sp.ib)};
    int32_t base, top;
    cell_range(s, base, top);
    const int32_t reach = top - base;
    if (reach >= 16) return RowCells{};
    LineParts p;
    line_parts(s, load(sp.inside), load(sp.first), load(sp.last), p);
    if (reach < 8) {
        row_cells<1>(p, base, v);
        return RowCells{size_t(base), size_t(top), 8};
    }
    row_cells<2>(p, base, v);
    return RowCells{size_t(base), size_t(top), 16};
}

namespace {

// A plain fill's paint and alpha in eight lanes.
struct Paint8 {
    F8 scale;
    I8 word;   // the colour in every pixel
    I8 channels;  // its channels in sixteen-bit lanes
    EIGHT_LANES Paint8(float alpha256, Colour colour)
        : scale(splat8(alpha256)), word(splat8(int32_t(colour))), channels(channel_lanes(word)) {}
};

// Which of eight pixels with coverage c get mixed and which get the
// paint, as blend_pixel after the rasteriser's own test: cells at or below
// 0.004 are not painted, the rest with at most full coverage.
struct Blend8 {
    M8 mixed_at;
    M8 stored_at;
    F8 a;
};
EIGHT_LANES inline Blend8 blend8(F8 c, const Paint8& p) {
    const M8 called = c > splat8(0.004f);
    const F8 a = min(c, splat8(1.0f)) * p.scale;
    return Blend8{called & (a >= splat8(0.004f * 256.0f)), called & (a > splat8(0.996f * 256.0f)), a};
}

// The eight pixels old blended by b.
EIGHT_LANES inline I8 mix8(I8 old, const Blend8& b, const Paint8& p) {
    const I8 mixed = mix_colours(old, p.channels, to_i32(b.a));
    return select(b.stored_at, p.word, select(b.mixed_at, mixed, old));
}

}  // namespace

EIGHT_LANES void blend_cells(Colour* px, const float* v, size_t count, float alpha256, Colour colour) {
    const Paint8 paint(alpha256, colour);
    for (size_t j = 0; j < count; j += 8) {
        const Blend8 b = blend8(load_aligned8(v + j), paint);
        if (!any(b.mixed_at)) continue;
        store(px + j, mix8(load8(px + j), b, paint));
    }
}

EIGHT_LANES static void blend_narrow_rows8(const NarrowRows& rows, Colour* pixels, float alpha256, Colour colour) {
    const Paint8 paint(alpha256, colour);
    for (size_t r = rows.r0; r < rows.r1; ++r) {
        LineParts p;
        int32_t from, to;
        const RowStep step = narrow_row(rows, pixels, r, p, from, to);
        if (step == RowStep::below_clip) break;
        if (step == RowStep::empty) continue;
        const size_t row_base = r * rows.width;
        for (int32_t b0 = from; b0 <= to; b0 += 8) {
            const I8 cells = splat8(b0) + iota8();
            F8 area = zero8();
            I8 count = izero8();
            for (int k = 0; k < 4; ++k) add_line<1>(p, k, &cells, &area, &count);
            const Blend8 b = blend8(cell_coverage(area, count), paint);
            const size_t at = row_base + size_t(b0);
            Colour* px = pixels + at;
            if (at + 8 <= rows.pixel_count) {
                store(px, mix8(load8(px), b, paint));
            } else {
                // The picture's last pixels: only those inside it are read
                // and written.
                const M8 in = splat8(int32_t(rows.pixel_count - at)) > iota8();
                store_where(in, px, mix8(load_where(in, px), b, paint));
            }
        }
    }
}

// The same rows sixteen cells at a time, for processors with the
// sixteen-lane instructions.
#if defined(__GNUC__) && !defined(__clang__)
// The compiler's own sixteen-lane headers draw a false warning of an
// unset value.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace {

SIXTEEN_LANES __attribute__((noinline)) void blend_narrow_rows16(const NarrowRows& rows, Colour* pixels,
                                                                 float alpha256, Colour colour) {
    const F16 scale = splat16(alpha256);
    const I16 paint_word = splat16(int32_t(colour));
    const I16 paint = channel_lanes(paint_word);
    for (size_t r = rows.r0; r < rows.r1; ++r) {
        LineParts p;
        int32_t from, to;
        const RowStep step = narrow_row(rows, pixels, r, p, from, to);
        if (step == RowStep::below_clip) break;
        if (step == RowStep::empty) continue;
        const size_t row_base = r * rows.width;
        for (int32_t b0 = from; b0 <= to; b0 += 16) {
            const I16 cells = splat16(b0) + iota16();
            // Each line's parts where they land (a line's two cells differ)
            // and +0 elsewhere, summed in line order as the scratch rows
            // add them: adding +0 changes no sum.
            F16 part[4];
            I16 count = izero16();
            for (int k = 0; k < 4; ++k) {
                part[k] = select(cells == splat16(p.last_cell[k]), splat16(p.last_part[k]),
                                 keep(cells == splat16(p.first_cell[k]), splat16(p.first_part[k])));
                count = plus_one_where(cells > splat16(p.open_below[k]), count);
                count = minus_one_where(cells > splat16(p.close_below[k]), count);
            }
            const F16 area = ((part[0] + part[1]) + part[2]) + part[3];
            const F16 v = area + to_f32(count) * splat16(0.25f);
            // As blend_pixel after the rasteriser's own test.
            const M16 called = v > splat16(0.004f);
            const F16 a = min(v, splat16(1.0f)) * scale;
            const M16 mixed_at = called & (a >= splat16(0.004f * 256.0f));
            const M16 stored_at = called & (a > splat16(0.996f * 256.0f));
            const size_t at = row_base + size_t(b0);
            // Only pixels inside the picture are read and written.
            const M16 touched = mixed_at & first_lanes16(rows.pixel_count - at);
            if (!any(touched)) continue;
            Colour* px = pixels + at;
            const I16 mixed = mix_colours(load_where(touched, px), paint, to_i32(a));
            store_where(touched, px, select(stored_at, paint_word, mixed));
        }
    }
}

}  // namespace

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

void blend_narrow_rows(const NarrowRows& rows, Colour* pixels, float alpha256, Colour colour) {
    if (row_lanes == 16) {
        blend_narrow_rows16(rows, pixels, alpha256, colour);
    } else {
        blend_narrow_rows8(rows, pixels, alpha256, colour);
    }
}

int most_row_lanes() {
    const int width = lane_width();
    return width >= 8 ? width : 0;
}

int row_lanes = most_row_lanes();

#endif

}  // namespace raster_detail
