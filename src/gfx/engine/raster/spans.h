#pragma once
// The spans of a row's sample lines: each pair of crossings, cut to 0 and
// the width, as the cells of its two ends and the parts of coverage it
// leaves in them. One helper serves the two-crossing rows, the slotted
// rows and the narrow fills, four lines at once.
#include <cstdint>

#include "gfx/engine/lanes.h"
#include "gfx/engine/raster/crossings.h"

namespace raster_detail {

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
// span is left.
struct SpanLanes {
    lanes::F4 lo, hi;
    lanes::I4 ia, ib;
    lanes::F4 inside, first, last;
    lanes::M4 taken;
};
LANES_INLINE SpanLanes cut_spans(lanes::F4 first, lanes::F4 second, float fwidth) {
    using namespace lanes;
    const F4 w = splat(fwidth);
    SpanLanes s;
    s.lo = keep(first > splat(0.0f), first);
    s.hi = select(second < w, second, w);
    s.ia = to_i32(s.lo);
    s.ib = to_i32(s.hi);
    const F4 quarter = splat(0.25f);
    s.inside = (s.hi - s.lo) * quarter;
    s.first = ((to_f32(s.ia) + splat(1.0f)) - s.lo) * quarter;
    s.last = (s.hi - to_f32(s.ib)) * quarter;
    s.taken = s.lo < s.hi;
    return s;
}
// The same for two crossings per line in either order.
LANES_INLINE SpanLanes span_lanes(lanes::F4 va, lanes::F4 vb, float fwidth) {
    using namespace lanes;
    const M4 swap = key_of(va) > key_of(vb);
    return cut_spans(select(swap, vb, va), select(swap, va, vb), fwidth);
}
#endif

RASTER_STAGE unsigned two_edge_spans(const float* a, const float* b, float fwidth, TwoSpans& s) {
#if defined(__SSE2__)
    using namespace lanes;
    const SpanLanes l = span_lanes(load(a), load(b), fwidth);
    store(s.ia, l.ia);
    store(s.ib, l.ib);
    store(s.inside, l.inside);
    store(s.first, l.first);
    store(s.last, l.last);
    return bits(l.taken);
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

}  // namespace raster_detail
