#include "gfx/layers.h"

// The stages are painted by their own painters as they are written; until
// then each stage leaves the canvas as its exit settings say.

void draw_sky_layers(const World&, Canvas& canvas, const Palette&) {
    canvas.clip_bottom = 480.0f;
    canvas.tint.raw = false;
}

void draw_sea_layers(const World&, Canvas& canvas, const Palette&) {
    canvas.tint.raw = false;
    canvas.mask_test = false;
}

void draw_foreground_layers(const World&, Canvas&, const Palette&) {}

void draw_foreground_sea_and_weather(const World&, Canvas&, const Palette&) {}

void draw_thought_bubble(const World&, Canvas&, const Palette&) {}
