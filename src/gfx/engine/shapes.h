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
// The colour of a vertical gradient at t: the stop at or after t mixed with
// the one before it; the first stop before the band, the last after it.
Colour gradient_colour(std::span<const ColourStop> stops, float t);

// A vertical gradient over whole pixel rows, 2 or 3 stops in ascending order.
void fill_gradient_rows(Canvas& canvas, float y0, float y1, const ColourStop* stops, size_t count);
void fill_glow(Canvas& canvas, float cx, float cy, float r, Colour colour, float alpha);
void fill_frame_shape(Canvas& canvas, const Frame& frame, const Point* points, size_t count, Colour colour);
void fill_frame_ellipse(Canvas& canvas, const Frame& frame, float cx, float cy, float rx, float ry,
                        Colour colour);
