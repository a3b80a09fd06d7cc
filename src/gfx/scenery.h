#pragma once
// The fixed scenery: sky and sea gradients, the island with its weed,
// steps, grass, flowers and jetty, the buildings and the lighthouse, and
// the foreground sea band, together with the scenery mask that lets the
// sky and sea layers pass behind them. Painted only on a cache miss, as a
// pure function of its inputs.
#include <array>
#include <cstdint>
#include <span>

#include "gfx/canvas.h"
#include "gfx/raster.h"
#include "gfx/shapes.h"

struct World;
struct Palette;

// Rewrites every pixel and the whole mask from the world's time of day,
// weather and keeper's place, the palette's six gradient colours and the
// tint. Leaves mask_mode Keep and the canvas tint equal to `tint`;
// mask_test and clip_bottom stay as the caller set them.
void draw_scenery(const World& world, Canvas& canvas, const Palette& palette, const Tint& tint);

// The cottage, woodpile, line post, garden, bench, flagpole and
// lighthouse; runs inside draw_scenery with mask_mode Add and the frame
// tint installed.
void draw_buildings(const World& world, Canvas& canvas);

// Lattice hash input of the cell (ix, iy), wrapping 32-bit products.
inline uint32_t lattice_code(int32_t ix, int32_t iy) {
    return (uint32_t(ix) * 0x9E3779B1u) ^ (uint32_t(iy) * 0x85EBCA77u) ^ 0x12345678u;
}

// Smooth value noise in [0, 1) over the integer lattice.
float value_noise(float x, float y);

// The colour of a vertical gradient at t (the rule of fill_gradient_rows
// for a single value).
Colour gradient_colour(std::span<const ColourStop> stops, float t);

// The three per-pixel colour rules, before tint and haze.
Colour rock_colour(float x, float y);
Colour roof_tile_colour(float x, float y);
Colour tower_colour(float x, float y);

extern const std::array<Point, 15> ISLAND_OUTLINE;
extern const std::array<ColourStop, 5> ROCK_STOPS;
extern const std::array<Colour, 4> GRASS_COLOURS;

namespace scenery_detail {

// floor(v) as an i32, saturating, a NaN giving 0; the fraction v - floor(v)
// goes to *fraction when asked for.
int32_t floor_to_i32(float v, float* fraction);

inline float smooth(float f) { return f * f * (3.0f - 2.0f * f); }
inline float lerp(float a, float b, float s) { return a + (b - a) * s; }

// value_noise(kx * x, yarg) along one pixel row: the y side is set once
// per row, and the four corner values are kept while x stays in one
// lattice cell. Gives exactly what value_noise gives.
struct NoiseRow {
    float kx = 1.0f;
    int32_t iy = 0;
    float sy = 0.0f;
    int32_t ix = 0;
    bool have_cell = false;
    float c00 = 0.0f, c10 = 0.0f, c01 = 0.0f, c11 = 0.0f;

    NoiseRow() = default;
    explicit NoiseRow(float x_factor) : kx(x_factor) {}
    void set_row(float yarg);
    void load_cell(int32_t cell);
    float at(float x) {
        float fx = 0.0f;
        const int32_t cell = floor_to_i32(kx * x, &fx);
        if (!have_cell || cell != ix) load_cell(cell);
        const float sx = smooth(fx);
        return lerp(lerp(c00, c10, sx), lerp(c01, c11, sx), sy);
    }
};

// The rectangle x0..x1, y0..y1 as fill_polygon of its four corners (so
// the far edges are exactly x1 and y1).
inline void fill_box(Canvas& canvas, float x0, float x1, float y0, float y1, Colour colour, float alpha = 1.0f) {
    const Point pts[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    fill_polygon(canvas, pts, colour, alpha);
}

inline void fill_triangle(Canvas& canvas, Point a, Point b, Point c, Colour colour, float alpha = 1.0f) {
    const Point pts[3] = {a, b, c};
    fill_polygon(canvas, pts, colour, alpha);
}

}  // namespace scenery_detail

// Fills the polygon with exactly the coverage of fill_polygon, but with a
// colour per covered pixel: rule(x, y) at the pixel centre in logical
// units, shaded by the canvas tint unless raw. Rows arrive top to bottom,
// so a rule may keep terms that depend on y alone from one pixel to the
// next.
template <class Rule>
void fill_shaded_polygon(Canvas& canvas, std::span<const Point> points, Rule&& rule) {
    const float scale = canvas.scale;
    size_t last_row = SIZE_MAX;
    float y = 0.0f;
    rasterise_polygon(canvas, points, [&](size_t index, size_t column, size_t row, float coverage) {
        if (row != last_row) {
            last_row = row;
            y = (float(row) + 0.5f) / scale;
        }
        const float x = (float(column) + 0.5f) / scale;
        blend_pixel(canvas, index, shade_colour(canvas, rule(x, y)), coverage);
    });
}
