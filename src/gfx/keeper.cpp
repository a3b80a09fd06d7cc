/*
 * Gives the keeper's painters empty bodies; arc_points returns an empty list.
 */
#include "gfx/keeper.h"

#include "world/world.h"

// Bodies follow.
void draw_keeper(const World&, Canvas&) {}
void draw_limb(float, const Frame&, Canvas&, float, float, Colour, float) {}
std::vector<Point> arc_points(float, float, int32_t, int32_t) { return {}; }
