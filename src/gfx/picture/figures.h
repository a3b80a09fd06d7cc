#pragma once
// The small figures that recur in the picture: free functions over the
// canvas, each painting a fixed sequence of primitives from an anchor point
// and keeping no state; their only animation comes from a tick, frame or
// phase argument. Facing right is +x; offsets are picture units.
#include <cstdint>
#include <vector>

#include "gfx/engine/canvas.h"
#include "gfx/engine/raster.h"
#include "gfx/engine/shapes.h"

inline constexpr Colour INK = 0x1c1e24;
inline constexpr Colour WHITE = 0xf6f6f2;

// Each channel times k, truncated and capped at 255.
Colour scale_colour(Colour c, float k);

// pose: 0 curled asleep, 1 seated, 2 walking, 3 seated with a forepaw raised;
// any other value paints nothing.
void draw_cat(Canvas& canvas, float x, float y, bool facing_right, uint8_t pose, uint32_t tick);
void draw_cat_head(Canvas& canvas, float x, float y, bool eyes_closed, float f, Colour fur, Colour dark_fur,
                   Colour cream);
void draw_crab(Canvas& canvas, float x, float y, uint32_t frame);
// From the head end (x0, y0) to the tail end (x1, y1).
void draw_fish(Canvas& canvas, float x0, float y0, float x1, float y1, float size, Colour colour);
// dir +1 faces right, -1 left (the bird mirrored about x).
void draw_bird(Canvas& canvas, float x, float y, float wing, float size, Colour colour, float dir = 1.0f);
void draw_kite(Canvas& canvas, float x, float y, float t);
// pose 2 claps; any other pose rests.
void draw_seal(Canvas& canvas, float x, float y, uint8_t pose, uint32_t tick, bool facing_right);
void draw_penguin(Canvas& canvas, float x, float y, float phase, float dir);
// (cx, cy) is the brim centre in the frame's local units, local y up.
void draw_cap(Canvas& canvas, const Frame& frame, float cx, float cy);
void draw_ship(Canvas& canvas, float x, float y, float k, float dir, bool lit, uint32_t tick);
// Paints untinted; the canvas's raw flag is as it was afterwards.
void draw_ufo(Canvas& canvas, float x, float y, uint32_t phase, float beam);
// The outline points first..end-1 of a five-pointed star.
std::vector<Point> star_points(float cx, float cy, int32_t first, int32_t end);
