/*
 * Checks how begin_frame and draw_frame treat a Canvas that carries state from one frame to the
 * next: the pixels, the mask, a scenery cache with its key, and the painter settings. The caching
 * tests call begin_frame once to fill the cache, then change the world or the canvas and see
 * whether the next call paints the scenery again or copies it. The last test dirties the settings
 * before each call and expects the defaults back.
 */
#include "gfx/picture/frame.h"

#include <gtest/gtest.h>

#include "world/world.h"

namespace {

// Minute 720 is 12 * 60. The keeper starts outside, so a case that moves him to the cottage is a
// real change.
World noon_world() {
    World w;
    w.minute = 720;
    w.time_of_day = TimeOfDay::Day;
    w.weather = Weather::Calm;
    w.keeper.place = KeeperPlace::Outside;
    return w;
}

TEST(BeginFrame, SecondFrameWithTheSameKeyComesFromTheCache) {
    const World w = noon_world();
    Canvas canvas = Canvas::create(320, 240);
    const FrameSetup first = begin_frame(w, canvas);
    EXPECT_TRUE(first.scenery_painted);
    EXPECT_EQ(canvas.scenery_key, first.scenery_key);
    EXPECT_EQ(canvas.scenery_cache, canvas.pixels);
    // A copy, because the next call works on the same canvas; a frame taken from the cache must
    // end with the same mask as a painted one.
    const std::vector<uint8_t> mask = canvas.mask;

    // Whatever the layers painted over it is replaced by the cached copy.
    std::fill(canvas.pixels.begin(), canvas.pixels.end(), 0xABCDEFu);
    canvas.scenery_cache[7] = 0x010203;  // proves the pixels come from the cache
    const FrameSetup second = begin_frame(w, canvas);
    EXPECT_FALSE(second.scenery_painted);
    EXPECT_EQ(second.scenery_key, first.scenery_key);
    EXPECT_EQ(canvas.pixels, canvas.scenery_cache);
    EXPECT_EQ(canvas.pixels[7], 0x010203u);
    EXPECT_EQ(canvas.mask, mask);
}

TEST(BeginFrame, KeyedChangesRepaintTheScenery) {
    using Edit = void (*)(World&);
    // The world edited by before fills the cache; after is then applied on top of it, so only that
    // second edit can cause a repaint. The rain case needs this: going indoors repaints there, but
    // not on a calm day.
    struct Case {
        const char* what;
        Edit before, after;
        bool repaint;
    };
    const Edit none = [](World&) {};
    const Case cases[] = {
        {"a later minute of the full day", none, [](World& w) { w.minute = 900; }, false},
        {"the tick and the wind", none, [](World& w) { w.tick = 999; w.wind = -1; }, false},
        {"keeper indoors by day in fair weather", none, [](World& w) { w.keeper.place = KeeperPlace::cottage; }, false},
        {"dawn colours", none, [](World& w) { w.minute = 300; }, true},
        {"weather", none, [](World& w) { w.weather = Weather::Breezy; }, true},
        {"lamp and windows at night", none, [](World& w) { w.time_of_day = TimeOfDay::Night; }, true},
        {"windows in the rain", [](World& w) { w.weather = Weather::Rain; },
         [](World& w) { w.keeper.place = KeeperPlace::cottage; }, true},
    };
    for (const Case& c : cases) {
        // A fresh canvas for each case keeps one case's cache from answering for another.
        Canvas canvas = Canvas::create(64, 48);
        World w = noon_world();
        c.before(w);
        begin_frame(w, canvas);
        c.after(w);
        EXPECT_EQ(begin_frame(w, canvas).scenery_painted, c.repaint) << c.what;
    }
}

TEST(BeginFrame, NewOrMismatchedCacheRepaints) {
    const World w = noon_world();
    Canvas canvas = Canvas::create(64, 48);
    begin_frame(w, canvas);
    // The key still matches, but the cache now holds 3071 entries for 64 * 48 = 3072 pixels, so
    // the key alone can't decide reuse.
    canvas.scenery_cache.pop_back();
    EXPECT_TRUE(begin_frame(w, canvas).scenery_painted);
    EXPECT_EQ(canvas.scenery_cache.size(), canvas.pixels.size());
    // The cache belongs to its canvas: the same world and size still paint anew here.
    Canvas other = Canvas::create(64, 48);
    EXPECT_TRUE(begin_frame(w, other).scenery_painted);
}

TEST(DrawFrame, SettingsAreResetAndLeftForTheNextFrame) {
    World w = noon_world();
    w.weather = Weather::Fog;
    Canvas canvas = Canvas::create(64, 48);
    // Whatever a previous painter left behind.
    canvas.mask_test = true;
    canvas.mask_mode = MaskMode::Add;
    canvas.clip_bottom = 17;
    canvas.tint.raw = true;
    const FrameSetup s = begin_frame(w, canvas);
    EXPECT_FALSE(canvas.mask_test);
    EXPECT_EQ(canvas.mask_mode, MaskMode::Keep);
    // 480 on a canvas 48 pixels high: the limit is in picture units, not pixel rows.
    EXPECT_EQ(canvas.clip_bottom, 480.0f);
    EXPECT_FALSE(canvas.tint.raw);
    const Tint want = frame_tint(compute_palette(720, Weather::Fog), Weather::Fog);
    EXPECT_EQ(canvas.tint.haze_colour, want.haze_colour);
    EXPECT_EQ(canvas.tint.haze_amount, want.haze_amount);
    EXPECT_EQ(s.palette, compute_palette(720, Weather::Fog));

    // Dirtied again, since begin_frame has already reset it and draw_frame has to be seen doing so
    // itself.
    canvas.mask_mode = MaskMode::Erase;
    draw_frame(w, canvas);
    EXPECT_FALSE(canvas.mask_test);
    EXPECT_EQ(canvas.mask_mode, MaskMode::Keep);
    EXPECT_EQ(canvas.clip_bottom, 480.0f);
    EXPECT_FALSE(canvas.tint.raw);
    EXPECT_EQ(canvas.scenery_key,
              scenery_key_for(64, 48, s.palette, Weather::Fog, true, false));
}

}  // namespace
