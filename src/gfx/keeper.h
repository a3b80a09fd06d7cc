#pragma once
// The keeper: a jointed figure about 30 units tall with his shadow, boots,
// coat, beard, cap, blinking eye, the marks of a dropping and a soaking,
// and the prop in his hand.
#include <cstdint>
#include <vector>

#include "gfx/canvas.h"
#include "gfx/raster.h"
#include "gfx/shapes.h"

struct World;

void draw_keeper(const World& world, Canvas& canvas);
// One leg from the hip at height hip, thigh angle t1, shin angle t2.
void draw_limb(float hip, const Frame& frame, Canvas& canvas, float t1, float t2, Colour colour, float x_offset);
// The points (cx + 13 cos a, (cy + 5) - 7 sin a), a = i / 12 * pi, i = first..last.
std::vector<Point> arc_points(float cx, float cy, int32_t first, int32_t last);
