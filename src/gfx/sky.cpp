/*
 * Sets clip_bottom to 480 and clears the tint's raw flag.
 */
#include "gfx/layers.h"

void draw_sky_layers(const World&, Canvas& canvas, const Palette&) {
    canvas.clip_bottom = 480.0f;
    canvas.tint.raw = false;
}
