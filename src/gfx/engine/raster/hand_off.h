#pragma once
// Where a fill's coverage leaves the rasteriser: every pixel, every run of
// equal coverage, every block of cells and the rows of a narrow fill go to
// the per-pixel function through one of these, and nowhere else.
#include <algorithm>
#include <cstddef>

#include "gfx/engine/raster/outline.h"
#include "gfx/engine/raster/row_lanes.h"

namespace raster_detail {

// A per-pixel function may offer run(index, column, row, count, coverage)
// for a run of pixels of equal coverage, with the same effect as calling
// it per pixel.
template <class F>
concept HasRun = requires(F& f, size_t i, size_t x, size_t r, size_t n, float c) { f.run(i, x, r, n, c); };

#ifdef TIDEWICK_ROW_LANES
// It may also offer cells(i, x, r, n, v) for the n cells from column x
// with coverages v, those at or below 0.004 to be left alone and the rest
// capped at 1, with the same effect as one call per cell; and
// narrow_rows(rows), painting the rows of a narrow monotone outline with
// the same effect as one call per pixel.
template <class F>
concept HasNarrowRows = requires(F& f, const NarrowRows& rows) { f.narrow_rows(rows); };

template <class F>
concept HasCells = requires(F& f, size_t i, size_t x, size_t r, size_t n, const float* v) { f.cells(i, x, r, n, v); };
#endif

// The pixel row being painted: its number, the index of its first pixel
// and the picture's width.
struct PixelRow {
    size_t r;
    size_t base;
    size_t width;
};

// Cell x of the row with coverage v: a pixel when it lies in the picture
// and v exceeds 0.004, its coverage capped at 1.
template <class PerPixel>
RASTER_STAGE void hand_pixel(PerPixel& per_pixel, const PixelRow& row, size_t x, float v) {
    if (x < row.width && v > 0.004f) per_pixel(row.base + x, x, row.r, v < 1.0f ? v : 1.0f);
}

// The pixels from x0 to before x1, all of coverage v (above 0.004, at
// most 1).
template <class PerPixel>
RASTER_STAGE void hand_run(PerPixel& per_pixel, const PixelRow& row, size_t x0, size_t x1, float v) {
    if constexpr (HasRun<PerPixel>) {
        per_pixel.run(row.base + x0, x0, row.r, x1 - x0, v);
    } else {
        for (size_t xi = x0; xi < x1; ++xi) per_pixel(row.base + xi, xi, row.r, v);
    }
}

#ifdef TIDEWICK_ROW_LANES
// The whole of a narrow monotone fill, where the function paints such
// rows itself; false when it does not.
template <class PerPixel>
RASTER_STAGE bool hand_narrow_rows(PerPixel& per_pixel, const NarrowRows& rows) {
    if constexpr (HasNarrowRows<PerPixel>) {
        per_pixel.narrow_rows(rows);
        return true;
    }
    return false;
}

// The count cells from column x with coverages v, as row_coverage gives
// them: in one block where the function takes blocks and the block ends
// inside the picture, else pixel by pixel up to the row's end.
template <class PerPixel>
RASTER_STAGE void hand_cells(PerPixel& per_pixel, const PixelRow& row, size_t x, size_t count, const float* v,
                             size_t pixel_count) {
    if constexpr (HasCells<PerPixel>) {
        if (row.base + x + count <= pixel_count) {
            per_pixel.cells(row.base + x, x, row.r, count, v);
            return;
        }
    }
    const size_t end = std::min(count, row.width - x);
    for (size_t j = 0; j < end; ++j) {
        const float c = v[j];
        if (c > 0.004f) per_pixel(row.base + x + j, x + j, row.r, c < 1.0f ? c : 1.0f);
    }
}
#endif

}  // namespace raster_detail
