/*
 * Paints the foreground as the keeper alone, without reading the palette.
 */
#include "gfx/keeper.h"
#include "gfx/layers.h"

void draw_foreground_layers(const World& world, Canvas& canvas, const Palette&) {
    draw_keeper(world, canvas);
}
