/*
 * Clears the tint's raw flag and mask testing on the canvas.
 */
#include "gfx/layers.h"

void draw_sea_layers(const World&, Canvas& canvas, const Palette&) {
    canvas.tint.raw = false;
    canvas.mask_test = false;
}
