#pragma once
// The one coverage rasteriser behind every filled shape: exact coverage
// along x, four sample lines along y, even-odd fill, cut at clip_bottom.
// The per-pixel function is a template parameter so that the inner loop
// has no indirect call.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "gfx/engine/canvas.h"

struct Point {
    float x = 0.0f;
    float y = 0.0f;
};

namespace raster_detail {

// Float to unsigned with saturation: negative and not-a-number give 0.
inline size_t to_index(float v) {
    if (!(v > 0.0f)) return 0;
    if (v >= 18446744073709551616.0f) return SIZE_MAX;
    return size_t(v);
}

// Minimum and maximum that ignore a not-a-number argument.
inline float fmin_(float a, float b) { return std::fmin(a, b); }
inline float fmax_(float a, float b) { return std::fmax(a, b); }

// std::floor and std::ceil without a library call where the target has no
// rounding instruction: the same value for every input (a float of 2^23
// or more is whole already; infinities and not-a-number pass through).
inline float floor_(float v) {
    if (!(std::fabs(v) < 8388608.0f)) return v;
    const float t = float(int32_t(v));
    return t > v ? t - 1.0f : (t == 0.0f ? std::copysign(0.0f, v) : t);
}
inline float ceil_(float v) {
    if (!(std::fabs(v) < 8388608.0f)) return v;
    const float t = float(int32_t(v));
    return t < v ? t + 1.0f : (t == 0.0f ? std::copysign(0.0f, v) : t);
}

// Key of the IEEE total order: -NaN < -inf < ... < -0 < +0 < ... < +inf < +NaN.
// Comparing these integers is a strict weak order for every bit pattern,
// so no NaN can upset a sort.
inline int32_t total_order_key(float f) {
    int32_t k;
    std::memcpy(&k, &f, sizeof k);
    return k ^ int32_t(uint32_t(k >> 31) >> 1);
}

inline void sort_crossings(float* xs, size_t n) {
    if (n < 21) {
        for (size_t i = 1; i < n; ++i) {
            const float v = xs[i];
            const int32_t kv = total_order_key(v);
            size_t j = i;
            while (j > 0 && total_order_key(xs[j - 1]) > kv) {
                xs[j] = xs[j - 1];
                --j;
            }
            xs[j] = v;
        }
    } else {
        std::sort(xs, xs + n, [](float a, float b) { return total_order_key(a) < total_order_key(b); });
    }
}

#if defined(__SSE2__)
// total_order_key of four floats; the same function turns a key back.
inline __m128i total_order_key4(__m128i bits) {
    return _mm_xor_si128(bits, _mm_srli_epi32(_mm_srai_epi32(bits, 31), 1));
}

// The crossings of a row's four sample lines held as keys, a lane per
// line: slot j of lane k is line k's j-th crossing in total order, and
// slots past a line's count hold the largest key.
constexpr size_t row_slots = 8;
struct RowSlots {
    __m128i key[row_slots];
    __m128i count;
};
#endif

// A list of trivially copyable values that lives on the stack while it is
// small and on the heap only beyond that, so typical fills allocate nothing.
// The local storage is left uninitialised: only what is pushed is read.
template <class T, size_t N>
struct SmallList {
    union Storage {
        T items[N];
        Storage() {}
    } local;
    std::vector<T> heap;
    T* data_ = local.items;
    size_t size_ = 0;
    size_t cap_ = N;

    SmallList() = default;
    SmallList(const SmallList&) = delete;
    SmallList& operator=(const SmallList&) = delete;

    void clear() { size_ = 0; }
    size_t size() const { return size_; }
    T* data() { return data_; }
    void push_back(T v) {
        if (size_ == cap_) grow(cap_ * 2);
        data_[size_++] = v;
    }
    void resize_keep(size_t n) { size_ = n; }
    void resize_zeroed(size_t n) {
        if (n > cap_) grow(n);
        std::fill(data_, data_ + n, T{});
        size_ = n;
    }
    void grow(size_t want) {
        std::vector<T> bigger(want);
        std::copy(data_, data_ + size_, bigger.begin());
        heap.swap(bigger);
        data_ = heap.data();
        cap_ = want;
    }
};

// One edge of the scaled outline: its first end, its extent and its
// vertical range.
struct Edge {
    float x0, y0, y1, dx, dy, ylo, yhi;
};

template <class F>
concept HasRun = requires(F& f, size_t i, size_t x, size_t r, size_t n, float c) { f.run(i, x, r, n, c); };

// The crossings of one edge with up to four sample lines ys[0..3]: the
// lines it crosses by the half-open rule, and where. Each lane is the same
// IEEE operation as the one-line formula, so the values are identical.
inline unsigned edge_crossings(const Edge& e, const float* ys, float* xs) {
#if defined(__SSE2__)
    const __m128 y = _mm_loadu_ps(ys);
    const __m128 below0 = _mm_cmple_ps(_mm_set1_ps(e.y0), y);
    const __m128 below1 = _mm_cmple_ps(_mm_set1_ps(e.y1), y);
    const unsigned hit = unsigned(_mm_movemask_ps(_mm_xor_ps(below0, below1)));
    if (hit == 0) return 0;
    const __m128 q = _mm_div_ps(_mm_sub_ps(y, _mm_set1_ps(e.y0)), _mm_set1_ps(e.dy));
    _mm_storeu_ps(xs, _mm_add_ps(_mm_set1_ps(e.x0), _mm_mul_ps(_mm_set1_ps(e.dx), q)));
    return hit;
#else
    unsigned hit = 0;
    for (unsigned k = 0; k < 4; ++k) {
        if ((e.y0 <= ys[k]) != (e.y1 <= ys[k])) {
            hit |= 1u << k;
            xs[k] = e.x0 + e.dx * ((ys[k] - e.y0) / e.dy);
        }
    }
    return hit;
#endif
}

#if defined(__SSE2__)
// An edge's first end, the height of its second end and its extent, each
// in all four lanes.
struct Edge4 {
    __m128 x0, y0, y1, dx, dy;
};

// The lines y that the edge crosses (all ones per lane) and where.
inline __m128 crosses4(const Edge4& e, __m128 y) { return _mm_xor_ps(_mm_cmple_ps(e.y0, y), _mm_cmple_ps(e.y1, y)); }
inline __m128 crossing_x4(const Edge4& e, __m128 y) {
    return _mm_add_ps(e.x0, _mm_mul_ps(e.dx, _mm_div_ps(_mm_sub_ps(y, e.y0), e.dy)));
}

// edge_crossings for an edge held in four lanes.
inline unsigned edge_crossings(const Edge4& e, __m128 y, float* xs) {
    const unsigned hit = unsigned(_mm_movemask_ps(crosses4(e, y)));
    if (hit == 0) return 0;
    _mm_storeu_ps(xs, crossing_x4(e, y));
    return hit;
}
#endif

#if defined(__SSE2__)
// Orders two slots of keys in every lane.
inline void order_keys(__m128i& a, __m128i& b) {
    const __m128i d = _mm_and_si128(_mm_xor_si128(a, b), _mm_cmpgt_epi32(a, b));
    a = _mm_xor_si128(a, d);
    b = _mm_xor_si128(b, d);
}

// The crossings of the listed edges with the sample lines of lanes
// (all ones per line in use) into s; false when more edges cross than
// there are slots. The values are those of edge_crossings.
inline bool slot_crossings(const Edge4* edges, const uint32_t* act, size_t na, __m128 y, __m128i lanes,
                           RowSlots& s) {
    const __m128i pad = _mm_set1_epi32(INT32_MAX);
    __m128i count = _mm_setzero_si128();
    // One slot per crossing edge, its lines' keys and the largest key
    // elsewhere; sorting the slots lane by lane sorts each line.
    __m128i* k = s.key;
    for (size_t j = 0; j < row_slots; ++j) k[j] = pad;
    size_t m = 0;
    for (size_t i = 0; i < na; ++i) {
        const Edge4& e = edges[act[i]];
        const __m128i hit = _mm_and_si128(lanes, _mm_castps_si128(crosses4(e, y)));
        if (_mm_movemask_epi8(hit) == 0) continue;
        if (m == row_slots) return false;
        const __m128 x = crossing_x4(e, y);
        k[m++] = _mm_or_si128(_mm_and_si128(hit, total_order_key4(_mm_castps_si128(x))), _mm_andnot_si128(hit, pad));
        count = _mm_sub_epi32(count, hit);
    }
    s.count = count;
    if (m <= 4) {
        order_keys(k[0], k[1]);
        order_keys(k[2], k[3]);
        order_keys(k[0], k[2]);
        order_keys(k[1], k[3]);
        order_keys(k[1], k[2]);
    } else if (m <= 6) {
        order_keys(k[0], k[5]);
        order_keys(k[1], k[3]);
        order_keys(k[2], k[4]);
        order_keys(k[1], k[2]);
        order_keys(k[3], k[4]);
        order_keys(k[0], k[3]);
        order_keys(k[2], k[5]);
        order_keys(k[0], k[1]);
        order_keys(k[2], k[3]);
        order_keys(k[4], k[5]);
        order_keys(k[1], k[2]);
        order_keys(k[3], k[4]);
    } else {
        order_keys(k[0], k[2]);
        order_keys(k[1], k[3]);
        order_keys(k[4], k[6]);
        order_keys(k[5], k[7]);
        order_keys(k[0], k[4]);
        order_keys(k[1], k[5]);
        order_keys(k[2], k[6]);
        order_keys(k[3], k[7]);
        order_keys(k[0], k[1]);
        order_keys(k[2], k[3]);
        order_keys(k[4], k[5]);
        order_keys(k[6], k[7]);
        order_keys(k[2], k[4]);
        order_keys(k[3], k[5]);
        order_keys(k[1], k[4]);
        order_keys(k[3], k[6]);
        order_keys(k[1], k[2]);
        order_keys(k[3], k[4]);
        order_keys(k[5], k[6]);
    }
    return true;
}
#endif

// The spans of up to four sample lines that each cross exactly the two
// edges whose crossings are a[k] and b[k]: the pair in total order, cut
// to 0 and the width, the lines where a span is left (bit k), and the
// truncated columns. Each lane is the same operation as the one-line rule.
struct TwoSpans {
    int32_t ia[4];
    int32_t ib[4];
    float inside[4];  // (xb - xa) / 4, for a span within one cell
    float first[4];   // ((ia + 1) - xa) / 4, the first cell's part
    float last[4];    // (xb - ib) / 4, the last cell's part
};

#if defined(__SSE2__)
// The spans of four lines from the crossings first <= second in total
// order, by the one-line rule: the ends cut to 0 and the width (not a
// number gives those), their cells, the three parts and the lines where a
// span is left (all ones).
struct SpanLanes {
    __m128 lo, hi;
    __m128i ia, ib;
    __m128 inside, first, last;
    __m128 taken;
};
inline SpanLanes cut_spans(__m128 first, __m128 second, float fwidth) {
    const __m128 w = _mm_set1_ps(fwidth);
    SpanLanes s;
    s.lo = _mm_and_ps(_mm_cmpgt_ps(first, _mm_setzero_ps()), first);
    const __m128 inside = _mm_cmplt_ps(second, w);
    s.hi = _mm_or_ps(_mm_and_ps(inside, second), _mm_andnot_ps(inside, w));
    s.ia = _mm_cvttps_epi32(s.lo);
    s.ib = _mm_cvttps_epi32(s.hi);
    const __m128 quarter = _mm_set1_ps(0.25f);
    s.inside = _mm_mul_ps(_mm_sub_ps(s.hi, s.lo), quarter);
    s.first = _mm_mul_ps(_mm_sub_ps(_mm_add_ps(_mm_cvtepi32_ps(s.ia), _mm_set1_ps(1.0f)), s.lo), quarter);
    s.last = _mm_mul_ps(_mm_sub_ps(s.hi, _mm_cvtepi32_ps(s.ib)), quarter);
    s.taken = _mm_cmplt_ps(s.lo, s.hi);
    return s;
}
// The same for two crossings per line in either order.
inline SpanLanes span_lanes(__m128 va, __m128 vb, float fwidth) {
    const __m128i ka = total_order_key4(_mm_castps_si128(va));
    const __m128i kb = total_order_key4(_mm_castps_si128(vb));
    const __m128 swap = _mm_castsi128_ps(_mm_cmpgt_epi32(ka, kb));
    return cut_spans(_mm_or_ps(_mm_and_ps(swap, vb), _mm_andnot_ps(swap, va)),
                     _mm_or_ps(_mm_and_ps(swap, va), _mm_andnot_ps(swap, vb)), fwidth);
}
#endif

inline unsigned two_edge_spans(const float* a, const float* b, float fwidth, TwoSpans& s) {
#if defined(__SSE2__)
    const SpanLanes l = span_lanes(_mm_loadu_ps(a), _mm_loadu_ps(b), fwidth);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(s.ia), l.ia);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(s.ib), l.ib);
    _mm_storeu_ps(s.inside, l.inside);
    _mm_storeu_ps(s.first, l.first);
    _mm_storeu_ps(s.last, l.last);
    return unsigned(_mm_movemask_ps(l.taken));
#else
    unsigned taken = 0;
    for (unsigned k = 0; k < 4; ++k) {
        const bool swap = total_order_key(a[k]) > total_order_key(b[k]);
        const float first = swap ? b[k] : a[k];
        const float second = swap ? a[k] : b[k];
        const float lo = first > 0.0f ? first : 0.0f;
        const float hi = second < fwidth ? second : fwidth;
        if (lo < hi) {
            taken |= 1u << k;
            s.ia[k] = int32_t(lo);
            s.ib[k] = int32_t(hi);
            s.inside[k] = (hi - lo) * 0.25f;
            s.first[k] = ((float(s.ia[k]) + 1.0f) - lo) * 0.25f;
            s.last[k] = (hi - float(s.ib[k])) * 0.25f;
        }
    }
    return taken;
#endif
}

#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__))
#define TIDEWICK_ROW_LANES 1
// The cells of one row worked out in eight-lane registers: the first cell,
// the last one a span reaches, and how many values were written (0 when
// the spans reach over more cells than the lanes hold).
struct RowCells {
    size_t base = 0;
    size_t top = 0;
    size_t count = 0;
};
// For a row whose lines (the bits of taken) each have the one span in sp:
// the coverage of 8 or 16 cells from the first one a span touches, into v
// (32-byte aligned). Each value is the one the scratch rows and their
// running sum give, bit for bit; cells the spans do not reach get 0.
RowCells row_coverage(const TwoSpans& sp, unsigned taken, float* v);
// What blending with coverage v[k] does to px[k] for count (8 or 16)
// pixels, none of which may lie past the picture's end: nothing at a
// coverage of 0.004 or less, otherwise the one-pixel rule of a plain fill
// with alpha256 = alpha * 256.
void blend_cells(Colour* px, const float* v, size_t count, float alpha256, Colour colour);
// The rows of a fill of an outline that falls on one side and rises on
// the other (each sample line crosses it twice or not at all).
struct NarrowRows {
    const float* xs;  // per row from r0: its lines' crossings with the rising edges, then the falling ones
    size_t r0;
    size_t r1;
    float clip;   // lines at or below it are left out
    float min_y;  // lines from min_y to before max_y cross the outline
    float max_y;
    float fwidth;
    size_t width;
    size_t pixel_count;
};
// A plain fill of those rows, as blend_cells does with the rasteriser's
// coverage, row_lanes cells at a time; meant for shapes a few cells wide.
void blend_narrow_rows(const NarrowRows& rows, Colour* pixels, float alpha256, Colour colour);
// How many cells of a row this processor works out at once: 16 or 8 where
// it has the instructions for them, otherwise 0 (cell by cell). The tests
// choose each width it has in turn.
extern int row_lanes;
int most_row_lanes();

// A per-pixel function may also offer cells(i, x, r, n, v) for the n cells
// from column x with coverages v, those at or below 0.004 to be left
// alone and the rest capped at 1, with the same effect as one call per
// cell; and narrow_rows(rows), painting the rows of a narrow monotone
// outline with the same effect as one call per pixel.
template <class F>
concept HasNarrowRows = requires(F& f, const NarrowRows& rows) { f.narrow_rows(rows); };

template <class F>
concept HasCells = requires(F& f, size_t i, size_t x, size_t r, size_t n, const float* v) { f.cells(i, x, r, n, v); };
#endif

}  // namespace raster_detail

// Calls per_pixel(index, column, row, coverage) for every pixel whose
// coverage exceeds 0.004, rows top to bottom and columns left to right,
// with 0.004 < coverage <= 1. A per-pixel function may also offer
// run(index, column, row, count, coverage) for a run of pixels of equal
// coverage; it must have the same effect as calling it per pixel.
// The per-pixel function may read and write the canvas pixels and mask
// but must not start another fill on the same canvas.
template <class PerPixel>
void rasterise_polygon(Canvas& canvas, std::span<const Point> points, PerPixel&& per_pixel) {
    using namespace raster_detail;
    const size_t n = points.size();
    if (n < 3) return;

    const float scale = canvas.scale;
    // The edges that can cross a sample line, built straight from the
    // scaled points. Horizontal edges never cross. An edge with an end that
    // is not a number is tested on every row by the plain rule (a
    // comparison with it is false).
    SmallList<Edge, 160> edges;
    SmallList<Edge, 8> odd_edges;
    auto add_edge = [&edges, &odd_edges](Point a, Point b) {
        const Edge edge{a.x, a.y, b.y, b.x - a.x, b.y - a.y, a.y < b.y ? a.y : b.y, a.y < b.y ? b.y : a.y};
        if (!(a.y == a.y) || !(b.y == b.y)) {
            odd_edges.push_back(edge);
        } else if (a.y != b.y) {
            edges.push_back(edge);
        }
    };
    float min_y = 3.4028235e38f;
    float max_y = -3.4028235e38f;
    float min_x = 3.4028235e38f;
    float max_x = -3.4028235e38f;
    bool odd_x = false;  // an x that is not a finite number
    // An outline of a few finite points, the common case, keeps its edges'
    // vertical ranges side by side, so that each row finds the edges that
    // span it with a few comparisons instead of a sorted walk.
    bool few = false;
    // Of those, an outline that falls from its top point to its bottom one
    // on one side and rises back on the other (every convex one): each
    // sample line between meets exactly one edge of each kind.
    bool mono = false;
#if defined(__SSE2__)
    constexpr size_t few_max = 64;
    alignas(16) float few_lo[few_max];
    alignas(16) float few_hi[few_max];
    // The few edges with each value in all four lanes, ready for the
    // crossings of a row's four sample lines; unset past those stored.
    union Edge4Store {
        Edge4 e[few_max];
        Edge4Store() {}
    } few_edges;
    // Scaled points as x, y pairs, the first repeated at the end; left
    // unset, only what is stored is read.
    union Scaled {
        alignas(16) Point p[few_max + 2];
        Scaled() {}
    } scaled;
    Point* q = scaled.p;
    // Only the lane copies are read on the few-point way; the edge list
    // just counts them.
    auto build_few_edges = [&] {
        size_t m = 0;
        for (size_t k = 0; k < n; ++k) {
            const Point a = q[k];
            const Point b = q[k + 1];
            if (a.y == b.y) continue;
            few_lo[m] = a.y < b.y ? a.y : b.y;
            few_hi[m] = a.y < b.y ? b.y : a.y;
            few_edges.e[m] = Edge4{_mm_set1_ps(a.x), _mm_set1_ps(a.y), _mm_set1_ps(b.y), _mm_set1_ps(b.x - a.x),
                                   _mm_set1_ps(b.y - a.y)};
            ++m;
        }
        edges.resize_keep(m);
        // Padding that spans no row.
        for (size_t k = m; k % 4 != 0; ++k) {
            few_lo[k] = 3.4028235e38f;
            few_hi[k] = -3.4028235e38f;
        }
    };
    if (n <= few_max) {
        const __m128 s4 = _mm_set1_ps(scale);
        __m128 lo4 = _mm_set1_ps(3.4028235e38f);
        __m128 hi4 = _mm_set1_ps(-3.4028235e38f);
        __m128 finite = _mm_castsi128_ps(_mm_set1_epi32(-1));
        size_t i = 0;
        for (; i + 2 <= n; i += 2) {
            const __m128 v = _mm_mul_ps(_mm_loadu_ps(reinterpret_cast<const float*>(points.data() + i)), s4);
            _mm_store_ps(reinterpret_cast<float*>(q + i), v);
            finite = _mm_and_ps(finite, _mm_cmpeq_ps(_mm_sub_ps(v, v), _mm_setzero_ps()));
            lo4 = _mm_min_ps(lo4, v);
            hi4 = _mm_max_ps(hi4, v);
        }
        if (i < n) {
            const __m128 v = _mm_mul_ps(_mm_setr_ps(points[i].x, points[i].y, points[0].x, points[0].y), s4);
            _mm_store_ps(reinterpret_cast<float*>(q + i), v);
            finite = _mm_and_ps(finite, _mm_cmpeq_ps(_mm_sub_ps(v, v), _mm_setzero_ps()));
            lo4 = _mm_min_ps(lo4, v);
            hi4 = _mm_max_ps(hi4, v);
        }
        if (_mm_movemask_ps(finite) == 15) {
            few = true;
            alignas(16) float lo[4];
            alignas(16) float hi[4];
            _mm_store_ps(lo, lo4);
            _mm_store_ps(hi, hi4);
            min_x = std::min(lo[0], lo[2]);
            min_y = std::min(lo[1], lo[3]);
            max_x = std::max(hi[0], hi[2]);
            max_y = std::max(hi[1], hi[3]);
            q[n] = q[0];
            // A monotone outline turns from falling to rising and back
            // once each.
            unsigned turns = 0;
            int first_dir = 0;
            int dir_before = 0;
            for (size_t k = 0; k < n; ++k) {
                const float ay = q[k].y;
                const float by = q[k + 1].y;
                if (ay == by) continue;
                const int dir = ay < by ? 1 : -1;
                if (dir_before == 0) {
                    first_dir = dir;
                } else {
                    turns += dir != dir_before;
                }
                dir_before = dir;
            }
            if (dir_before != first_dir) ++turns;
            mono = turns == 2;
            // A monotone outline needs no edge list.
            if (!mono) build_few_edges();
        }
    }
#endif
    if (!few) {
        const Point first{points[0].x * scale, points[0].y * scale};
        Point last_point = first;
        for (size_t i = 0; i < n; ++i) {
            const Point p = i == 0 ? first : Point{points[i].x * scale, points[i].y * scale};
            if (i > 0) add_edge(last_point, p);
            last_point = p;
            if (p.y == p.y) {
                if (p.y < min_y) min_y = p.y;
                if (p.y > max_y) max_y = p.y;
            }
            if (std::isfinite(p.x)) {
                if (p.x < min_x) min_x = p.x;
                if (p.x > max_x) max_x = p.x;
            } else {
                odd_x = true;
            }
        }
        add_edge(last_point, first);
    }
    if (std::isinf(min_y) || std::isinf(max_y)) return;

    const size_t width = canvas.width;
    const size_t height = canvas.height;
    const float fheight = float(height);
    const float fwidth = float(width);
    const float c = fmin_(scale * canvas.clip_bottom, fheight);
    const size_t r0 = to_index(floor_(min_y));
    const size_t r1 = std::min(height, to_index(fmax_(0.0f, fmin_(ceil_(max_y), ceil_(c)))));
    if (r0 >= r1) return;
    mark_fill(canvas, points, r0, r1);

    // One bit per scratch cell written during the current row: between two
    // written cells the coverage is constant, so those runs are handed on
    // without reading the scratch rows cell by cell. The record covers the
    // shape's own columns only (with a margin for the rounding of the
    // crossings), so its cost follows the shape, not the canvas.
    size_t col_lo = 0;
    size_t col_hi = width + 1;
    // A crossing that is not a number lands at 0 or at the width.
    if (!odd_x && odd_edges.size() == 0 && min_x > -1.0e6f && max_x < 1.0e6f) {
        const size_t lo = std::min(to_index(floor_(min_x)), width);
        col_lo = lo > 2 ? lo - 2 : 0;
        col_hi = std::min(width + 1, to_index(max_x) + 3);
        if (col_hi < col_lo) col_hi = col_lo;
    }
    // Rows of the picture lie far apart in memory, so the pixels at a
    // row's ends would each wait for memory when first read. They are
    // fetched a few rows ahead at the columns the last row touched, which
    // move little from row to row: [pf_a0, pf_a1] at the left end and
    // [pf_b0, pf_b1] at the right. A narrow shape spends little time per
    // row, so it fetches more rows ahead (most such shapes, all of them).
    const size_t ahead = col_hi - col_lo < 64 ? 8 : 3;
    const Colour* pixel_rows = canvas.pixels.data();
    size_t pf_a0 = std::min(col_lo, width - 1);
    size_t pf_b1 = std::min(col_hi, width - 1);
    size_t pf_a1 = pf_a0;
    size_t pf_b0 = pf_b1;
    auto prefetch_row = [&](size_t row) {
        const Colour* base = pixel_rows + row * width;
        if (pf_b1 - pf_a0 < 128) {
            for (size_t x = pf_a0; x <= pf_b1; x += 16) __builtin_prefetch(base + x, 1, 3);
        } else {
            const size_t a_end = std::min(pf_a1, pf_a0 + 48);
            for (size_t x = pf_a0; x <= a_end; x += 16) __builtin_prefetch(base + x, 1, 3);
            const size_t b_start = std::max(pf_b0, pf_b1 - 48);
            for (size_t x = b_start; x < pf_b1; x += 16) __builtin_prefetch(base + x, 1, 3);
        }
        __builtin_prefetch(base + pf_b1, 1, 3);
    };
    // The first rows are fetched before the edges are set up, so that
    // their wait overlaps that work.
    for (size_t r = r0; r < r1 && r < r0 + ahead; ++r) prefetch_row(r);

    float* cover = canvas.cover.data();
    float* area = canvas.area.data();

    // The edges in order of their upper end, so that each row tests only
    // the edges spanning it.
    Edge* ev = edges.data();
    const size_t ne = edges.size();
    if (few) {
        // No order needed.
    } else if (ne < 24) {
        for (size_t i = 1; i < ne; ++i) {
            const Edge v = ev[i];
            size_t j = i;
            while (j > 0 && ev[j - 1].ylo > v.ylo) {
                ev[j] = ev[j - 1];
                --j;
            }
            ev[j] = v;
        }
    } else {
        std::sort(ev, ev + ne, [](const Edge& a, const Edge& b) { return a.ylo < b.ylo; });
    }
    SmallList<uint32_t, 160> active;
    size_t next_edge = 0;

    // A narrow shape's rows are walked cell by cell: that costs less than
    // keeping the record.
    const bool narrow = col_hi - col_lo < 48;
    // Rows of two edges take the lean path unless a crossing can be odd
    // or a column does not fit the 32-bit conversion.
    const bool lean = odd_edges.size() == 0 && width < (size_t(1) << 30);
#ifdef TIDEWICK_ROW_LANES
    const bool wide = lean && row_lanes != 0;
    const bool narrow_box = max_x - min_x < 30.0f;
    bool lanes_fit = true;
    const size_t pixel_count = width * height;
#endif
    SmallList<uint64_t, 48> touched;
    touched.resize_zeroed(narrow ? 0 : (col_hi - col_lo + 1 + 63) / 64);
    uint64_t* bits = touched.data();
    auto mark = [bits, col_lo, narrow](size_t x) {
        if (narrow) return;
        const size_t o = x - col_lo;
        bits[o >> 6] |= uint64_t(1) << (o & 63);
    };

    // Each sample line of a row meets an edge at most once, so four lanes
    // of one slot per edge hold every crossing without a capacity check.
    const size_t lane_cap = ne + odd_edges.size();
    SmallList<float, 4 * 48> lane_store;
    lane_store.resize_keep(0);
    if (4 * lane_cap > 4 * 48) lane_store.grow(4 * lane_cap);
    float* lane[4] = {lane_store.data(), lane_store.data() + lane_cap, lane_store.data() + 2 * lane_cap,
                      lane_store.data() + 3 * lane_cap};
    size_t count[4];
    float ys[4];
    float xs[4];
    auto push_crossings = [&](unsigned hit, const float* x4) {
        while (hit != 0) {
            const unsigned k = unsigned(__builtin_ctz(hit));
            hit &= hit - 1;
            lane[k][count[k]++] = x4[k];
        }
    };
    auto add_crossings = [&](const Edge& e, unsigned lane_mask) {
        push_crossings(edge_crossings(e, ys, xs) & lane_mask, xs);
    };
#if defined(__SSE2__)
    RowSlots slots;
#endif
    bool slotted = false;  // the row's crossings are in slots, not in the lanes
    // Rows that cross a line more than twice come in runs; slots pay for
    // themselves only there, so the last such row decides.
    bool sort_ahead = few && lean && n > 16;

    // A monotone outline's crossings, edge by edge: for each row its four
    // lines' crossings with the rising edges, then with the falling ones.
#if defined(__SSE2__)
    SmallList<float, 8 * 64> mono_x;
    if (mono && lean && r1 < (size_t(1) << 24)) {
        mono_x.resize_zeroed(8 * (r1 - r0));
        float* xs0 = mono_x.data();
        const __m128 offsets = _mm_setr_ps(0.125f, 0.375f, 0.625f, 0.875f);
        // Row numbers this small are exact as floats.
        const float fr0 = float(r0);
        const float fr1 = float(r1);
        for (size_t k = 0; k < n; ++k) {
            const Point a = q[k];
            const Point b = q[k + 1];
            if (a.y == b.y) continue;
            const bool rising = a.y < b.y;
            const float lo_y = rising ? a.y : b.y;
            const float hi_y = rising ? b.y : a.y;
            if (!(lo_y < fr1)) continue;
            // The rows that [lo_y, hi_y] meets, within the painted ones.
            const size_t from = lo_y > fr0 ? size_t(int32_t(lo_y)) : r0;
            const size_t to = hi_y < fr1 ? (hi_y > fr0 ? size_t(int32_t(hi_y)) : r0) : r1 - 1;
            const Edge4 e{_mm_set1_ps(a.x), _mm_set1_ps(a.y), _mm_set1_ps(b.y), _mm_set1_ps(b.x - a.x),
                          _mm_set1_ps(b.y - a.y)};
            const __m128 lo = _mm_set1_ps(lo_y);
            const __m128 hi = _mm_set1_ps(hi_y);
            float* chain = xs0 + (rising ? 0 : 4);
            for (size_t r = from; r <= to; ++r) {
                const __m128 y4 = _mm_add_ps(offsets, _mm_set1_ps(float(r)));
                // The half-open rule: lo <= y < hi.
                const __m128 in = _mm_and_ps(_mm_cmple_ps(lo, y4), _mm_cmplt_ps(y4, hi));
                float* at = chain + 8 * (r - r0);
                const __m128 x = crossing_x4(e, y4);
                _mm_storeu_ps(at, _mm_or_ps(_mm_and_ps(in, x), _mm_andnot_ps(in, _mm_loadu_ps(at))));
            }
        }
#ifdef TIDEWICK_ROW_LANES
        if constexpr (HasNarrowRows<PerPixel>) {
            if (wide && narrow_box) {
                per_pixel.narrow_rows(NarrowRows{xs0, r0, r1, c, min_y, max_y, fwidth, width, pixel_count});
                return;
            }
        }
#endif
    } else if (mono) {
        mono = false;
        build_few_edges();
    }
#endif

    for (size_t r = r0; r < r1; ++r) {
        if (r + ahead < r1) prefetch_row(r + ahead);
        const float fr = float(r);
        unsigned lines = 0;
#if defined(__SSE2__)
        // (k + 0.5) / 4 is exact, so the sum is the one rounding per line.
        const __m128 y4 = _mm_add_ps(_mm_setr_ps(0.125f, 0.375f, 0.625f, 0.875f), _mm_set1_ps(fr));
        _mm_storeu_ps(ys, y4);
        // The lines of a row rise, so those above the clip come first.
        lines = unsigned(__builtin_ctz(~unsigned(_mm_movemask_ps(_mm_cmplt_ps(y4, _mm_set1_ps(c))))));
#else
        for (unsigned k = 0; k < 4; ++k) {
            ys[k] = (float(k) + 0.5f) * 0.25f + fr;
            if (ys[k] >= c) break;
            ++lines;
        }
#endif
        if (lines == 0) break;  // every later row lies below the clip too
        for (unsigned k = lines; k < 4; ++k) ys[k] = ys[lines - 1];
        const unsigned lane_mask = (1u << lines) - 1u;
        count[0] = count[1] = count[2] = count[3] = 0;

        const size_t row_base = r * width;
        // The common row of a convex outline: every sample line crosses it
        // twice or not at all, so each line has at most one span and the
        // touched cells gather near the two ends.
        float xa4[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        float xb4[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        unsigned pairs = 0;
        bool simple = false;
#if defined(__SSE2__)
        if (mono) {
            // Each line from the top point down to the bottom one meets
            // one rising and one falling edge, already worked out.
            const float* at = mono_x.data() + 8 * (r - r0);
            _mm_storeu_ps(xa4, _mm_loadu_ps(at));
            _mm_storeu_ps(xb4, _mm_loadu_ps(at + 4));
            pairs = unsigned(_mm_movemask_ps(_mm_and_ps(_mm_cmple_ps(_mm_set1_ps(min_y), y4),
                                                        _mm_cmplt_ps(y4, _mm_set1_ps(max_y))))) &
                    lane_mask;
            simple = true;
        } else {
#endif
        const float y_first = ys[0];
        const float y_last = ys[lines - 1];
        uint32_t* act = active.data();
        size_t na = 0;
        if (few) {
#if defined(__SSE2__)
            const __m128 first4 = _mm_set1_ps(y_first);
            const __m128 last4 = _mm_set1_ps(y_last);
            for (size_t g = 0; g < ne; g += 4) {
                unsigned spans = unsigned(_mm_movemask_ps(_mm_and_ps(_mm_cmple_ps(_mm_load_ps(few_lo + g), last4),
                                                                     _mm_cmpgt_ps(_mm_load_ps(few_hi + g), first4))));
                while (spans != 0) {
                    act[na++] = uint32_t(g + unsigned(__builtin_ctz(spans)));
                    spans &= spans - 1;
                }
            }
#endif
        } else {
            while (next_edge < ne && ev[next_edge].ylo <= y_last) active.push_back(uint32_t(next_edge++));
            // Sample lines only move down, so an edge whose lower end is
            // passed never comes back.
            act = active.data();
            na = active.size();
            for (size_t i = 0; i < na;) {
                if (ev[act[i]].yhi <= y_first) {
                    act[i] = act[--na];
                    continue;
                }
                ++i;
            }
            active.resize_keep(na);
        }

        if (lean && na == 2) {
#if defined(__SSE2__)
            const unsigned ha =
                (few ? edge_crossings(few_edges.e[act[0]], y4, xa4) : edge_crossings(ev[act[0]], ys, xa4)) & lane_mask;
            const unsigned hb =
                (few ? edge_crossings(few_edges.e[act[1]], y4, xb4) : edge_crossings(ev[act[1]], ys, xb4)) & lane_mask;
#else
            const unsigned ha = edge_crossings(ev[act[0]], ys, xa4) & lane_mask;
            const unsigned hb = edge_crossings(ev[act[1]], ys, xb4) & lane_mask;
#endif
            if (ha == hb) {
                simple = true;
                pairs = ha;
            } else {
                push_crossings(ha, xa4);
                push_crossings(hb, xb4);
            }
        } else {
            bool gathered = false;
#if defined(__SSE2__)
            // The usual many-crossing row of a few-point outline: sorted as
            // gathered, four lines at once.
            if (sort_ahead) {
                const __m128i lanes = _mm_cmplt_epi32(_mm_setr_epi32(0, 1, 2, 3), _mm_set1_epi32(int32_t(lines)));
                gathered = slot_crossings(few_edges.e, act, na, y4, lanes, slots);
                slotted = gathered;
                if (gathered) {
                    const unsigned two = unsigned(_mm_movemask_ps(_mm_castsi128_ps(
                        _mm_cmpeq_epi32(slots.count, _mm_set1_epi32(2)))));
                    const unsigned none = unsigned(_mm_movemask_ps(_mm_castsi128_ps(
                        _mm_cmpeq_epi32(slots.count, _mm_setzero_si128()))));
                    if ((two | none) == 15) {
                        simple = true;
                        pairs = two;
                        if (two != 0) {
                            _mm_storeu_si128(reinterpret_cast<__m128i*>(xa4), total_order_key4(slots.key[0]));
                            _mm_storeu_si128(reinterpret_cast<__m128i*>(xb4), total_order_key4(slots.key[1]));
                        }
                        slotted = false;
                        sort_ahead = false;
                    }
                }
            }
            if (gathered) {
                // Done above.
            } else if (few) {
                for (size_t i = 0; i < na; ++i) {
                    push_crossings(edge_crossings(few_edges.e[act[i]], y4, xs) & lane_mask, xs);
                }
            } else
#endif
            for (size_t i = 0; i < na; ++i) add_crossings(ev[act[i]], lane_mask);
            for (size_t i = 0; i < odd_edges.size(); ++i) add_crossings(odd_edges.data()[i], lane_mask);
            if (lean && !gathered) {
                simple = true;
                for (unsigned k = 0; k < lines; ++k) {
                    if (count[k] == 2) {
                        pairs |= 1u << k;
                        xa4[k] = lane[k][0];
                        xb4[k] = lane[k][1];
                    } else if (count[k] != 0) {
                        simple = false;
                    }
                }
                if (!simple) sort_ahead = few;
            }
        }
#if defined(__SSE2__)
        }
#endif
        if (simple) {
            {
                TwoSpans sp;
                const unsigned taken = two_edge_spans(xa4, xb4, fwidth, sp) & pairs;
                if (taken == 0) continue;
#ifdef TIDEWICK_ROW_LANES
                if (wide && lanes_fit) {
                    // A row of a narrow shape: all its cells at once, no
                    // scratch rows.
                    alignas(32) float cv[16];
                    const RowCells rc = row_coverage(sp, taken, cv);
                    // A wide shape whose rows have grown too wide for the
                    // lanes keeps to the scratch rows.
                    lanes_fit = rc.count != 0 || narrow_box;
                    if (rc.count != 0) {
                        pf_a0 = pf_a1 = std::min(rc.base, width - 1);
                        pf_b0 = pf_b1 = std::min(rc.top, width - 1);
                        if constexpr (HasCells<PerPixel>) {
                            if (row_base + rc.base + rc.count <= pixel_count) {
                                per_pixel.cells(row_base + rc.base, rc.base, r, rc.count, cv);
                                continue;
                            }
                        }
                        const size_t end = std::min(rc.count, width - rc.base);
                        for (size_t j = 0; j < end; ++j) {
                            const float v = cv[j];
                            if (v > 0.004f) per_pixel(row_base + rc.base + j, rc.base + j, r, v < 1.0f ? v : 1.0f);
                        }
                        continue;
                    }
                }
#endif
                size_t l0 = SIZE_MAX, l1 = 0, q0 = SIZE_MAX, q1 = 0;
                for (unsigned k = 0; k < lines; ++k) {
                    if (!((taken >> k) & 1u)) continue;
                    const size_t ia = size_t(sp.ia[k]);
                    const size_t ib = size_t(sp.ib[k]);
                    if (ia == ib) {
                        area[ia] += sp.inside[k];
                    } else {
                        area[ia] += sp.first[k];
                        cover[ia + 1] += 0.25f;
                        cover[ib] += -0.25f;
                        area[ib] += sp.last[k];
                    }
                    l0 = std::min(l0, ia);
                    l1 = std::max(l1, ia + 1);
                    q0 = std::min(q0, ib);
                    q1 = std::max(q1, ib);
                }
                // Every written cell lies in [l0, l1] or [q0, q1]; the cells
                // between hold zero, so their coverage is the running sum.
                l1 = std::min(l1, q1);
                pf_a0 = std::min(l0, width - 1);
                pf_a1 = std::min(l1, width - 1);
                pf_b0 = std::min(q0, width - 1);
                pf_b1 = std::min(q1, width - 1);
                float acc = 0.0f;
                auto walk = [&](size_t from, size_t to) {
                    for (size_t x = from; x <= to; ++x) {
                        acc += cover[x];
                        const float v = area[x] + acc;
                        cover[x] = 0.0f;
                        area[x] = 0.0f;
                        if (x < width && v > 0.004f) per_pixel(row_base + x, x, r, v < 1.0f ? v : 1.0f);
                    }
                };
                if (q0 <= l1 + 1) {
                    walk(l0, q1);
                } else {
                    walk(l0, l1);
                    const size_t x0 = l1 + 1;
                    const size_t x1 = std::min(q0, width);
                    if (acc > 0.004f && x0 < x1) {
                        const float v = acc < 1.0f ? acc : 1.0f;
                        if constexpr (HasRun<PerPixel>) {
                            per_pixel.run(row_base + x0, x0, r, x1 - x0, v);
                        } else {
                            for (size_t xi = x0; xi < x1; ++xi) per_pixel(row_base + xi, xi, r, v);
                        }
                    }
                    walk(q0, q1);
                }
                cover[q1 + 1] = 0.0f;
                continue;
            }
        }

        bool any = false;
        size_t min_col = SIZE_MAX;
        size_t max_col = 0;
        // Lines in order, pairs in order: the scratch sums add up exactly
        // as they would line by line.
#if defined(__SSE2__)
        if (slotted) {
            // Each pair of slots is a span per line, worked out for the four
            // lines at once by the one-line rule's operations.
            alignas(16) int32_t sa[4][4];
            alignas(16) int32_t sb[4][4];
            alignas(16) float s_inside[4][4];
            alignas(16) float s_first[4][4];
            alignas(16) float s_last[4][4];
            unsigned order = 0;  // bit 4 * line + pair: a span to add
            for (unsigned p = 0; p < 4; ++p) {
                const __m128i has = _mm_cmpgt_epi32(slots.count, _mm_set1_epi32(int32_t(2 * p + 1)));
                if (_mm_movemask_epi8(has) == 0) break;
                const __m128 a = _mm_castsi128_ps(total_order_key4(slots.key[2 * p]));
                const __m128 b = _mm_castsi128_ps(total_order_key4(slots.key[2 * p + 1]));
                const SpanLanes l = cut_spans(a, b, fwidth);
                const unsigned v = unsigned(_mm_movemask_ps(_mm_and_ps(_mm_castsi128_ps(has), l.taken)));
                order |= ((v | v << 3 | v << 6 | v << 9) & 0x1111u) << p;
                _mm_store_si128(reinterpret_cast<__m128i*>(sa[p]), l.ia);
                _mm_store_si128(reinterpret_cast<__m128i*>(sb[p]), l.ib);
                _mm_store_ps(s_inside[p], l.inside);
                _mm_store_ps(s_first[p], l.first);
                _mm_store_ps(s_last[p], l.last);
            }
            any = order != 0;
            while (order != 0) {
                const unsigned t = unsigned(__builtin_ctz(order));
                order &= order - 1;
                const unsigned k = t >> 2;
                const unsigned p = t & 3u;
                const size_t ia = size_t(sa[p][k]);
                const size_t ib = size_t(sb[p][k]);
                if (ia == ib) {
                    area[ia] += s_inside[p][k];
                    mark(ia);
                } else {
                    area[ia] += s_first[p][k];
                    cover[ia + 1] += 0.25f;
                    cover[ib] += -0.25f;
                    area[ib] += s_last[p][k];
                    mark(ia);
                    mark(ib);
                }
                if (ia < min_col) min_col = ia;
                if (ib > max_col) max_col = ib;
            }
        } else
#endif
        for (unsigned k = 0; k < lines; ++k) {
            const size_t nc = count[k];
            if (nc < 2) continue;
            float* cx = lane[k];
            if (nc == 2) {
                if (total_order_key(cx[0]) > total_order_key(cx[1])) std::swap(cx[0], cx[1]);
            } else {
                sort_crossings(cx, nc);
            }
            for (size_t j = 0; j + 1 < nc; j += 2) {
                // Not a number gives 0 and the width.
                const float xa = cx[j] > 0.0f ? cx[j] : 0.0f;
                const float xb = cx[j + 1] < fwidth ? cx[j + 1] : fwidth;
                if (!(xa < xb)) continue;
                const size_t ia = size_t(xa);
                const size_t ib = size_t(xb);
                if (ia == ib) {
                    area[ia] += (xb - xa) * 0.25f;
                    mark(ia);
                } else {
                    area[ia] += ((float(ia) + 1.0f) - xa) * 0.25f;
                    cover[ia + 1] += 0.25f;
                    cover[ib] += -0.25f;
                    area[ib] += (xb - float(ib)) * 0.25f;
                    mark(ia);
                    mark(ib);
                }
                any = true;
                if (ia < min_col) min_col = ia;
                if (ib > max_col) max_col = ib;
            }
        }
        slotted = false;
        if (!any) continue;
        pf_a0 = pf_a1 = std::min(min_col, width - 1);
        pf_b0 = pf_b1 = std::min(max_col, width - 1);

        float acc = 0.0f;
        if (narrow) {
            for (size_t x = min_col; x <= max_col; ++x) {
                acc += cover[x];
                const float v = area[x] + acc;
                cover[x] = 0.0f;
                area[x] = 0.0f;
                if (x < width && v > 0.004f) per_pixel(row_base + x, x, r, v < 1.0f ? v : 1.0f);
            }
            cover[max_col + 1] = 0.0f;
            continue;
        }
        // A span's first cell is marked but not the next one, whose cover
        // it also moves: each marked cell is walked with the one after it.
        size_t next = min_col;  // the first cell not walked yet
        for (size_t w = (min_col - col_lo) >> 6; w <= ((max_col - col_lo) >> 6); ++w) {
            uint64_t word = bits[w];
            bits[w] = 0;
            while (word != 0) {
                const size_t x = col_lo + (w << 6) + size_t(__builtin_ctzll(word));
                word &= word - 1;
                if (x > next && acc > 0.004f) {
                    // The cells since the last walked one all hold zero, so
                    // their coverage is the running sum.
                    const size_t x1 = std::min(x, width);
                    if (next < x1) {
                        const float v = acc < 1.0f ? acc : 1.0f;
                        if constexpr (HasRun<PerPixel>) {
                            per_pixel.run(row_base + next, next, r, x1 - next, v);
                        } else {
                            for (size_t xi = next; xi < x1; ++xi) per_pixel(row_base + xi, xi, r, v);
                        }
                    }
                }
                auto cell = [&](size_t xc) {
                    acc += cover[xc];
                    const float v = area[xc] + acc;
                    cover[xc] = 0.0f;
                    area[xc] = 0.0f;
                    if (xc < width && v > 0.004f) per_pixel(row_base + xc, xc, r, v < 1.0f ? v : 1.0f);
                };
                if (x >= next) cell(x);
                cell(x + 1);
                next = x + 2;
            }
        }
        cover[max_col + 1] = 0.0f;
    }
}

// The polygon in one colour, shaded by the canvas tint and blended with
// the given alpha.
void fill_polygon(Canvas& canvas, std::span<const Point> points, Colour colour, float alpha);

// The rectangle with corners (x, y) and (x + w, y + h), alpha 1.
void fill_rect(Canvas& canvas, float x, float y, float w, float h, Colour colour);
