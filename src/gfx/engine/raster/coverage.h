#pragma once
// The coverage of a row's cells, accumulated in the canvas's two scratch
// rows: area[x] collects the partial coverage of cell x, cover[x] the
// change of the full-pixel coverage that starts at x. Reading a row walks
// its cells with the running sum of cover and clears each cell as it goes,
// so the rows are all zero again after every row.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "gfx/engine/raster/hand_off.h"
#include "gfx/engine/raster/outline.h"

namespace raster_detail {

struct ScratchRows {
    float* cover;
    float* area;
};

// One line's span from cell ia to cell ib with its parts worked out: the
// whole span within one cell, or the first and the last cell's part with
// a quarter of full coverage in between.
RASTER_STAGE void add_span(const ScratchRows& s, size_t ia, size_t ib, float inside, float first, float last) {
    if (ia == ib) {
        s.area[ia] += inside;
    } else {
        s.area[ia] += first;
        s.cover[ia + 1] += 0.25f;
        s.cover[ib] += -0.25f;
        s.area[ib] += last;
    }
}
// The same from the span's ends xa < xb, ia = trunc(xa), ib = trunc(xb).
RASTER_STAGE void add_span(const ScratchRows& s, float xa, float xb, size_t ia, size_t ib) {
    if (ia == ib) {
        s.area[ia] += (xb - xa) * 0.25f;
    } else {
        s.area[ia] += ((float(ia) + 1.0f) - xa) * 0.25f;
        s.cover[ia + 1] += 0.25f;
        s.cover[ib] += -0.25f;
        s.area[ib] += (xb - float(ib)) * 0.25f;
    }
}

// Cell x read and cleared, its cover step taken into the running sum acc:
// the cell's coverage.
RASTER_STAGE float take_cell(const ScratchRows& s, size_t x, float& acc) {
    acc += s.cover[x];
    const float v = s.area[x] + acc;
    s.cover[x] = 0.0f;
    s.area[x] = 0.0f;
    return v;
}

// Cells from `from` to `to` inclusive, each read and handed on.
template <class PerPixel>
RASTER_STAGE void walk_cells(PerPixel& per_pixel, const PixelRow& row, const ScratchRows& s, size_t from, size_t to,
                             float& acc) {
    for (size_t x = from; x <= to; ++x) hand_pixel(per_pixel, row, x, take_cell(s, x, acc));
}

// One bit per scratch cell written during the current row: between two
// written cells the coverage is constant, so those runs are handed on
// without reading the scratch rows cell by cell. The record covers the
// shape's own columns only, so its cost follows the shape, not the canvas;
// a narrow shape keeps none, its rows walked cell by cell: that costs less
// than keeping the record.
struct CellMarks {
    uint64_t* bits;
    size_t col_lo;
    bool narrow;

    RASTER_STAGE void mark(size_t x) const {
        if (narrow) return;
        const size_t o = x - col_lo;
        bits[o >> 6] |= uint64_t(1) << (o & 63);
    }
};
RASTER_STAGE bool is_narrow(const ShapeColumns& cols) { return cols.hi - cols.lo < 48; }
// The words of the record for the columns (none for a narrow shape).
RASTER_STAGE size_t mark_words(const ShapeColumns& cols) {
    return is_narrow(cols) ? 0 : (cols.hi - cols.lo + 1 + 63) / 64;
}

// The cells that a row's spans wrote: from min_col to max_col, when any.
struct SpannedCells {
    bool any = false;
    size_t min_col = SIZE_MAX;
    size_t max_col = 0;
};

// The cells from min_col to max_col by their marks, each record word
// cleared as it is read: the marked cells one by one, the runs between
// them at the running sum.
template <class PerPixel>
RASTER_STAGE void walk_marked(PerPixel& per_pixel, const PixelRow& row, const ScratchRows& s, const CellMarks& marks,
                              size_t min_col, size_t max_col) {
    float acc = 0.0f;
    const size_t width = row.width;
    // A span's first cell is marked but not the next one, whose cover
    // it also moves: each marked cell is walked with the one after it.
    size_t next = min_col;  // the first cell not walked yet
    for (size_t w = (min_col - marks.col_lo) >> 6; w <= ((max_col - marks.col_lo) >> 6); ++w) {
        uint64_t word = marks.bits[w];
        marks.bits[w] = 0;
        while (word != 0) {
            const size_t x = marks.col_lo + (w << 6) + size_t(__builtin_ctzll(word));
            word &= word - 1;
            if (x > next && acc > 0.004f) {
                // The cells since the last walked one all hold zero, so
                // their coverage is the running sum.
                const size_t x1 = std::min(x, width);
                if (next < x1) hand_run(per_pixel, row, next, x1, acc < 1.0f ? acc : 1.0f);
            }
            if (x >= next) hand_pixel(per_pixel, row, x, take_cell(s, x, acc));
            hand_pixel(per_pixel, row, x + 1, take_cell(s, x + 1, acc));
            next = x + 2;
        }
    }
}

}  // namespace raster_detail
