#pragma once
// One whole frame of the world: the palette of the minute, the tint, the
// cached scenery, then the layers in their fixed order, each starting from
// known canvas settings.
#include <cstdint>

#include "gfx/engine/canvas.h"
#include "gfx/picture/palette.h"

struct World;

// What the start of a frame decided.
struct FrameSetup {
    Palette palette;
    Tint tint;
    uint64_t scenery_key = 0;
    bool scenery_painted = false;  // false: the pixels came from the cache
};

// The start of a frame: palette, tint, scenery key, canvas reset and the
// scenery (painted on a cache miss, otherwise restored from the cache).
FrameSetup begin_frame(const World& world, Canvas& canvas);

// Paints the whole frame.
void draw_frame(const World& world, Canvas& canvas);
