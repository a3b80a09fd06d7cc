#include "gfx/picture/thought.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "gfx/picture/frame.h"
#include "gfx/picture/layers.h"
#include "gfx/picture/palette.h"
#include "world/world.h"

namespace {

const char* const PICTURE_WORDS[] = {
    "heart", "fish",    "ship", "letter", "star",  "tea",  "home", "whale", "zzz",  "sun",
    "carrot", "question", "note", "bird",  "storm", "lamp", "exclaim", "anger", "cat", "penguin",
    "crab",  "boot",    "moon", "rain",   "seal",  "ufo",  "hat",  "kite",  "bone", "sock",
};

World thinking_world(const char* word) {
    World w;
    w.minute = 720;
    w.time_of_day = TimeOfDay::Day;
    w.weather = Weather::Calm;
    w.keeper.visible = false;
    w.keeper.place = KeeperPlace::cottage;
    w.keeper.thought = word;
    return w;
}

// The pixel that holds the logical point (x, y).
Colour pixel_at(const Canvas& c, float x, float y) {
    return c.pixels[size_t(y * c.scale) * c.width + size_t(x * c.scale)];
}

// Whether the centre of pixel (col, row) lies inside the ellipse.
bool inside(const Canvas& c, size_t col, size_t row, float cx, float cy, float rx, float ry) {
    const float x = (float(col) + 0.5f) / c.scale - cx;
    const float y = (float(row) + 0.5f) / c.scale - cy;
    return (x * x) / (rx * rx) + (y * y) / (ry * ry) <= 1.0f;
}

Canvas filled_canvas(size_t w, size_t h, Colour colour) {
    Canvas c = Canvas::create(w, h);
    std::fill(c.pixels.begin(), c.pixels.end(), colour);
    return c;
}

TEST(ThoughtPlacement, AnchorAndBubbleCentre) {
    struct Case {
        const char* what;
        bool visible;
        KeeperPlace place;
        bool on_gallery;
        bool facing_right;
        float x, dx, dy, bob;
        float ax, ay, bx, by;
    };
    const Case cases[] = {
        {"hidden in the cottage", false, KeeperPlace::cottage, false, true, 225, 0, 0, 0, 255, 276, 281, 249},
        {"hidden in the tower", false, KeeperPlace::tower, false, false, 225, 0, 0, 0, 456, 88, 430, 61},
        // Being hidden decides, not where he last stood.
        {"hidden in the tower after the gallery", false, KeeperPlace::tower, true, true, 456, 3, 4, -5, 456, 88,
         430, 61},
        {"on the gallery facing right", true, KeeperPlace::Outside, true, true, 456, 0, 0, 0, 456, 88, 482, 61},
        {"on the walk line facing left, dived and bobbing", true, KeeperPlace::Outside, false, false, 300, 5, 2,
         -3, 305, 281, 279, 254},
        {"on the slope", true, KeeperPlace::Outside, false, true, 144, 0, 0, 0, 144, 317, 170, 290},
        {"right edge holds the centre", true, KeeperPlace::Outside, false, true, 600, 10, 0, 0, 610, 282, 619,
         255},
        {"left edge holds the centre", true, KeeperPlace::Outside, false, false, 30, 0, 0, 0, 30, 352, 21, 325},
        {"high jump on the gallery holds the top", true, KeeperPlace::Outside, true, true, 456, 0, 0, -100, 456,
         -12, 482, 17},
        // Visible wins over a stale place.
        {"visible while place says cottage", true, KeeperPlace::cottage, false, true, 225, 0, 0, 0, 225, 282, 251,
         255},
    };
    for (const Case& c : cases) {
        World w = thinking_world("heart");
        w.keeper.visible = c.visible;
        w.keeper.place = c.place;
        w.keeper.on_gallery = c.on_gallery;
        w.keeper.facing_right = c.facing_right;
        w.keeper.x = c.x;
        w.keeper.dx = c.dx;
        w.keeper.dy = c.dy;
        w.keeper.bob = c.bob;
        const auto p = thought_placement(w);
        ASSERT_TRUE(p) << c.what;
        EXPECT_FLOAT_EQ(p->ax, c.ax) << c.what;
        EXPECT_FLOAT_EQ(p->ay, c.ay) << c.what;
        EXPECT_FLOAT_EQ(p->bx, c.bx) << c.what;
        EXPECT_FLOAT_EQ(p->by, c.by) << c.what;
        // The outline stays inside the left, right and top edges.
        EXPECT_GE(p->bx - 17.8f, 3.2f - 1e-4f) << c.what;
        EXPECT_LE(p->bx + 17.8f, 640.0f - 3.2f + 1e-4f) << c.what;
        EXPECT_GE(p->by - 13.8f, 3.2f - 1e-4f) << c.what;
    }
}

TEST(ThoughtPlacement, NoBubbleWithoutThoughtOrWhenHiddenOutside) {
    World none = thinking_world("heart");
    none.keeper.thought.reset();
    EXPECT_FALSE(thought_placement(none));
    World outside = thinking_world("heart");
    outside.keeper.place = KeeperPlace::Outside;
    EXPECT_FALSE(thought_placement(outside));
}

// The trail's two puffs lie 0.28 and 0.58 of the way from the anchor to the
// bubble, each a fill disc inside an outline ring.
TEST(ThoughtIcon, TrailPuffsFromTheWindows) {
    struct Case {
        const char* what;
        KeeperPlace place;
        float small_x, small_y, middle_x, middle_y, bx, by;
    };
    const Case cases[] = {
        {"cottage", KeeperPlace::cottage, 262.28f, 268.44f, 270.08f, 260.34f, 281, 249},
        {"tower", KeeperPlace::tower, 448.72f, 80.44f, 440.92f, 72.34f, 430, 61},
    };
    for (const Case& c : cases) {
        World w = thinking_world("nothing");
        w.keeper.place = c.place;
        Canvas canvas = filled_canvas(2560, 1920, 0x000000);  // scale 4
        draw_thought_icon(w, canvas);
        EXPECT_EQ(pixel_at(canvas, c.small_x, c.small_y), THOUGHT_FILL_DAY) << c.what;
        EXPECT_EQ(pixel_at(canvas, c.small_x + 2.15f, c.small_y), THOUGHT_OUTLINE_DAY) << c.what;
        EXPECT_EQ(pixel_at(canvas, c.small_x, c.small_y + 2.9f), 0x000000u) << c.what;
        EXPECT_EQ(pixel_at(canvas, c.middle_x, c.middle_y), THOUGHT_FILL_DAY) << c.what;
        EXPECT_EQ(pixel_at(canvas, c.middle_x, c.middle_y + 3.75f), THOUGHT_OUTLINE_DAY) << c.what;
        EXPECT_EQ(pixel_at(canvas, c.bx, c.by), THOUGHT_FILL_DAY) << c.what;
        EXPECT_EQ(pixel_at(canvas, c.bx + 17.4f, c.by), THOUGHT_OUTLINE_DAY) << c.what;
        EXPECT_EQ(pixel_at(canvas, c.bx, c.by - 13.4f), THOUGHT_OUTLINE_DAY) << c.what;
        EXPECT_EQ(pixel_at(canvas, c.bx + 18.3f, c.by), 0x000000u) << c.what;
    }
}

// Bubble and picture are painted untinted whatever the frame's light and
// haze, in the colours of the time of day.
TEST(ThoughtIcon, ColoursByTimeOfDayAndUntinted) {
    struct Case {
        TimeOfDay time;
        Weather weather;
        float minute;
        Colour outline, fill;
    };
    const Case cases[] = {
        {TimeOfDay::Night, Weather::Calm, 60, THOUGHT_OUTLINE_NIGHT, THOUGHT_FILL_NIGHT},
        {TimeOfDay::Night, Weather::Fog, 60, THOUGHT_OUTLINE_NIGHT, THOUGHT_FILL_NIGHT},
        {TimeOfDay::Dawn, Weather::Rain, 340, THOUGHT_OUTLINE_DAY, THOUGHT_FILL_DAY},
        {TimeOfDay::Day, Weather::Fog, 720, THOUGHT_OUTLINE_DAY, THOUGHT_FILL_DAY},
        {TimeOfDay::Dusk, Weather::Storm, 1180, THOUGHT_OUTLINE_DAY, THOUGHT_FILL_DAY},
    };
    for (const Case& c : cases) {
        World w = thinking_world("heart");
        w.time_of_day = c.time;
        w.weather = c.weather;
        Canvas canvas = filled_canvas(1280, 960, 0x000000);  // scale 2
        canvas.tint = frame_tint(compute_palette(c.minute, c.weather), c.weather);
        draw_thought_icon(w, canvas);
        const int t = int(c.time);
        // The heart's point, well inside its triangle.
        EXPECT_EQ(pixel_at(canvas, 281, 249 + 3), 0xc8362cu) << t;
        EXPECT_EQ(pixel_at(canvas, 281 + 12, 249), c.fill) << t;
        EXPECT_EQ(pixel_at(canvas, 281 - 17.4f, 249), c.outline) << t;
    }
}

TEST(ThoughtPicture, WordsOutsideTheTablePaintNoPicture) {
    const char* const words[] = {"",     "Heart", "HEART",    "hearts", "hear", "zz",       "zzzz",
                                 "sun ", " sun",  "questio", "questions", "UFO", "heart\n", "thought"};
    for (const char* word : words) {
        Canvas canvas = filled_canvas(640, 480, 0x123456);
        const std::vector<Colour> before = canvas.pixels;
        EXPECT_FALSE(draw_thought_picture(canvas, word, 300, 200)) << word;
        EXPECT_EQ(canvas.pixels, before) << word;

        // The whole bubble around an unknown word is its plain fill.
        World w = thinking_world(word);
        Canvas bubble = filled_canvas(1280, 960, 0x000000);
        draw_thought_icon(w, bubble);
        size_t inner = 0;
        for (size_t row = 0; row < bubble.height; ++row) {
            for (size_t col = 0; col < bubble.width; ++col) {
                if (!inside(bubble, col, row, 281, 249, 16.5f, 12.5f)) continue;
                ++inner;
                ASSERT_EQ(bubble.pixels[row * bubble.width + col], THOUGHT_FILL_DAY) << word << " " << col << "," << row;
            }
        }
        EXPECT_GT(inner, 2000u);
    }
    // An embedded zero byte makes a different word.
    Canvas canvas = filled_canvas(64, 48, 0);
    EXPECT_FALSE(draw_thought_picture(canvas, std::string_view("sun\0", 4), 30, 20));
}

TEST(ThoughtPicture, EveryPictureWordPaintsInsideTheBubble) {
    for (const char* word : PICTURE_WORDS) {
        World w = thinking_world(word);
        Canvas canvas = filled_canvas(1280, 960, 0x000000);
        draw_thought_icon(w, canvas);
        size_t changed = 0;
        for (size_t row = 0; row < canvas.height; ++row) {
            for (size_t col = 0; col < canvas.width; ++col) {
                if (inside(canvas, col, row, 281, 249, 16.0f, 12.0f) &&
                    canvas.pixels[row * canvas.width + col] != THOUGHT_FILL_DAY) {
                    ++changed;
                }
            }
        }
        // At scale 2 even the thinnest picture covers well over 40 pixels.
        EXPECT_GT(changed, 40u) << word;
    }
}

// Points well inside one shape of a picture, offsets from the bubble
// centre: they catch a mirrored figure, a swapped sign or a shape left out.
TEST(ThoughtPicture, ShapesWhereTheyBelong) {
    struct Case {
        const char* word;
        float x, y;
        Colour colour;
    };
    const Case cases[] = {
        {"heart", -4.4f, -3.2f, mix_colour(0xc8362c, 0xf08a80, 230)},  // shine, alpha 0.9 over a lobe
        {"heart", 0.0f, 5.0f, 0xc8362c},
        {"fish", -3.58f, 1.02f, 0x1c1e24},  // the eye near the head end on the left
        {"tea", 7.1f, 1.2f, 0xe8e0d0},      // the handle on the right
        {"whale", 8.6f, 0.5f, 0x4a5a70},    // the tail on the right
        {"whale", -5.5f, 1.0f, 0xf6f6f2},   // the eye on the left
        {"question", 0.0f, 5.5f, 0x1c1e24},
        {"question", -2.4f, -5.4f, 0x1c1e24},  // the hook, upper left
        {"moon", -5.0f, 2.5f, 0xf0ecd0},
        {"moon", 3.2f, -1.6f, THOUGHT_FILL_DAY},  // the bite, in the bubble's fill
        {"anger", -1.6f, -4.0f, 0xc8362c},
        {"anger", 4.0f, 1.6f, 0xc8362c},
        {"star", 0.0f, -6.0f, 0xf2c838},  // the tip straight above
        {"home", 3.5f, 2.2f, 0xf2c838},   // the window right of the door
        {"cat", 0.0f, 1.5f, 0xf4e4c8},    // the chest on the facing side
        {"penguin", 2.6f, 2.0f, 0xf6f6f2},  // the belly on the facing side
        {"crab", -6.2f, -3.5f, 0xd85a30},   // a claw
        {"seal", 5.7f, -7.7f, 0x1c1e24},    // the nose, facing right
        {"ufo", -8.0f, 0.8f, 0xffe27a},     // the leftmost lamp bright
        {"ufo", -4.0f, 0.8f, 0xd85040},
        {"hat", 2.7f, -0.5f, 0xf2c838},  // the badge
        {"kite", 1.5f, -5.0f, 0xc8362c},
        {"kite", -1.5f, -5.0f, 0xe8a020},
        {"bird", 3.5f, -0.2f, 0xf0b030},  // the beak, facing +x
        {"ship", -0.5f, -1.0f, 0xf6f6f2},   // the cabin
        {"ship", 0.2f, -5.0f, 0x1c1e24},    // the funnel above it
        {"ship", 0.0f, 6.2f, 0x4a96c8},     // the water under the hull
        {"letter", 0.0f, 3.0f, 0xf6f6f2},
        {"letter", 0.0f, -4.7f, 0x70787f},  // the top edge over the paper
        {"home", 0.0f, -4.0f, 0xc8362c},    // the roof
        {"home", 0.0f, 4.0f, 0x8a6238},     // the door over the wall
        {"home", -4.0f, 3.0f, 0xc8c8c0},
        {"zzz", -6.0f, -2.0f, 0x4a5a70},    // the largest Z's top bar
        {"sun", 6.5f, 0.0f, 0xf2c838},      // the ray at angle 0
        {"carrot", 0.0f, 0.0f, 0xe8742c},
        {"carrot", 0.0f, -6.0f, 0x3c9a3c},  // the middle leaf
        {"note", -4.0f, 4.0f, 0x1c1e24},
        {"note", 2.0f, -5.5f, 0x1c1e24},    // the beam
        {"storm", -4.0f, -3.0f, 0x70787f},
        {"storm", 1.0f, 1.0f, 0xf2c838},    // the bolt over the cloud
        {"rain", -4.0f, -3.0f, 0x9aa0a8},
        {"lamp", 0.0f, -2.5f, 0xf2c838},    // the lantern
        {"lamp", 0.0f, 3.6f, 0xc8362c},     // the band over the tower
        {"lamp", 0.0f, 6.0f, 0xf6f6f2},
        {"lamp", 0.0f, -6.0f, 0xc8362c},    // the roof
        {"lamp", 6.0f, -3.5f, mix_colour(THOUGHT_FILL_DAY, 0xf2c838, 128)},  // the beam, alpha 0.5
        {"exclaim", 0.0f, -4.0f, 0xc8362c},
        {"exclaim", 0.0f, 6.0f, 0xc8362c},
        {"boot", -1.0f, -3.0f, 0x4a3c2c},
        {"boot", 7.5f, 6.5f, 0x1c1e24},     // the sole past the toe
        {"bone", 0.0f, 0.0f, 0xe8e0d0},
        {"bone", 5.5f, 1.6f, 0xe8e0d0},
        {"sock", -0.5f, -5.2f, 0xc8362c},   // the stripe over the leg
        {"sock", -0.5f, 0.0f, 0xe8e0d0},
        {"sock", 3.0f, 3.5f, 0xe8e0d0},     // the foot toward +x
    };
    for (const Case& c : cases) {
        World w = thinking_world(c.word);
        Canvas canvas = filled_canvas(2560, 1920, 0x000000);  // scale 4
        draw_thought_icon(w, canvas);
        EXPECT_EQ(pixel_at(canvas, 281 + c.x, 249 + c.y), c.colour) << c.word << " at " << c.x << "," << c.y;
    }
}

// The moon's bite takes the bubble's fill at every hour, so the crescent
// reads also on the greyer night bubble.
TEST(ThoughtPicture, MoonBiteIsTheBubbleFill) {
    struct Case {
        TimeOfDay time;
        Colour fill;
    };
    const Case cases[] = {{TimeOfDay::Day, THOUGHT_FILL_DAY}, {TimeOfDay::Night, THOUGHT_FILL_NIGHT}};
    for (const Case& c : cases) {
        World w = thinking_world("moon");
        w.time_of_day = c.time;
        Canvas canvas = filled_canvas(2560, 1920, 0x000000);
        draw_thought_icon(w, canvas);
        EXPECT_EQ(pixel_at(canvas, 281 + 3.2f, 249 - 1.6f), c.fill);
        EXPECT_EQ(pixel_at(canvas, 281 + 6.0f, 249 - 4.0f), c.fill);
        EXPECT_EQ(pixel_at(canvas, 281 - 5.0f, 249 + 2.5f), 0xf0ecd0u);
    }
}

// The kite's tail is cut inside the bubble: below y by + 12 the picture
// adds nothing to the empty bubble, and the canvas's clip is as it was.
TEST(ThoughtPicture, KiteTailStaysInsideTheBubble) {
    for (const float clip : {480.0f, 255.0f}) {
        Canvas kite = filled_canvas(1280, 960, 0x000000);
        Canvas empty = filled_canvas(1280, 960, 0x000000);
        kite.clip_bottom = clip;
        empty.clip_bottom = clip;
        draw_thought_icon(thinking_world("kite"), kite);
        draw_thought_icon(thinking_world("nothing"), empty);
        EXPECT_EQ(kite.clip_bottom, clip);
        for (size_t row = size_t((249 + 12) * 2); row < kite.height; ++row) {
            for (size_t col = 0; col < kite.width; ++col) {
                const size_t i = row * kite.width + col;
                ASSERT_EQ(kite.pixels[i], empty.pixels[i]) << clip << " at " << col << "," << row;
            }
        }
        // The diamond itself is there.
        EXPECT_NE(kite.pixels, empty.pixels) << clip;
    }
}

// The saucer in the bubble has no beam below it.
TEST(ThoughtPicture, SaucerWithoutBeam) {
    Canvas with = filled_canvas(1280, 960, 0x000000);
    Canvas without = filled_canvas(1280, 960, 0x000000);
    draw_thought_icon(thinking_world("ufo"), with);
    draw_thought_icon(thinking_world("nothing"), without);
    for (size_t row = size_t((249 + 14) * 2); row < size_t((249 + 130) * 2); ++row) {
        for (size_t col = size_t((281 - 30) * 2); col < size_t((281 + 30) * 2); ++col) {
            const size_t i = row * with.width + col;
            ASSERT_EQ(with.pixels[i], without.pixels[i]) << col << "," << row;
        }
    }
}

TEST(ThoughtIcon, CanvasSettingsAreAsTheyWere) {
    struct Case {
        bool raw;
        bool mask_test;
        MaskMode mode;
        float clip_bottom;
    };
    const Case cases[] = {
        {false, false, MaskMode::Keep, 480},
        {true, false, MaskMode::Keep, 480},
        {false, true, MaskMode::Add, 300},
        {true, true, MaskMode::Erase, 200},
    };
    for (const char* word : {"heart", "ufo", "hat", "nothing"}) {
        for (const Case& c : cases) {
            Canvas canvas = Canvas::create(320, 240);
            canvas.tint = frame_tint(compute_palette(1180, Weather::Fog), Weather::Fog);
            canvas.tint.raw = c.raw;
            canvas.mask_test = c.mask_test;
            canvas.mask_mode = c.mode;
            canvas.clip_bottom = c.clip_bottom;
            const Tint tint = canvas.tint;
            draw_thought_icon(thinking_world(word), canvas);
            EXPECT_EQ(canvas.tint.raw, c.raw) << word;
            EXPECT_EQ(canvas.tint.r, tint.r) << word;
            EXPECT_EQ(canvas.tint.haze_colour, tint.haze_colour) << word;
            EXPECT_EQ(canvas.tint.haze_amount, tint.haze_amount) << word;
            EXPECT_EQ(canvas.mask_test, c.mask_test) << word;
            EXPECT_EQ(canvas.mask_mode, c.mode) << word;
            EXPECT_EQ(canvas.clip_bottom, c.clip_bottom) << word;
            EXPECT_TRUE(std::all_of(canvas.cover.begin(), canvas.cover.end(), [](float v) { return v == 0; }));
            EXPECT_TRUE(std::all_of(canvas.area.begin(), canvas.area.end(), [](float v) { return v == 0; }));
        }
    }
}

TEST(ThoughtIcon, NoBubbleTouchesNothing) {
    struct Case {
        const char* what;
        bool thought;
        bool visible;
        KeeperPlace place;
    };
    const Case cases[] = {
        {"no thought, in the open", false, true, KeeperPlace::Outside},
        {"no thought, in the cottage", false, false, KeeperPlace::cottage},
        {"no thought, in the tower", false, false, KeeperPlace::tower},
        {"a thought, hidden outside", true, false, KeeperPlace::Outside},
    };
    for (const Case& c : cases) {
        World w = thinking_world("heart");
        if (!c.thought) w.keeper.thought.reset();
        w.keeper.visible = c.visible;
        w.keeper.place = c.place;
        for (const bool raw : {false, true}) {
            Canvas canvas = filled_canvas(320, 240, 0x405060);
            canvas.mask_mode = MaskMode::Add;  // any painting would show in the mask too
            canvas.tint.raw = raw;
            draw_thought_icon(w, canvas);
            EXPECT_TRUE(std::all_of(canvas.pixels.begin(), canvas.pixels.end(),
                                    [](Colour p) { return p == 0x405060u; }))
                << c.what;
            EXPECT_TRUE(std::all_of(canvas.mask.begin(), canvas.mask.end(), [](uint8_t m) { return m == 0; }))
                << c.what;
            EXPECT_EQ(canvas.tint.raw, raw) << c.what;
        }
    }
}

// Frames full of things in front of the bubble's place: a storm at night
// with a lightning tick, the keeper on the gallery or in the cottage. The
// thought changes nothing outside the bubble and its trail, and inside the
// bubble it shows exactly what it shows on a bare canvas.
TEST(ThoughtIcon, PaintedLastInTheFrame) {
    struct Case {
        const char* what;
        void (*setup)(World&);
        float bx, by;
    };
    const Case cases[] = {
        {"on the gallery in a storm",
         [](World& w) {
             w.keeper.visible = true;
             w.keeper.place = KeeperPlace::Outside;
             w.keeper.on_gallery = true;
             w.keeper.x = 456;
         },
         482, 61},
        {"in the cottage", [](World& w) { w.keeper.place = KeeperPlace::cottage; }, 281, 249},
        {"in the tower", [](World& w) { w.keeper.place = KeeperPlace::tower; }, 430, 61},
    };
    for (const Case& c : cases) {
        World w = thinking_world("heart");
        w.minute = 60;
        w.time_of_day = TimeOfDay::Night;
        w.weather = Weather::Storm;
        w.flash_ticks = 4;
        w.tick = 1234;
        c.setup(w);
        World without = w;
        without.keeper.thought.reset();

        Canvas framed = Canvas::create(1280, 960);
        draw_frame(w, framed);
        Canvas plain = Canvas::create(1280, 960);
        draw_frame(without, plain);
        Canvas alone = filled_canvas(1280, 960, 0x000000);
        draw_thought_icon(w, alone);
        const auto place = thought_placement(w);
        ASSERT_TRUE(place);

        size_t compared = 0;
        for (size_t row = 0; row < framed.height; ++row) {
            for (size_t col = 0; col < framed.width; ++col) {
                const size_t i = row * framed.width + col;
                if (inside(framed, col, row, c.bx, c.by, 16.5f, 12.5f)) {
                    ++compared;
                    ASSERT_EQ(framed.pixels[i], alone.pixels[i]) << c.what << " " << col << "," << row;
                }
                // The trail lies on the line from the anchor to the bubble.
                const bool near_bubble = inside(framed, col, row, c.bx, c.by, 18.5f, 14.5f);
                const bool near_trail =
                    inside(framed, col, row, place->ax + 0.28f * (place->bx - place->ax),
                           place->ay + 0.28f * (place->by - place->ay), 3.2f, 3.2f) ||
                    inside(framed, col, row, place->ax + 0.58f * (place->bx - place->ax),
                           place->ay + 0.58f * (place->by - place->ay), 4.8f, 4.8f);
                if (!near_bubble && !near_trail) {
                    ASSERT_EQ(framed.pixels[i], plain.pixels[i]) << c.what << " " << col << "," << row;
                }
            }
        }
        EXPECT_GT(compared, 2000u) << c.what;
        EXPECT_FALSE(framed.tint.raw) << c.what;
    }
}

}  // namespace
