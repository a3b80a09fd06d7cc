#pragma once
// The general row: chosen for every row that is neither a two-crossing nor
// a slotted one: a line that crosses the outline more than twice or an odd
// number of times, and every row of an outline with a point that is not a
// number. It exists because it takes anything: each line's crossings are
// sorted in total order and taken in pairs, an odd last one left out, by
// the plain even-odd rule.
#include <cstddef>
#include <utility>

#include "gfx/engine/raster/coverage.h"
#include "gfx/engine/raster/crossings.h"

namespace raster_detail {

// The spans of the lines in use added to the scratch rows, lines in order
// and pairs in order.
RASTER_STAGE SpannedCells add_line_spans(LineCrossings& lists, unsigned lines, float fwidth, const ScratchRows& s,
                                         const CellMarks& marks) {
    SpannedCells cells;
    for (unsigned k = 0; k < lines; ++k) {
        const size_t nc = lists.count[k];
        if (nc < 2) continue;
        float* cx = lists.lane[k];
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
            add_span(s, xa, xb, ia, ib);
            marks.mark(ia);
            if (ia != ib) marks.mark(ib);
            cells.any = true;
            if (ia < cells.min_col) cells.min_col = ia;
            if (ib > cells.max_col) cells.max_col = ib;
        }
    }
    return cells;
}

// The cells of a row whose spans are in the scratch rows, handed on: one
// by one for a narrow shape, else by their marks.
template <class PerPixel>
RASTER_STAGE void walk_row(PerPixel& per_pixel, const PixelRow& row, const ScratchRows& s, const CellMarks& marks,
                           const SpannedCells& cells) {
    if (!cells.any) return;
    if (marks.narrow) {
        float acc = 0.0f;
        walk_cells(per_pixel, row, s, cells.min_col, cells.max_col, acc);
    } else {
        walk_marked(per_pixel, row, s, marks, cells.min_col, cells.max_col);
    }
    s.cover[cells.max_col + 1] = 0.0f;
}

}  // namespace raster_detail
