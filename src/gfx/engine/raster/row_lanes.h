#pragma once
// The row lanes: rows of narrow shapes worked out eight or sixteen cells
// at a time in the processor's wide registers, without the scratch rows
// (row_lanes.cpp). Only on processors of the family that has them.
#include <cstddef>

#include "gfx/engine/canvas.h"
#include "gfx/engine/lanes.h"
#include "gfx/engine/raster/spans.h"

#ifdef TIDEWICK_WIDE_LANES
#define TIDEWICK_ROW_LANES 1

namespace raster_detail {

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
// How many cells of a row are worked out at once: 16 or 8 where the
// processor has the instructions for them (lanes::lane_width), otherwise
// 0 (cell by cell). The tests choose each width it has in turn.
extern int row_lanes;
int most_row_lanes();

}  // namespace raster_detail

#endif
