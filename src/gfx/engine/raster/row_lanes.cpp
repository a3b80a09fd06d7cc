#include "gfx/engine/raster.h"

namespace raster_detail {

#ifdef TIDEWICK_ROW_LANES

// The functions marked so are built for the eight-lane (or sixteen-lane)
// instructions and only called where the processor has them.
#define EIGHT_LANES __attribute__((target("avx2")))
#define SIXTEEN_LANES __attribute__((target("avx2,avx512f,avx512bw")))

namespace {

// How far ahead narrow fills fetch their rows; the rasteriser has fetched
// this many rows from the first before.
constexpr size_t ahead_rows = 8;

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

// The spans of a row's four lines in lanes: which lines have one (all
// ones), and the cells of its two ends.
struct LineSpans {
    __m128i on;
    __m128i ia;
    __m128i ib;
};

// The first and last cell that a span of the row touches.
EIGHT_LANES inline void cell_range(const LineSpans& s, int32_t& from, int32_t& to) {
    __m128i lo = _mm_blendv_epi8(_mm_set1_epi32(INT32_MAX), s.ia, s.on);
    __m128i hi = _mm_blendv_epi8(_mm_set1_epi32(-1), s.ib, s.on);
    lo = _mm_min_epi32(lo, _mm_shuffle_epi32(lo, 0x4E));
    lo = _mm_min_epi32(lo, _mm_shuffle_epi32(lo, 0xB1));
    hi = _mm_max_epi32(hi, _mm_shuffle_epi32(hi, 0x4E));
    hi = _mm_max_epi32(hi, _mm_shuffle_epi32(hi, 0xB1));
    from = _mm_cvtsi128_si32(lo);
    to = _mm_cvtsi128_si32(hi);
}

// The parts of the spans for the cell lanes, from each span's whole part
// (within one cell), first part and last part.
EIGHT_LANES inline void line_parts(const LineSpans& s, __m128 inside, __m128 first, __m128 last, LineParts& p) {
    const __m128i none = _mm_set1_epi32(-1);
    const __m128i never = _mm_set1_epi32(INT32_MAX);
    const __m128i one_cell = _mm_cmpeq_epi32(s.ia, s.ib);
    const __m128i split = _mm_andnot_si128(one_cell, s.on);
    _mm_store_si128(reinterpret_cast<__m128i*>(p.first_cell), _mm_blendv_epi8(none, s.ia, s.on));
    _mm_store_si128(reinterpret_cast<__m128i*>(p.last_cell), _mm_blendv_epi8(none, s.ib, split));
    _mm_store_si128(reinterpret_cast<__m128i*>(p.open_below), _mm_blendv_epi8(never, s.ia, split));
    _mm_store_si128(reinterpret_cast<__m128i*>(p.close_below),
                    _mm_blendv_epi8(never, _mm_add_epi32(s.ib, none), split));
    _mm_store_ps(p.first_part, _mm_blendv_ps(first, inside, _mm_castsi128_ps(one_cell)));
    _mm_store_ps(p.last_part, last);
}

// Rows lie far apart in memory: the pixels a few rows on are fetched at
// this row's columns, which move little from row to row.
EIGHT_LANES inline void fetch_ahead(const NarrowRows& rows, Colour* pixels, size_t r, int32_t from, int32_t to) {
    if (r + ahead_rows >= rows.r1) return;
    const Colour* later = pixels + (r + ahead_rows) * rows.width;
    __builtin_prefetch(later + from, 1, 3);
    __builtin_prefetch(later + to, 1, 3);
}

enum class RowStep { cells, empty, below_clip };

// Row r of a narrow fill: its lines' spans by the one-line rule (the two
// crossings in total order, cut to the picture), their parts and the
// cells they touch; empty when no line of the row has a span, below_clip
// when this row and all later ones lie below the clip.
EIGHT_LANES inline RowStep narrow_row(const NarrowRows& rows, Colour* pixels, size_t r, LineParts& p, int32_t& from,
                          int32_t& to) {
    const __m128 y4 = _mm_add_ps(_mm_setr_ps(0.125f, 0.375f, 0.625f, 0.875f), _mm_set1_ps(float(r)));
    const __m128 above_clip = _mm_cmplt_ps(y4, _mm_set1_ps(rows.clip));
    if (_mm_movemask_ps(above_clip) == 0) return RowStep::below_clip;
    const __m128 crossed =
        _mm_and_ps(_mm_cmple_ps(_mm_set1_ps(rows.min_y), y4), _mm_cmplt_ps(y4, _mm_set1_ps(rows.max_y)));
    const float* xs = rows.xs + 8 * (r - rows.r0);
    const SpanLanes l = span_lanes(_mm_loadu_ps(xs), _mm_loadu_ps(xs + 4), rows.fwidth);
    const LineSpans s{_mm_castps_si128(_mm_and_ps(_mm_and_ps(above_clip, crossed), l.taken)), l.ia, l.ib};
    if (_mm_movemask_epi8(s.on) == 0) return RowStep::empty;
    line_parts(s, l.inside, l.first, l.last, p);
    cell_range(s, from, to);
    fetch_ahead(rows, pixels, r, from, to);
    return RowStep::cells;
}


// Adds line k's parts to nb blocks of eight cells from base: its first and
// last cells get their parts (in line order, as the scratch rows add them)
// and every cell past a cover start or end counts it.
template <int NB>
EIGHT_LANES inline void add_line(const LineParts& p, int k, const __m256i* cells, __m256* area, __m256i* count) {
    const __m256i ia = _mm256_set1_epi32(p.first_cell[k]);
    const __m256i ib = _mm256_set1_epi32(p.last_cell[k]);
    const __m256i oa = _mm256_set1_epi32(p.open_below[k]);
    const __m256i ob = _mm256_set1_epi32(p.close_below[k]);
    const __m256 a = _mm256_set1_ps(p.first_part[k]);
    const __m256 b = _mm256_set1_ps(p.last_part[k]);
    for (int j = 0; j < NB; ++j) {
        const __m256 at_a = _mm256_castsi256_ps(_mm256_cmpeq_epi32(cells[j], ia));
        const __m256 at_b = _mm256_castsi256_ps(_mm256_cmpeq_epi32(cells[j], ib));
        // A line's two cells differ, so at most one part lands in a cell;
        // elsewhere +0, which leaves every sum as it is.
        area[j] = _mm256_add_ps(area[j], _mm256_or_ps(_mm256_and_ps(at_a, a), _mm256_and_ps(at_b, b)));
        count[j] = _mm256_sub_epi32(count[j], _mm256_cmpgt_epi32(cells[j], oa));
        count[j] = _mm256_add_epi32(count[j], _mm256_cmpgt_epi32(cells[j], ob));
    }
}

template <int NB>
EIGHT_LANES inline void row_cells(const LineParts& p, int32_t base, float* v) {
    __m256i cells[NB];
    __m256 area[NB];
    __m256i count[NB];
    for (int j = 0; j < NB; ++j) {
        cells[j] = _mm256_add_epi32(_mm256_set1_epi32(base + 8 * j), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
        area[j] = _mm256_setzero_ps();
        count[j] = _mm256_setzero_si256();
    }
    for (int k = 0; k < 4; ++k) add_line<NB>(p, k, cells, area, count);
    // The running sum of the cover steps is a quarter of the spans open at
    // a cell: sums of quarters are exact in any order.
    for (int j = 0; j < NB; ++j) {
        const __m256 acc = _mm256_mul_ps(_mm256_cvtepi32_ps(count[j]), _mm256_set1_ps(0.25f));
        _mm256_store_ps(v + 8 * j, _mm256_add_ps(area[j], acc));
    }
}

}  // namespace

EIGHT_LANES RowCells row_coverage(const TwoSpans& sp, unsigned taken, float* v) {
    const __m128i bit = _mm_and_si128(_mm_set1_epi32(int32_t(taken)), _mm_setr_epi32(1, 2, 4, 8));
    const LineSpans s{_mm_cmpgt_epi32(bit, _mm_setzero_si128()),
                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(sp.ia)),
                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(sp.ib))};
    int32_t base, top;
    cell_range(s, base, top);
    const int32_t reach = top - base;
    if (reach >= 16) return RowCells{};
    LineParts p;
    line_parts(s, _mm_loadu_ps(sp.inside), _mm_loadu_ps(sp.first), _mm_loadu_ps(sp.last), p);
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
    __m256 scale;
    __m256i word;   // the colour in every pixel
    __m256i lanes;  // its bytes in sixteen-bit lanes, two pixels per half
    EIGHT_LANES Paint8(float alpha256, Colour colour)
        : scale(_mm256_set1_ps(alpha256)),
          word(_mm256_set1_epi32(int32_t(colour))),
          lanes(_mm256_unpacklo_epi8(word, _mm256_setzero_si256())) {}
};

// Which of eight pixels with coverage c get mixed and which get the
// paint, as blend_pixel after the rasteriser's own test: cells at or below
// 0.004 are not painted, the rest with at most full coverage.
struct Blend8 {
    __m256 mixed_at;
    __m256 stored_at;
    __m256 a;
};
EIGHT_LANES inline Blend8 blend8(__m256 c, const Paint8& p) {
    const __m256 called = _mm256_cmp_ps(c, _mm256_set1_ps(0.004f), _CMP_GT_OQ);
    const __m256 a = _mm256_mul_ps(_mm256_min_ps(c, _mm256_set1_ps(1.0f)), p.scale);
    return Blend8{_mm256_and_ps(called, _mm256_cmp_ps(a, _mm256_set1_ps(0.004f * 256.0f), _CMP_GE_OQ)),
                  _mm256_and_ps(called, _mm256_cmp_ps(a, _mm256_set1_ps(0.996f * 256.0f), _CMP_GT_OQ)), a};
}

// The eight pixels old blended by b.
EIGHT_LANES inline __m256i mix8(__m256i old, const Blend8& b, const Paint8& p) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i full_weight = _mm256_set1_epi16(256);
    // Each pixel's weight in the four sixteen-bit lanes of its bytes.
    const __m256i w = _mm256_cvttps_epi32(b.a);
    const __m256i w2 = _mm256_or_si256(w, _mm256_slli_epi32(w, 16));
    const __m256i wlo = _mm256_unpacklo_epi32(w2, w2);
    const __m256i whi = _mm256_unpackhi_epi32(w2, w2);
    const __m256i lo = _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(old, zero), _mm256_sub_epi16(full_weight, wlo)),
                         _mm256_mullo_epi16(p.lanes, wlo)),
        8);
    const __m256i hi = _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(old, zero), _mm256_sub_epi16(full_weight, whi)),
                         _mm256_mullo_epi16(p.lanes, whi)),
        8);
    const __m256i mixed = _mm256_and_si256(_mm256_packus_epi16(lo, hi), _mm256_set1_epi32(0x00FFFFFF));
    const __m256i out = _mm256_blendv_epi8(old, mixed, _mm256_castps_si256(b.mixed_at));
    return _mm256_blendv_epi8(out, p.word, _mm256_castps_si256(b.stored_at));
}

}  // namespace

EIGHT_LANES void blend_cells(Colour* px, const float* v, size_t count, float alpha256, Colour colour) {
    const Paint8 paint(alpha256, colour);
    for (size_t j = 0; j < count; j += 8) {
        const Blend8 b = blend8(_mm256_load_ps(v + j), paint);
        if (_mm256_movemask_ps(b.mixed_at) == 0) continue;
        __m256i* at = reinterpret_cast<__m256i*>(px + j);
        _mm256_storeu_si256(at, mix8(_mm256_loadu_si256(at), b, paint));
    }
}

EIGHT_LANES static void blend_narrow_rows8(const NarrowRows& rows, Colour* pixels, float alpha256, Colour colour) {
    const Paint8 paint(alpha256, colour);
    const __m256i iota = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    for (size_t r = rows.r0; r < rows.r1; ++r) {
        LineParts p;
        int32_t from, to;
        const RowStep step = narrow_row(rows, pixels, r, p, from, to);
        if (step == RowStep::below_clip) break;
        if (step == RowStep::empty) continue;
        const size_t row_base = r * rows.width;
        for (int32_t b0 = from; b0 <= to; b0 += 8) {
            __m256i cells = _mm256_add_epi32(_mm256_set1_epi32(b0), iota);
            __m256 area = _mm256_setzero_ps();
            __m256i count = _mm256_setzero_si256();
            for (int k = 0; k < 4; ++k) add_line<1>(p, k, &cells, &area, &count);
            const __m256 v = _mm256_add_ps(area, _mm256_mul_ps(_mm256_cvtepi32_ps(count), _mm256_set1_ps(0.25f)));
            const Blend8 b = blend8(v, paint);
            const size_t at = row_base + size_t(b0);
            if (at + 8 <= rows.pixel_count) {
                __m256i* px = reinterpret_cast<__m256i*>(pixels + at);
                _mm256_storeu_si256(px, mix8(_mm256_loadu_si256(px), b, paint));
            } else {
                // The picture's last pixels: only those inside it are read
                // and written.
                const __m256i in = _mm256_cmpgt_epi32(_mm256_set1_epi32(int32_t(rows.pixel_count - at)), iota);
                int* px = reinterpret_cast<int*>(pixels + at);
                _mm256_maskstore_epi32(px, in, mix8(_mm256_maskload_epi32(px, in), b, paint));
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
    const __m512 scale = _mm512_set1_ps(alpha256);
    const __m512i paint_word = _mm512_set1_epi32(int32_t(colour));
    const __m512i zero = _mm512_setzero_si512();
    const __m512i paint = _mm512_unpacklo_epi8(paint_word, zero);
    const __m512i full_weight = _mm512_set1_epi16(256);
    const __m512i one = _mm512_set1_epi32(1);
    const __m512i iota = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    for (size_t r = rows.r0; r < rows.r1; ++r) {
        LineParts p;
        int32_t from, to;
        const RowStep step = narrow_row(rows, pixels, r, p, from, to);
        if (step == RowStep::below_clip) break;
        if (step == RowStep::empty) continue;
        const size_t row_base = r * rows.width;
        for (int32_t b0 = from; b0 <= to; b0 += 16) {
            const __m512i cells = _mm512_add_epi32(_mm512_set1_epi32(b0), iota);
            // Each line's parts where they land (a line's two cells differ)
            // and +0 elsewhere, summed in line order as the scratch rows
            // add them: adding +0 changes no sum.
            __m512 part[4];
            __m512i count = _mm512_setzero_si512();
            for (int k = 0; k < 4; ++k) {
                const __m512 a = _mm512_maskz_mov_ps(_mm512_cmpeq_epi32_mask(cells, _mm512_set1_epi32(p.first_cell[k])),
                                                     _mm512_set1_ps(p.first_part[k]));
                part[k] = _mm512_mask_mov_ps(a, _mm512_cmpeq_epi32_mask(cells, _mm512_set1_epi32(p.last_cell[k])),
                                             _mm512_set1_ps(p.last_part[k]));
                count = _mm512_mask_add_epi32(
                    count, _mm512_cmpgt_epi32_mask(cells, _mm512_set1_epi32(p.open_below[k])), count, one);
                count = _mm512_mask_sub_epi32(
                    count, _mm512_cmpgt_epi32_mask(cells, _mm512_set1_epi32(p.close_below[k])), count, one);
            }
            const __m512 area = _mm512_add_ps(_mm512_add_ps(_mm512_add_ps(part[0], part[1]), part[2]), part[3]);
            const __m512 v = _mm512_add_ps(area, _mm512_mul_ps(_mm512_cvtepi32_ps(count), _mm512_set1_ps(0.25f)));
            // As blend_pixel after the rasteriser's own test.
            const __mmask16 called = _mm512_cmp_ps_mask(v, _mm512_set1_ps(0.004f), _CMP_GT_OQ);
            const __m512 a = _mm512_mul_ps(_mm512_min_ps(v, _mm512_set1_ps(1.0f)), scale);
            const __mmask16 mixed_at = called & _mm512_cmp_ps_mask(a, _mm512_set1_ps(0.004f * 256.0f), _CMP_GE_OQ);
            const __mmask16 stored_at = called & _mm512_cmp_ps_mask(a, _mm512_set1_ps(0.996f * 256.0f), _CMP_GT_OQ);
            const size_t at = row_base + size_t(b0);
            // Only pixels inside the picture are read and written.
            const __mmask16 in = at + 16 <= rows.pixel_count ? __mmask16(0xFFFF)
                                                              : __mmask16((1u << (rows.pixel_count - at)) - 1u);
            const __mmask16 touched = mixed_at & in;
            if (touched == 0) continue;
            Colour* px = pixels + at;
            const __m512i old = _mm512_maskz_loadu_epi32(touched, px);
            const __m512i wt = _mm512_cvttps_epi32(a);
            const __m512i w2 = _mm512_or_si512(wt, _mm512_slli_epi32(wt, 16));
            const __m512i wlo = _mm512_unpacklo_epi32(w2, w2);
            const __m512i whi = _mm512_unpackhi_epi32(w2, w2);
            const __m512i old_lo = _mm512_unpacklo_epi8(old, zero);
            const __m512i old_hi = _mm512_unpackhi_epi8(old, zero);
            const __m512i mlo = _mm512_srli_epi16(
                _mm512_add_epi16(_mm512_mullo_epi16(old_lo, _mm512_sub_epi16(full_weight, wlo)),
                                 _mm512_mullo_epi16(paint, wlo)),
                8);
            const __m512i mhi = _mm512_srli_epi16(
                _mm512_add_epi16(_mm512_mullo_epi16(old_hi, _mm512_sub_epi16(full_weight, whi)),
                                 _mm512_mullo_epi16(paint, whi)),
                8);
            const __m512i mixed = _mm512_and_si512(_mm512_packus_epi16(mlo, mhi), _mm512_set1_epi32(0x00FFFFFF));
            _mm512_mask_storeu_epi32(px, touched, _mm512_mask_mov_epi32(mixed, stored_at, paint_word));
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
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")) return 16;
    return __builtin_cpu_supports("avx2") ? 8 : 0;
}

int row_lanes = most_row_lanes();

#endif

}  // namespace raster_detail
