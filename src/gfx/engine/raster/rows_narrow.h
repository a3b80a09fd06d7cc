#pragma once
// Narrow rows: the rows of a narrow shape worked out in the wide lanes,
// all of a row's cells at once, without the scratch rows. Chosen on
// processors with the eight- or sixteen-lane instructions, for rows of two
// crossings per line whose spans reach over at most 16 cells, and for the
// whole of a narrow monotone plain fill. They exist because most shapes of
// a frame are a few pixels wide, where walking cells one by one costs more
// than working them all out at once.
#include <cstddef>

#include "gfx/engine/raster/crossings.h"
#include "gfx/engine/raster/hand_off.h"
#include "gfx/engine/raster/outline.h"
#include "gfx/engine/raster/row_lanes.h"
#include "gfx/engine/raster/spans.h"

namespace raster_detail {

// Whether and how a fill uses the row lanes.
struct LaneRows {
#ifdef TIDEWICK_ROW_LANES
    bool wide;        // the lanes are there and every crossing is a number
    bool narrow_box;  // the outline is less than 30 pixels wide
    // Rows of a wide shape have not yet outgrown the lanes: once they do,
    // it keeps to the scratch rows.
    bool fit;
    size_t pixel_count;
#endif
};

RASTER_STAGE LaneRows lane_rows(const Canvas& canvas, const OutlineShape& shape, bool lean) {
#ifdef TIDEWICK_ROW_LANES
    return LaneRows{lean && row_lanes != 0, shape.max_x - shape.min_x < 30.0f, true, canvas.width * canvas.height};
#else
    (void)canvas;
    (void)shape;
    (void)lean;
    return LaneRows{};
#endif
}

#if defined(__SSE2__)
// A monotone outline's crossings, worked out edge by edge into xs before
// the rows; true when its rows went to the per-pixel function whole (a
// narrow outline of a function that paints such rows itself). Where the
// rows are too many for the float row numbers (or a crossing can be odd)
// it is filled as any few-point outline.
template <class PerPixel>
RASTER_STAGE bool monotone_rows(PerPixel& per_pixel, OutlineEdges& edges, OutlineShape& shape,
                                const PaintedRows& rows, size_t width, bool lean, const LaneRows& lr,
                                SmallList<float, 8 * 64>& xs) {
    if (!(lean && rows.r1 < (size_t(1) << 24))) {
        shape.mono = false;
        build_few_edges(edges, shape.n);
        return false;
    }
    xs.resize_zeroed(8 * (rows.r1 - rows.r0));
    monotone_crossings(edges, shape, rows, xs.data());
#ifdef TIDEWICK_ROW_LANES
    if (lr.wide && lr.narrow_box) {
        return hand_narrow_rows(per_pixel, NarrowRows{xs.data(), rows.r0, rows.r1, rows.clip, shape.min_y,
                                                      shape.max_y, float(width), width, lr.pixel_count});
    }
#else
    (void)per_pixel;
    (void)width;
    (void)lr;
#endif
    return false;
}
#endif

#ifdef TIDEWICK_ROW_LANES

// A two-crossing row in the lanes; false when it is left to the scratch
// rows.
template <class PerPixel>
RASTER_STAGE bool row_in_lanes(PerPixel& per_pixel, const PixelRow& row, const TwoSpans& sp, unsigned taken,
                               LaneRows& lr) {
    if (!(lr.wide && lr.fit)) return false;
    alignas(32) float cv[16];
    const RowCells rc = row_coverage(sp, taken, cv);
    lr.fit = rc.count != 0 || lr.narrow_box;
    if (rc.count == 0) return false;
    hand_cells(per_pixel, row, rc.base, rc.count, cv, lr.pixel_count);
    return true;
}
#endif

}  // namespace raster_detail
