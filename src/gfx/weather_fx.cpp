/*
 * Returns at once, leaving the canvas and the world unchanged.
 */
#include "gfx/layers.h"

void draw_foreground_sea_and_weather(const World&, Canvas&, const Palette&) {}
