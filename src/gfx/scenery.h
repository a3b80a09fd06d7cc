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
