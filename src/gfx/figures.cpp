/*
 * Gives the figure painters empty bodies, so calling one leaves the canvas as it was; scale_colour
 * hands back its colour whatever the second argument, and star_points returns an empty list, so
 * its callers must cope with having no points.
 */
#include "gfx/figures.h"

// Bodies follow.
Colour scale_colour(Colour c, float) { return c; }
void draw_cat(Canvas&, float, float, bool, uint8_t, uint32_t) {}
void draw_cat_head(Canvas&, float, float, bool, float, Colour, Colour, Colour) {}
void draw_crab(Canvas&, float, float, uint32_t) {}
void draw_fish(Canvas&, float, float, float, float, float, Colour) {}
void draw_bird(Canvas&, float, float, float, float, Colour) {}
void draw_kite(Canvas&, float, float, float) {}
void draw_seal(Canvas&, float, float, uint8_t, uint32_t, bool) {}
void draw_penguin(Canvas&, float, float, float, float) {}
void draw_cap(Canvas&, const Frame&, float, float) {}
void draw_ship(Canvas&, float, float, float, float, bool, uint32_t) {}
void draw_ufo(Canvas&, float, float, uint32_t, float) {}
std::vector<Point> star_points(float, float, int32_t, int32_t) { return {}; }
