#pragma once
// Where a row's four sample lines cross the outline: the lines themselves,
// the edges that span them, each edge's crossings with them, and the lists
// of crossings per line in total order.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "gfx/engine/lanes.h"
#include "gfx/engine/raster/outline.h"

namespace raster_detail {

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

// The sample lines of pixel row r at r + 0.125, 0.375, 0.625 and 0.875:
// `lines` of them lie above the clip, the first ones (0 when the row and
// all later ones lie below it). Past those, ys repeats the last line in
// use, and y4 holds the lines themselves.
struct SampleLines {
    float ys[4];
#if defined(__SSE2__)
    lanes::F4 y4;
#endif
    unsigned lines;
    unsigned mask;  // bit k for each line k in use
};
RASTER_STAGE void sample_lines(size_t r, float clip, SampleLines& s) {
    const float fr = float(r);
    s.lines = 0;
#if defined(__SSE2__)
    using namespace lanes;
    // (k + 0.5) / 4 is exact, so the sum is the one rounding per line.
    s.y4 = f4(0.125f, 0.375f, 0.625f, 0.875f) + splat(fr);
    store(s.ys, s.y4);
    // The lines of a row rise, so those above the clip come first.
    s.lines = unsigned(__builtin_ctz(~bits(s.y4 < splat(clip))));
#else
    for (unsigned k = 0; k < 4; ++k) {
        s.ys[k] = (float(k) + 0.5f) * 0.25f + fr;
        if (s.ys[k] >= clip) break;
        ++s.lines;
    }
#endif
    if (s.lines == 0) return;
    for (unsigned k = s.lines; k < 4; ++k) s.ys[k] = s.ys[s.lines - 1];
    s.mask = (1u << s.lines) - 1u;
}

// The crossings of one edge with up to four sample lines ys[0..3]: the
// lines it crosses by the half-open rule (bit k for line k), and where.
// Each lane is the same IEEE operation as the one-line formula, so the
// values are identical.
RASTER_STAGE unsigned edge_crossings(const Edge& e, const float* ys, float* xs) {
#if defined(__SSE2__)
    using namespace lanes;
    const F4 y = load(ys);
    const unsigned hit = bits((splat(e.y0) <= y) ^ (splat(e.y1) <= y));
    if (hit == 0) return 0;
    const F4 q = (y - splat(e.y0)) / splat(e.dy);
    store(xs, splat(e.x0) + splat(e.dx) * q);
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
// The same for an edge held in four lanes: the lines y that it crosses,
// where, and both.
RASTER_STAGE lanes::M4 crosses4(const Edge4& e, lanes::F4 y) { return (e.y0 <= y) ^ (e.y1 <= y); }
RASTER_STAGE lanes::F4 crossing_x4(const Edge4& e, lanes::F4 y) { return e.x0 + e.dx * ((y - e.y0) / e.dy); }
RASTER_STAGE unsigned edge_crossings(const Edge4& e, lanes::F4 y, float* xs) {
    const unsigned hit = lanes::bits(crosses4(e, y));
    if (hit == 0) return 0;
    lanes::store(xs, crossing_x4(e, y));
    return hit;
}
#endif

// A row whose sample lines each cross the outline twice or not at all:
// line k's two crossings xa[k] and xb[k] (in either order) for each line
// k of pairs.
struct TwoCrossings {
    float xa[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float xb[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    unsigned pairs = 0;
};

// The edges whose vertical range meets the sample lines from y_first to
// y_last, as indices into the outline's edges: act[0..na).
struct ActiveEdges {
    const uint32_t* act;
    size_t na;
};
#if defined(__SSE2__)
// A few-point outline: each group of four ranges is compared at once.
RASTER_STAGE ActiveEdges few_active_edges(const OutlineEdges& o, size_t ne, float y_first, float y_last,
                                          uint32_t* act) {
    using namespace lanes;
    const F4 first4 = splat(y_first);
    const F4 last4 = splat(y_last);
    size_t na = 0;
    for (size_t g = 0; g < ne; g += 4) {
        unsigned spans = bits((load_aligned(o.few_lo + g) <= last4) & (load_aligned(o.few_hi + g) > first4));
        while (spans != 0) {
            act[na++] = uint32_t(g + unsigned(__builtin_ctz(spans)));
            spans &= spans - 1;
        }
    }
    return {act, na};
}
#endif
// A sorted edge list: the edges whose upper end the lines have reached are
// taken in, those whose lower end they have passed let go (sample lines
// only move down, so such an edge never comes back).
RASTER_STAGE ActiveEdges sweep_active_edges(const Edge* ev, size_t ne, size_t& next_edge, float y_first, float y_last,
                                            SmallList<uint32_t, 160>& active) {
    while (next_edge < ne && ev[next_edge].ylo <= y_last) active.push_back(uint32_t(next_edge++));
    uint32_t* act = active.data();
    size_t na = active.size();
    for (size_t i = 0; i < na;) {
        if (ev[act[i]].yhi <= y_first) {
            act[i] = act[--na];
            continue;
        }
        ++i;
    }
    active.resize_keep(na);
    return {act, na};
}

// The crossings of a row listed per sample line, unsorted. Each sample
// line of a row meets an edge at most once, so four lanes of one slot per
// edge hold every crossing without a capacity check.
struct LineCrossings {
    SmallList<float, 4 * 48> store;
    float* lane[4];
    size_t count[4];

    RASTER_STAGE explicit LineCrossings(size_t edge_count) {
        store.resize_keep(0);
        if (4 * edge_count > 4 * 48) store.grow(4 * edge_count);
        for (size_t k = 0; k < 4; ++k) lane[k] = store.data() + k * edge_count;
    }
    RASTER_STAGE void clear() { count[0] = count[1] = count[2] = count[3] = 0; }
    // x4[k] for each line k of hit.
    RASTER_STAGE void push(unsigned hit, const float* x4) {
        while (hit != 0) {
            const unsigned k = unsigned(__builtin_ctz(hit));
            hit &= hit - 1;
            lane[k][count[k]++] = x4[k];
        }
    }
};

#if defined(__SSE2__)
// A monotone outline's crossings, edge by edge: for each row from r0 its
// four lines' crossings with the rising edges, then with the falling ones,
// 8 floats a row in xs (zero where no edge crosses).
RASTER_STAGE void monotone_crossings(const OutlineEdges& o, const OutlineShape& s, const PaintedRows& rows,
                                     float* xs) {
    using namespace lanes;
    const Point* q = o.scaled.p;
    const F4 offsets = f4(0.125f, 0.375f, 0.625f, 0.875f);
    // Row numbers this small are exact as floats.
    const float fr0 = float(rows.r0);
    const float fr1 = float(rows.r1);
    for (size_t k = 0; k < s.n; ++k) {
        const Point a = q[k];
        const Point b = q[k + 1];
        if (a.y == b.y) continue;
        const bool rising = a.y < b.y;
        const float lo_y = rising ? a.y : b.y;
        const float hi_y = rising ? b.y : a.y;
        if (!(lo_y < fr1)) continue;
        // The rows that [lo_y, hi_y] meets, within the painted ones.
        const size_t from = lo_y > fr0 ? size_t(int32_t(lo_y)) : rows.r0;
        const size_t to = hi_y < fr1 ? (hi_y > fr0 ? size_t(int32_t(hi_y)) : rows.r0) : rows.r1 - 1;
        const Edge4 e{splat(a.x), splat(a.y), splat(b.y), splat(b.x - a.x), splat(b.y - a.y)};
        const F4 lo = splat(lo_y);
        const F4 hi = splat(hi_y);
        float* chain = xs + (rising ? 0 : 4);
        for (size_t r = from; r <= to; ++r) {
            const F4 y4 = offsets + splat(float(r));
            // The half-open rule: lo <= y < hi.
            const M4 in = (lo <= y4) & (y4 < hi);
            float* at = chain + 8 * (r - rows.r0);
            store(at, select(in, crossing_x4(e, y4), load(at)));
        }
    }
}
#endif

}  // namespace raster_detail
