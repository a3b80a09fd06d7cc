#include "gfx/picture/frame.h"

#include <utility>

#include "gfx/picture/layers.h"
#include "gfx/picture/scenery.h"
#include "world/world.h"

FrameSetup begin_frame(const World& world, Canvas& canvas) {
    FrameSetup s;
    s.palette = compute_palette(world.minute, world.weather);
    s.tint = frame_tint(s.palette, world.weather);
    const bool lamp = lamp_lit(world.time_of_day, world.weather);
    const bool window =
        window_lit(world.time_of_day, world.weather, world.keeper.place == KeeperPlace::cottage);
    s.scenery_key = scenery_key_for(canvas.width, canvas.height, s.palette, world.weather, lamp, window);

    canvas.mask_test = false;
    canvas.mask_mode = MaskMode::Keep;
    canvas.clip_bottom = 480.0f;
    canvas.tint = s.tint;
    ++canvas.frame;
    // This frame's record starts empty; the last frame's is kept for the
    // window, which copies what either of them painted.
    std::swap(canvas.painted, canvas.painted_before);
    const TileMap& before = canvas.painted_before;
    if (canvas.scenery_key == s.scenery_key && canvas.scenery_cache.size() == canvas.pixels.size()) {
        // The mask is still the one the last scenery painting made. Outside
        // the tiles the last frame painted the pixels are the cache's already.
        // The frame paints over what is restored at once, so the copies go
        // through the cache.
        if (canvas.pixels.size() != canvas.width * canvas.height ||
            whole_copy_cheaper(before, before, canvas.width, canvas.height)) {
            copy_pixels(canvas.pixels.data(), canvas.scenery_cache.data(), canvas.pixels.size(), false);
        } else {
            copy_tile_runs(before, before,
                           PixelCopy{canvas.scenery_cache.data(), canvas.width, canvas.pixels.data(), canvas.width,
                                     canvas.width, canvas.height, true});
        }
        reset_tiles(canvas.painted, canvas.width, canvas.height, false);
    } else {
        reset_tiles(canvas.painted, canvas.width, canvas.height, true);
        draw_scenery(world, canvas, s.palette, s.tint);
        mark_solid_tiles(canvas.solid, canvas.mask.data(), canvas.width, canvas.height);
        canvas.scenery_cache = canvas.pixels;
        canvas.scenery_key = s.scenery_key;
        s.scenery_painted = true;
    }
    return s;
}

void draw_frame(const World& world, Canvas& canvas) {
    const FrameSetup s = begin_frame(world, canvas);
    // mask_mode stays Keep from here to the end of the frame, so the mask
    // of the scenery survives until the next cache miss.
    canvas.mask_mode = MaskMode::Keep;

    // Sky and sea pass behind the scenery.
    canvas.mask_test = true;
    canvas.tint.raw = true;
    canvas.clip_bottom = 200.0f;
    draw_sky_layers(world, canvas, s.palette);

    canvas.mask_test = true;
    canvas.tint.raw = false;
    canvas.clip_bottom = 480.0f;
    draw_sea_layers(world, canvas, s.palette);

    // Everything from here on stands in front of the scenery.
    canvas.mask_test = false;
    canvas.tint.raw = false;
    canvas.clip_bottom = 480.0f;
    draw_foreground_layers(world, canvas, s.palette);
    draw_foreground_sea_and_weather(world, canvas, s.palette);
    draw_thought_icon(world, canvas);
}
