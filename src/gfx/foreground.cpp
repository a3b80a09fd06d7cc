#include "gfx/layers.h"

void draw_foreground_layers(const World&, Canvas&, const Palette&) {}
