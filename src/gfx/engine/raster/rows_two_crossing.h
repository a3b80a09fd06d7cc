#pragma once
// Two-crossing rows: chosen when every sample line of a row in use crosses
// the outline twice or not at all, which is every row of a convex outline
// and most rows of any other. They exist because such a row has at most
// one span per line: no sort, no record of touched cells, and the cells
// between the spans' two ends take the running sum as one run.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "gfx/engine/raster/coverage.h"
#include "gfx/engine/raster/crossings.h"
#include "gfx/engine/raster/hand_off.h"
#include "gfx/engine/raster/rows_narrow.h"
#include "gfx/engine/raster/spans.h"

namespace raster_detail {

template <class PerPixel>
RASTER_STAGE void two_crossing_row(PerPixel& per_pixel, const PixelRow& row, const SampleLines& lines,
                                   const TwoCrossings& two, float fwidth, const ScratchRows& s, LaneRows& lr) {
    TwoSpans sp;
    const unsigned taken = two_edge_spans(two.xa, two.xb, fwidth, sp) & two.pairs;
    if (taken == 0) return;
#ifdef TIDEWICK_ROW_LANES
    if (row_in_lanes(per_pixel, row, sp, taken, lr)) return;
#else
    (void)lr;
#endif
    size_t l0 = SIZE_MAX, l1 = 0, q0 = SIZE_MAX, q1 = 0;
    for (unsigned k = 0; k < lines.lines; ++k) {
        if (!((taken >> k) & 1u)) continue;
        const size_t ia = size_t(sp.ia[k]);
        const size_t ib = size_t(sp.ib[k]);
        add_span(s, ia, ib, sp.inside[k], sp.first[k], sp.last[k]);
        l0 = std::min(l0, ia);
        l1 = std::max(l1, ia + 1);
        q0 = std::min(q0, ib);
        q1 = std::max(q1, ib);
    }
    // Every written cell lies in [l0, l1] or [q0, q1]; the cells between
    // hold zero, so their coverage is the running sum.
    l1 = std::min(l1, q1);
    float acc = 0.0f;
    if (q0 <= l1 + 1) {
        walk_cells(per_pixel, row, s, l0, q1, acc);
    } else {
        walk_cells(per_pixel, row, s, l0, l1, acc);
        const size_t x0 = l1 + 1;
        const size_t x1 = std::min(q0, row.width);
        if (acc > 0.004f && x0 < x1) hand_run(per_pixel, row, x0, x1, acc < 1.0f ? acc : 1.0f);
        walk_cells(per_pixel, row, s, q0, q1, acc);
    }
    s.cover[q1 + 1] = 0.0f;
}

}  // namespace raster_detail
