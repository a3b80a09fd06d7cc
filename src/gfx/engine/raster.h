#pragma once
// The one coverage rasteriser behind every filled shape: exact coverage
// along x, four sample lines along y, even-odd fill, cut at clip_bottom.
// The per-pixel function is a template parameter so that the inner loop
// has no indirect call. The stages are in raster/: the outline and its
// edges (outline.h), the crossings of the sample lines (crossings.h,
// row_crossings.h), the row strategies (rows_two_crossing.h,
// rows_slotted.h, rows_narrow.h, row_general.h), the coverage of the
// cells (coverage.h) and the one place where it leaves for the per-pixel
// function (hand_off.h).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>

#include "gfx/engine/canvas.h"
#include "gfx/engine/lanes.h"
#include "gfx/engine/raster/coverage.h"
#include "gfx/engine/raster/crossings.h"
#include "gfx/engine/raster/hand_off.h"
#include "gfx/engine/raster/outline.h"
#include "gfx/engine/raster/row_crossings.h"
#include "gfx/engine/raster/row_general.h"
#include "gfx/engine/raster/rows_narrow.h"
#include "gfx/engine/raster/rows_slotted.h"
#include "gfx/engine/raster/rows_two_crossing.h"
#include "gfx/engine/raster/spans.h"

// Calls per_pixel(index, column, row, coverage) for every pixel whose
// coverage exceeds 0.004, rows top to bottom and columns left to right,
// with 0.004 < coverage <= 1. A per-pixel function may also offer
// run(index, column, row, count, coverage) for a run of pixels of equal
// coverage; it must have the same effect as calling it per pixel.
// The per-pixel function may read and write the canvas pixels and mask
// but must not start another fill on the same canvas.
template <class PerPixel>
void rasterise_polygon(Canvas& canvas, std::span<const Point> points, PerPixel&& per_pixel) {
    using namespace raster_detail;
    if (points.size() < 3) return;

    // The outline scaled to pixels, its bounds and edges; the rows and
    // columns it can paint.
    OutlineEdges edges;
    OutlineShape shape = scale_outline(points, canvas.scale, edges);
    if (std::isinf(shape.min_y) || std::isinf(shape.max_y)) return;
    const PaintedRows rows = painted_rows(canvas, shape);
    if (rows.r0 >= rows.r1) return;
    // The tiles these rows can paint, for the next frame's restore and the
    // window's copy.
    mark_fill(canvas, points, rows.r0, rows.r1);
    const size_t width = canvas.width;
    const float fwidth = float(width);
    const ShapeColumns cols = shape_columns(edges, shape, width);
    sort_edges(edges, shape);
    // Rows of two edges take the lean path unless a crossing can be odd
    // or a column does not fit the 32-bit conversion.
    const bool lean = edges.odd_edges.size() == 0 && width < (size_t(1) << 30);
    LaneRows in_lanes = lane_rows(canvas, shape, lean);

#if defined(__SSE2__)
    // A monotone outline's crossings, before the rows; a narrow one's rows
    // may go to the per-pixel function whole.
    SmallList<float, 8 * 64> mono_x;
    if (shape.mono && monotone_rows(per_pixel, edges, shape, rows, width, lean, in_lanes, mono_x)) return;
#endif

    // The scratch rows of the cells' coverage, the record of the cells a
    // row touched and the lists of each line's crossings.
    const ScratchRows scratch{canvas.cover.data(), canvas.area.data()};
    SmallList<uint64_t, 48> touched;
    touched.resize_zeroed(mark_words(cols));
    const CellMarks marks{touched.data(), cols.lo, is_narrow(cols)};
    LineCrossings lists(edges.edges.size() + edges.odd_edges.size());
    SmallList<uint32_t, 160> active;
#if defined(__SSE2__)
    RowSlots slots;
    RowCrossings crossings(edges, shape, rows, lean, lists, active, slots, mono_x.data());
#else
    RowCrossings crossings(edges, shape, rows, lean, lists, active);
#endif

    for (size_t r = rows.r0; r < rows.r1; ++r) {
        // The row's four sample lines and where they cross the outline.
        SampleLines lines;
        sample_lines(r, rows.clip, lines);
        if (lines.lines == 0) break;  // every later row lies below the clip too
        TwoCrossings two;
        const RowKind kind = crossings.find(r, lines, two);
        // The coverage of its cells, handed on as pixels and runs.
        const PixelRow row{r, r * width, width};
        if (kind == RowKind::two_crossing) {
            two_crossing_row(per_pixel, row, lines, two, fwidth, scratch, in_lanes);
            continue;
        }
#if defined(__SSE2__)
        const SpannedCells cells = kind == RowKind::slotted
                                       ? add_slotted_spans(slots, fwidth, scratch, marks)
                                       : add_line_spans(lists, lines.lines, fwidth, scratch, marks);
#else
        const SpannedCells cells = add_line_spans(lists, lines.lines, fwidth, scratch, marks);
#endif
        walk_row(per_pixel, row, scratch, marks, cells);
    }
}

// The polygon in one colour, shaded by the canvas tint and blended with
// the given alpha.
void fill_polygon(Canvas& canvas, std::span<const Point> points, Colour colour, float alpha);

// The rectangle with corners (x, y) and (x + w, y + h), alpha 1.
void fill_rect(Canvas& canvas, float x, float y, float w, float h, Colour colour);
