#pragma once
// The first stage of a fill: the outline scaled to pixels once, its
// bounds, its edges and whether it is monotone; from those the rows and
// the columns the fill can touch.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "gfx/engine/canvas.h"
#include "gfx/engine/lanes.h"

struct Point {
    float x = 0.0f;
    float y = 0.0f;
};

// The stages of the rasteriser are split out for reading, not for the
// compiler: each is inlined into the one fill, as if written there.
#define RASTER_STAGE __attribute__((always_inline)) inline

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

#if defined(__SSE2__)
// An edge's first end, the height of its second end and its extent, each
// in all four lanes.
struct Edge4 {
    lanes::F4 x0, y0, y1, dx, dy;
};
#endif

// The edges of the outline and its scaled points. An outline of a few
// finite points, the common case, keeps its edges' vertical ranges side by
// side, so that each row finds the edges that span it with a few
// comparisons instead of a sorted walk; any other keeps an edge list,
// sorted by upper end. The arrays are left unset: only what is stored is
// read.
struct OutlineEdges {
    SmallList<Edge, 160> edges;  // the sorted list; with few points, only its size counts
    // Edges with an end that is not a number: tested on every row by the
    // plain rule (a comparison with it is false).
    SmallList<Edge, 8> odd_edges;
#if defined(__SSE2__)
    static constexpr size_t few_max = 64;
    alignas(16) float few_lo[few_max];
    alignas(16) float few_hi[few_max];
    // The few edges with each value in all four lanes, ready for the
    // crossings of a row's four sample lines.
    union Edge4Store {
        Edge4 e[few_max];
        Edge4Store() {}
    } few_edges;
    // Scaled points as x, y pairs, the first repeated at the end.
    union Scaled {
        alignas(16) Point p[few_max + 2];
        Scaled() {}
    } scaled;
#endif
};

// What the scaling found out about the outline.
struct OutlineShape {
    size_t n = 0;  // points
    float min_y = 3.4028235e38f;
    float max_y = -3.4028235e38f;
    float min_x = 3.4028235e38f;
    float max_x = -3.4028235e38f;
    bool odd_x = false;  // an x that is not a finite number
    bool few = false;    // a few finite points, edges in OutlineEdges' lanes
    // Of those, an outline that falls from its top point to its bottom one
    // on one side and rises back on the other (every convex one): each
    // sample line between meets exactly one edge of each kind.
    bool mono = false;
};

// A monotone outline (points q[0..n], q[n] = q[0]) turns from falling to
// rising and back once each.
RASTER_STAGE bool is_monotone(const Point* q, size_t n) {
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
    return turns == 2;
}

#if defined(__SSE2__)
// The lane copies of a few-point outline's edges. Horizontal edges never
// cross; the edge list just counts the others.
RASTER_STAGE void build_few_edges(OutlineEdges& o, size_t n) {
    using namespace lanes;
    const Point* q = o.scaled.p;
    size_t m = 0;
    for (size_t k = 0; k < n; ++k) {
        const Point a = q[k];
        const Point b = q[k + 1];
        if (a.y == b.y) continue;
        o.few_lo[m] = a.y < b.y ? a.y : b.y;
        o.few_hi[m] = a.y < b.y ? b.y : a.y;
        o.few_edges.e[m] = Edge4{splat(a.x), splat(a.y), splat(b.y), splat(b.x - a.x), splat(b.y - a.y)};
        ++m;
    }
    o.edges.resize_keep(m);
    // Padding that spans no row.
    for (size_t k = m; k % 4 != 0; ++k) {
        o.few_lo[k] = 3.4028235e38f;
        o.few_hi[k] = -3.4028235e38f;
    }
}

// Two scaled points stored, their values tested and taken into the bounds.
RASTER_STAGE void take_scaled(Point* at, lanes::F4 v, lanes::M4& finite, lanes::F4& lo4, lanes::F4& hi4) {
    using namespace lanes;
    store_aligned(reinterpret_cast<float*>(at), v);
    finite = finite & ((v - v) == splat(0.0f));
    lo4 = min(lo4, v);
    hi4 = max(hi4, v);
}

// Scales up to few_max points two at a time, with their bounds; the
// outline counts as few when every value is finite. A monotone one needs
// no edge lanes.
RASTER_STAGE void scale_few_points(std::span<const Point> points, float scale, OutlineEdges& o, OutlineShape& s) {
    using namespace lanes;
    const size_t n = points.size();
    Point* q = o.scaled.p;
    const F4 s4 = splat(scale);
    F4 lo4 = splat(3.4028235e38f);
    F4 hi4 = splat(-3.4028235e38f);
    M4 finite = all_lanes();
    size_t i = 0;
    for (; i + 2 <= n; i += 2) {
        take_scaled(q + i, load(reinterpret_cast<const float*>(points.data() + i)) * s4, finite, lo4, hi4);
    }
    if (i < n) take_scaled(q + i, f4(points[i].x, points[i].y, points[0].x, points[0].y) * s4, finite, lo4, hi4);
    if (bits(finite) != 15) return;
    s.few = true;
    alignas(16) float lo[4];
    alignas(16) float hi[4];
    store_aligned(lo, lo4);
    store_aligned(hi, hi4);
    s.min_x = std::min(lo[0], lo[2]);
    s.min_y = std::min(lo[1], lo[3]);
    s.max_x = std::max(hi[0], hi[2]);
    s.max_y = std::max(hi[1], hi[3]);
    q[n] = q[0];
    s.mono = is_monotone(q, n);
    if (!s.mono) build_few_edges(o, n);
}
#endif

// Scales any outline point by point into an edge list, with its bounds.
RASTER_STAGE void scale_points(std::span<const Point> points, float scale, OutlineEdges& o, OutlineShape& s) {
    auto add_edge = [&o](Point a, Point b) {
        const Edge edge{a.x, a.y, b.y, b.x - a.x, b.y - a.y, a.y < b.y ? a.y : b.y, a.y < b.y ? b.y : a.y};
        if (!(a.y == a.y) || !(b.y == b.y)) {
            o.odd_edges.push_back(edge);
        } else if (a.y != b.y) {
            o.edges.push_back(edge);
        }
    };
    const size_t n = points.size();
    const Point first{points[0].x * scale, points[0].y * scale};
    Point last_point = first;
    for (size_t i = 0; i < n; ++i) {
        const Point p = i == 0 ? first : Point{points[i].x * scale, points[i].y * scale};
        if (i > 0) add_edge(last_point, p);
        last_point = p;
        if (p.y == p.y) {
            if (p.y < s.min_y) s.min_y = p.y;
            if (p.y > s.max_y) s.max_y = p.y;
        }
        if (std::isfinite(p.x)) {
            if (p.x < s.min_x) s.min_x = p.x;
            if (p.x > s.max_x) s.max_x = p.x;
        } else {
            s.odd_x = true;
        }
    }
    add_edge(last_point, first);
}

// The outline (3 or more points) in pixel units: its edges and shape.
RASTER_STAGE OutlineShape scale_outline(std::span<const Point> points, float scale, OutlineEdges& o) {
    OutlineShape s;
    s.n = points.size();
#if defined(__SSE2__)
    if (s.n <= OutlineEdges::few_max) scale_few_points(points, scale, o, s);
#endif
    if (!s.few) scale_points(points, scale, o, s);
    return s;
}

// The edge list in order of the edges' upper ends, so that each row tests
// only the edges spanning it. A few-point outline needs no order.
RASTER_STAGE void sort_edges(OutlineEdges& o, const OutlineShape& s) {
    if (s.few) return;
    Edge* ev = o.edges.data();
    const size_t ne = o.edges.size();
    if (ne < 24) {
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
}

// The pixel rows [r0, r1) that the outline can paint, and the clip in
// pixel units: sample lines at or below it are left out.
struct PaintedRows {
    size_t r0 = 0;
    size_t r1 = 0;
    float clip = 0.0f;
};
RASTER_STAGE PaintedRows painted_rows(const Canvas& canvas, const OutlineShape& s) {
    const size_t height = canvas.height;
    PaintedRows rows;
    rows.clip = fmin_(canvas.scale * canvas.clip_bottom, float(height));
    rows.r0 = to_index(floor_(s.min_y));
    rows.r1 = std::min(height, to_index(fmax_(0.0f, fmin_(ceil_(s.max_y), ceil_(rows.clip)))));
    return rows;
}

// The scratch cells [lo, hi] that the outline's spans can reach: its own
// columns (with a margin for the rounding of the crossings), or the whole
// row when a crossing can be odd (one that is not a number lands at 0 or
// at the width).
struct ShapeColumns {
    size_t lo = 0;
    size_t hi = 0;
};
RASTER_STAGE ShapeColumns shape_columns(const OutlineEdges& o, const OutlineShape& s, size_t width) {
    ShapeColumns cols{0, width + 1};
    if (!s.odd_x && o.odd_edges.size() == 0 && s.min_x > -1.0e6f && s.max_x < 1.0e6f) {
        const size_t lo = std::min(to_index(floor_(s.min_x)), width);
        cols.lo = lo > 2 ? lo - 2 : 0;
        cols.hi = std::min(width + 1, to_index(s.max_x) + 3);
        if (cols.hi < cols.lo) cols.hi = cols.lo;
    }
    return cols;
}

}  // namespace raster_detail
