#pragma once
// The scenery of one moment, painted the way draw_frame paints it on a
// cache miss, with probes at logical points; shared by the scenery and the
// buildings tests (defined in scenery_test.cpp).
#include <cstddef>

#include "gfx/engine/canvas.h"
#include "gfx/picture/palette.h"
#include "script/words.h"
#include "world/world.h"

struct PaintedScenery {
    Canvas canvas;
    Palette palette;
    Tint tint;

    size_t index_at(float x, float y) const;
    Colour pixel_at(float x, float y) const;
    int mask_at(float x, float y) const;
    // What shade_colour makes of a table colour under this scenery's tint.
    Colour tinted(Colour c) const;
};

PaintedScenery paint_scenery(size_t width, size_t height, float minute, TimeOfDay tod, Weather weather,
                             KeeperPlace place);

// The plain per-pixel rules, without any of the painter's shortcuts.
namespace plain {
Colour roof(float x, float y);
Colour tower(float x, float y);
}  // namespace plain
