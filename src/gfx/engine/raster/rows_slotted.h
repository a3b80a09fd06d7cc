#pragma once
// Slotted rows: chosen for the rows of a few-point outline that follow a
// row which crossed a line more than twice (from the first row on when it
// has more than 16 points), as long as at most eight edges cross the row.
// They exist because such rows come in runs (a jagged or wavy outline):
// the crossings of all four lines are sorted together in lanes, one slot
// per edge, as they are gathered, which costs less than sorting four
// lists.
#include <cstddef>
#include <cstdint>

#include "gfx/engine/lanes.h"
#include "gfx/engine/raster/coverage.h"
#include "gfx/engine/raster/crossings.h"
#include "gfx/engine/raster/spans.h"

#if defined(__SSE2__)

namespace raster_detail {

// The crossings of a row's four sample lines held as keys, a lane per
// line: slot j of lane k is line k's j-th crossing in total order, and
// slots past a line's count hold the largest key.
constexpr size_t row_slots = 8;
struct RowSlots {
    lanes::I4 key[row_slots];
    lanes::I4 count;
};

// The first m slots sorted lane by lane, by the smallest sorting network
// for 4, 6 or 8 slots (the others hold the largest key).
RASTER_STAGE void sort_slots(lanes::I4* k, size_t m) {
    using lanes::order_keys;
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
}

// The crossings of the listed edges with the sample lines y in use (the
// lanes of in_use) into s; false when more edges cross than there are
// slots. The values are those of edge_crossings.
RASTER_STAGE bool gather_slots(const Edge4* edges, const ActiveEdges& a, lanes::F4 y, lanes::M4 in_use,
                               RowSlots& s) {
    using namespace lanes;
    const I4 pad = splat(INT32_MAX);
    I4 count = splat(0);
    // One slot per crossing edge, its lines' keys and the largest key
    // elsewhere; sorting the slots lane by lane sorts each line.
    I4* k = s.key;
    for (size_t j = 0; j < row_slots; ++j) k[j] = pad;
    size_t m = 0;
    for (size_t i = 0; i < a.na; ++i) {
        const Edge4& e = edges[a.act[i]];
        const M4 hit = in_use & crosses4(e, y);
        if (!any(hit)) continue;
        if (m == row_slots) return false;
        k[m++] = select(hit, key_of(crossing_x4(e, y)), pad);
        count = plus_one_where(hit, count);
    }
    s.count = count;
    sort_slots(k, m);
    return true;
}

// Slots in which each line has two crossings or none make a two-crossing
// row; false otherwise.
RASTER_STAGE bool slots_as_two_crossings(const RowSlots& s, TwoCrossings& two) {
    using namespace lanes;
    const unsigned pairs = bits(s.count == splat(2));
    const unsigned none = bits(s.count == splat(0));
    if ((pairs | none) != 15) return false;
    two.pairs = pairs;
    if (pairs != 0) {
        store(two.xa, float_of_key(s.key[0]));
        store(two.xb, float_of_key(s.key[1]));
    }
    return true;
}

// The spans of a slotted row added to the scratch rows, lines in order and
// pairs in order, so that the sums add up exactly as they would line by
// line.
RASTER_STAGE SpannedCells add_slotted_spans(const RowSlots& slots, float fwidth, const ScratchRows& s,
                                            const CellMarks& marks) {
    using namespace lanes;
    // Each pair of slots is a span per line, worked out for the four
    // lines at once by the one-line rule's operations.
    alignas(16) int32_t sa[4][4];
    alignas(16) int32_t sb[4][4];
    alignas(16) float s_inside[4][4];
    alignas(16) float s_first[4][4];
    alignas(16) float s_last[4][4];
    unsigned order = 0;  // bit 4 * line + pair: a span to add
    for (unsigned p = 0; p < 4; ++p) {
        const M4 has = slots.count > splat(int32_t(2 * p + 1));
        if (!any(has)) break;
        const SpanLanes l = cut_spans(float_of_key(slots.key[2 * p]), float_of_key(slots.key[2 * p + 1]), fwidth);
        const unsigned v = bits(has & l.taken);
        order |= ((v | v << 3 | v << 6 | v << 9) & 0x1111u) << p;
        store_aligned(sa[p], l.ia);
        store_aligned(sb[p], l.ib);
        store_aligned(s_inside[p], l.inside);
        store_aligned(s_first[p], l.first);
        store_aligned(s_last[p], l.last);
    }
    SpannedCells cells;
    cells.any = order != 0;
    while (order != 0) {
        const unsigned t = unsigned(__builtin_ctz(order));
        order &= order - 1;
        const unsigned k = t >> 2;
        const unsigned p = t & 3u;
        const size_t ia = size_t(sa[p][k]);
        const size_t ib = size_t(sb[p][k]);
        add_span(s, ia, ib, s_inside[p][k], s_first[p][k], s_last[p][k]);
        marks.mark(ia);
        if (ia != ib) marks.mark(ib);
        if (ia < cells.min_col) cells.min_col = ia;
        if (ib > cells.max_col) cells.max_col = ib;
    }
    return cells;
}

}  // namespace raster_detail

#endif
