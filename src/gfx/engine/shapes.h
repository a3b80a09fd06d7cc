#pragma once
// The shape primitives the painters build the picture from. Each becomes a
// polygon in logical units filled through the rasteriser, so all of them
// are antialiased and obey the tint, clip_bottom, mask_test and mask_mode
// alike; fill_gradient_rows writes whole rows and fill_glow never shades.
#include <cstddef>
#include <span>

#include "gfx/engine/canvas.h"
#include "gfx/engine/raster.h"

// A local drawing frame with local y upwards; mirror (+1 or -1) scales
// local x only.
struct Frame {
    float x = 0.0f;
    float y = 0.0f;
    float mirror = 1.0f;
    float cos = 1.0f;
    float sin = 0.0f;
};

// The logical point of a local point of the frame.
inline Point frame_point(const Frame& f, float px, float py) {
    return Point{(f.cos * px - f.sin * py) * f.mirror + f.x, f.y - (py * f.cos + px * f.sin)};
}

struct ColourStop {
    float pos = 0.0f;  // 0..1 along the band
    Colour colour = 0;
};

// Point counts of the curved shapes: they follow the size on screen.
size_t ellipse_point_count(const Canvas& canvas, float rx, float ry);
size_t ring_sector_point_count(const Canvas& canvas, float r_out);  // 2n + 2
size_t line_point_count(const Canvas& canvas, float radius);        // 2n + 2, or 0 for a dot

void fill_rounded_rect(Canvas& canvas, float x, float y, float w, float h, float radius, Colour colour);
void fill_ellipse(Canvas& canvas, float cx, float cy, float rx, float ry, Colour colour, float alpha);
void fill_dome(Canvas& canvas, float cx, float cy, float rx, float ry, Colour colour, float alpha);
void fill_ring_sector(Canvas& canvas, float cx, float cy, float r_in, float r_out, float a0, float a1,
                      Colour colour, float alpha);
void stroke_line(Canvas& canvas, float x0, float y0, float x1, float y1, float radius, Colour colour,
                 float alpha);
// Asks for the pixels along the line from (x0, y0) to (x1, y1) ahead of
// painting it: a thin line's rows lie a picture row apart in memory, and
// each would wait for its pixels in turn. It changes nothing; asked for
// while something else is painted, they are there in time. Pictures that
// stay in the cache (below STREAM_BYTES) need no asking.
void fetch_line(const Canvas& canvas, float x0, float y0, float x1, float y1);
// The colour of a vertical gradient at t: the stop at or after t mixed with
// the one before it; the first stop before the band, the last after it.
Colour gradient_colour(std::span<const ColourStop> stops, float t);

// A vertical gradient over whole pixel rows, 2 or 3 stops in ascending order.
void fill_gradient_rows(Canvas& canvas, float y0, float y1, const ColourStop* stops, size_t count);
void fill_glow(Canvas& canvas, float cx, float cy, float r, Colour colour, float alpha);
void fill_frame_shape(Canvas& canvas, const Frame& frame, const Point* points, size_t count, Colour colour);
void fill_frame_ellipse(Canvas& canvas, const Frame& frame, float cx, float cy, float rx, float ry,
                        Colour colour);

namespace shapes_detail {

// fill_glow's per-pixel function. The x term of the distance depends on
// the column alone and the y term on the row alone, so each is worked out
// once (the x terms of the columns the glow can reach, while they fit the
// table) with the very same expression; a run works out its weights
// several pixels at a time, lane by lane with the same operations.
struct GlowPainter {
    static constexpr size_t TABLE_COLUMNS = 1024;

    Canvas& canvas;
    float cx, cy, inv_r2, scale, alpha;
    Colour colour;
    size_t first_col = 0;
    size_t table_size = 0;
    size_t row = SIZE_MAX;
    float dy2 = 0.0f;
    float dx2[TABLE_COLUMNS];  // per column from first_col; only table_size of them are set

    // The glow (cx, cy, r, colour, alpha) of fill_glow, r > 0.
    GlowPainter(Canvas& c, float centre_x, float centre_y, float r, Colour glow_colour, float glow_alpha);
    float column_term(size_t x) const;
    // The glow's weight at column x of the current row.
    float weight_at(size_t x) const;
    void start_row(size_t y);
    // c * weight_at for the n pixels from column x of the current row.
    void coverages(size_t x, size_t n, float c, float* out) const;
    void operator()(size_t i, size_t x, size_t y, float c);
    void run(size_t i, size_t x, size_t y, size_t count, float c);
};

}  // namespace shapes_detail
