#pragma once
// The crossings of each row's four sample lines with the outline, and with
// them the row's strategy: two crossings per line (rows_two_crossing.h),
// slots (rows_slotted.h) or lists per line (row_general.h).
#include <cstddef>
#include <cstdint>

#include "gfx/engine/lanes.h"
#include "gfx/engine/raster/crossings.h"
#include "gfx/engine/raster/outline.h"
#include "gfx/engine/raster/rows_slotted.h"

namespace raster_detail {

enum class RowKind { two_crossing, slotted, general };

// The crossing search of one fill, row after row.
struct RowCrossings {
    OutlineEdges& edges;
    const Edge* ev;  // the sorted list
    LineCrossings& lists;
    SmallList<uint32_t, 160>& active;  // the sorted list's edges spanning the row
#if defined(__SSE2__)
    RowSlots& slots;
    const float* mono_x;  // a monotone outline's crossings (monotone_crossings)
#endif
    const OutlineShape& shape;
    size_t r0;
    size_t ne;             // edges in the list or the lanes
    size_t next_edge = 0;  // the sorted list's first edge not yet reached
    bool lean;             // every crossing is a number and every column fits 32 bits
    // Rows that cross a line more than twice come in runs; slots pay for
    // themselves only there, so the last such row decides.
    bool sort_ahead;

#if defined(__SSE2__)
    RASTER_STAGE RowCrossings(OutlineEdges& o, const OutlineShape& s, const PaintedRows& rows, bool lean_rows,
                              LineCrossings& line_lists, SmallList<uint32_t, 160>& active_list, RowSlots& slot_store,
                              const float* monotone_x)
        : edges(o),
          ev(o.edges.data()),
          lists(line_lists),
          active(active_list),
          slots(slot_store),
          mono_x(monotone_x),
          shape(s),
          r0(rows.r0),
          ne(o.edges.size()),
          lean(lean_rows),
          sort_ahead(s.few && lean_rows && s.n > 16) {}
#else
    RASTER_STAGE RowCrossings(OutlineEdges& o, const OutlineShape& s, const PaintedRows& rows, bool lean_rows,
                              LineCrossings& line_lists, SmallList<uint32_t, 160>& active_list)
        : edges(o),
          ev(o.edges.data()),
          lists(line_lists),
          active(active_list),
          shape(s),
          r0(rows.r0),
          ne(o.edges.size()),
          lean(lean_rows),
          sort_ahead(false) {}
#endif

    // Row r's crossings: as pairs in two, in slots or in the lists.
    RASTER_STAGE RowKind find(size_t r, const SampleLines& l, TwoCrossings& two) {
        lists.clear();
#if defined(__SSE2__)
        using namespace lanes;
        if (shape.mono) {
            // Each line from the top point down to the bottom one meets
            // one rising and one falling edge, already worked out.
            const float* at = mono_x + 8 * (r - r0);
            store(two.xa, load(at));
            store(two.xb, load(at + 4));
            two.pairs = bits((splat(shape.min_y) <= l.y4) & (l.y4 < splat(shape.max_y))) & l.mask;
            return RowKind::two_crossing;
        }
#else
        (void)r;
#endif
        const ActiveEdges a = active_edges(l);
        if (lean && a.na == 2) return two_edges(a, l, two) ? RowKind::two_crossing : RowKind::general;
#if defined(__SSE2__)
        if (sort_ahead) {
            const M4 in_use = i4(0, 1, 2, 3) < splat(int32_t(l.lines));
            if (gather_slots(edges.few_edges.e, a, l.y4, in_use, slots)) {
                if (!slots_as_two_crossings(slots, two)) return RowKind::slotted;
                sort_ahead = false;
                return RowKind::two_crossing;
            }
        }
#endif
        list_crossings(a, l);
        if (!lean) return RowKind::general;
        if (lists_as_two_crossings(l, two)) return RowKind::two_crossing;
        sort_ahead = shape.few;
        return RowKind::general;
    }

    // The edges spanning the row's lines in use.
    RASTER_STAGE ActiveEdges active_edges(const SampleLines& l) {
        const float y_first = l.ys[0];
        const float y_last = l.ys[l.lines - 1];
#if defined(__SSE2__)
        if (shape.few) return few_active_edges(edges, ne, y_first, y_last, active.data());
#endif
        return sweep_active_edges(ev, ne, next_edge, y_first, y_last, active);
    }

    // The crossings of a row with two edges: a pair per line when both
    // cross the same lines, else into the lists.
    RASTER_STAGE bool two_edges(const ActiveEdges& a, const SampleLines& l, TwoCrossings& two) {
#if defined(__SSE2__)
        const unsigned ha = (shape.few ? edge_crossings(edges.few_edges.e[a.act[0]], l.y4, two.xa)
                                       : edge_crossings(ev[a.act[0]], l.ys, two.xa)) &
                            l.mask;
        const unsigned hb = (shape.few ? edge_crossings(edges.few_edges.e[a.act[1]], l.y4, two.xb)
                                       : edge_crossings(ev[a.act[1]], l.ys, two.xb)) &
                            l.mask;
#else
        const unsigned ha = edge_crossings(ev[a.act[0]], l.ys, two.xa) & l.mask;
        const unsigned hb = edge_crossings(ev[a.act[1]], l.ys, two.xb) & l.mask;
#endif
        if (ha == hb) {
            two.pairs = ha;
            return true;
        }
        lists.push(ha, two.xa);
        lists.push(hb, two.xb);
        return false;
    }

    // Every spanning edge's crossings into the lists, and those of the
    // edges with an end that is not a number.
    RASTER_STAGE void list_crossings(const ActiveEdges& a, const SampleLines& l) {
        float xs[4];
#if defined(__SSE2__)
        if (shape.few) {
            for (size_t i = 0; i < a.na; ++i) {
                lists.push(edge_crossings(edges.few_edges.e[a.act[i]], l.y4, xs) & l.mask, xs);
            }
        } else
#endif
        {
            for (size_t i = 0; i < a.na; ++i) {
                lists.push(edge_crossings(ev[a.act[i]], l.ys, xs) & l.mask, xs);
            }
        }
        for (size_t i = 0; i < edges.odd_edges.size(); ++i) {
            lists.push(edge_crossings(edges.odd_edges.data()[i], l.ys, xs) & l.mask, xs);
        }
    }

    // Lists in which each line has two crossings or none make a
    // two-crossing row; false otherwise.
    RASTER_STAGE bool lists_as_two_crossings(const SampleLines& l, TwoCrossings& two) const {
        bool simple = true;
        for (unsigned k = 0; k < l.lines; ++k) {
            if (lists.count[k] == 2) {
                two.pairs |= 1u << k;
                two.xa[k] = lists.lane[k][0];
                two.xb[k] = lists.lane[k][1];
            } else if (lists.count[k] != 0) {
                simple = false;
            }
        }
        return simple;
    }
};

}  // namespace raster_detail
