/*
 * Takes the world and the canvas and changes neither.
 */
#include "gfx/layers.h"

void draw_thought_icon(const World&, Canvas&) {}
