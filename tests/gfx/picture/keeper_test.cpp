#include "gfx/picture/keeper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "world/world.h"

#include "far_tick.h"

namespace {

constexpr Colour BG = 0x808080;

const char* const PROP_WORDS[33] = {
    "crate", "can",   "cup",      "lantern",  "bottle", "letter", "book",       "fish",  "bucket",
    "logs",  "parcel", "rag",     "pen",      "rod",    "axe",    "scope",      "brush", "sandwich",
    "umbrella", "kite", "squeezebox", "broom", "net",   "hammer", "flag",       "boot",  "spade",
    "carrot", "bigfish", "flowers", "balloon", "ball",  "sock",
};

// A visible keeper at noon in calm weather, standing at x in the rest pose.
World keeper_at(float x) {
    World w;
    w.time_of_day = TimeOfDay::Day;
    w.weather = Weather::Calm;
    w.keeper.visible = true;
    w.keeper.place = KeeperPlace::Outside;
    w.keeper.x = x;
    return w;
}

Canvas blank(float scale) {
    Canvas c = Canvas::create(size_t(640 * scale), size_t(480 * scale));
    std::fill(c.pixels.begin(), c.pixels.end(), BG);
    return c;
}

Canvas painted(const World& w, float scale = 2) {
    Canvas c = blank(scale);
    draw_keeper(w, c);
    return c;
}

// The smallest box around every pixel that differs from the ground, in
// picture units (pixel edges).
struct Box {
    float left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f;
    bool empty() const { return left > right; }
};

Box painted_box(const Canvas& c) {
    Box b;
    for (size_t r = 0; r < c.height; ++r) {
        for (size_t x = 0; x < c.width; ++x) {
            if (c.pixels[r * c.width + x] == BG) continue;
            b.left = std::min(b.left, float(x) / c.scale);
            b.right = std::max(b.right, float(x + 1) / c.scale);
            b.top = std::min(b.top, float(r) / c.scale);
            b.bottom = std::max(b.bottom, float(r + 1) / c.scale);
        }
    }
    return b;
}

bool has_colour(const Canvas& c, Colour colour) {
    return std::find(c.pixels.begin(), c.pixels.end(), colour) != c.pixels.end();
}

// The settled joint values of the arm and leg positions the tests pose him in.
void pose_arm_up(Keeper& k) {
    k.pose_angles.near_shoulder = 2.9f;
    k.pose_angles.near_elbow = 0.1f;
    k.pose_angles.far_shoulder = -0.15f;
    k.pose_angles.far_elbow = 0.2f;
}
void pose_arm_forward(Keeper& k) {
    k.pose_angles.near_shoulder = 1.35f;
    k.pose_angles.near_elbow = 0.25f;
    k.pose_angles.far_shoulder = -0.12f;
    k.pose_angles.far_elbow = 0.2f;
}
void pose_lying(Keeper& k) {
    k.pose_angles.near_hip = 0.1f;
    k.pose_angles.near_knee = 0;
    k.pose_angles.far_hip = -0.05f;
    k.pose_angles.far_knee = 0.1f;
    k.pose_angles.body_roll = 1.5707964f;
}

struct Settings {
    bool raw;
    bool mask_test;
    MaskMode mask_mode;
    float clip_bottom;
    bool operator==(const Settings&) const = default;
};
Settings settings_of(const Canvas& c) { return {c.tint.raw, c.mask_test, c.mask_mode, c.clip_bottom}; }

TEST(KeeperPainter, InvisibleKeeperPaintsNothing) {
    World w = keeper_at(300);
    w.keeper.visible = false;
    w.keeper.wet_ticks = 50;
    w.keeper.held_prop = "lantern";
    w.time_of_day = TimeOfDay::Night;
    const Canvas c = painted(w);
    EXPECT_TRUE(painted_box(c).empty());
}

TEST(KeeperPainter, SameWorldPaintsIdenticalPixels) {
    World w = keeper_at(150);
    w.tick = 13;
    w.keeper.wet_ticks = 9;
    w.keeper.splat_ticks = 9;
    w.keeper.held_prop = "umbrella";
    pose_arm_forward(w.keeper);
    const Canvas a = painted(w);
    const Canvas b = painted(w);
    EXPECT_EQ(a.pixels, b.pixels);
    EXPECT_FALSE(painted_box(a).empty());
}

// Bounds worked out from the figure's measures, relative to the feet point
// (y up is negative), with one pixel of antialiasing at scale 2.
TEST(KeeperPainter, PaintsOnlyInsideTheBoxAroundHisFeet) {
    struct Case {
        const char* name;
        void (*edit)(World&);
        float left, right, up, down;
    };
    const Case cases[] = {
        // Shadow 7.5 either side and 2.1 below; splat marks on the cap top
        // at 36.1 (hip 14.1 + head 16.2 + 5.8); cap peak 7.3 ahead.
        {"rest, splatted", [](World& w) { w.keeper.splat_ticks = 5; }, -7.5f, 7.5f, 36.1f, 2.1f},
        {"rest, facing left", [](World& w) { w.keeper.facing_right = false; }, -7.5f, 7.5f, 35.3f, 2.1f},
        // The raised hand reaches 35.7 + 1.75 above the feet.
        {"arm up", [](World& w) { pose_arm_up(w.keeper); }, -7.5f, 7.5f, 37.5f, 2.1f},
        // The body turned a quarter about the feet and lifted 4.2: the cap
        // lies 35.2 behind them, its peak 7.3 + 4.2 above them.
        {"lying", [](World& w) { pose_lying(w.keeper); }, -35.2f, 7.5f, 11.5f, 2.1f},
        // The hand 11.7 ahead and 23.6 up; the canopy 13 either side of
        // hand + 1, its knob 27 above the hand.
        {"umbrella held forward",
         [](World& w) {
             pose_arm_forward(w.keeper);
             w.keeper.held_prop = "umbrella";
         },
         -7.5f, 25.7f, 50.7f, 2.1f},
    };
    for (const Case& c : cases) {
        World w = keeper_at(300);
        c.edit(w);
        const FootPoint feet = keeper_feet(w.keeper);
        const Box b = painted_box(painted(w));
        ASSERT_FALSE(b.empty()) << c.name;
        EXPECT_GE(b.left, feet.x + c.left - 0.5f) << c.name;
        EXPECT_LE(b.right, feet.x + c.right + 0.5f) << c.name;
        EXPECT_GE(b.top, feet.y - c.up - 0.5f) << c.name;
        EXPECT_LE(b.bottom, feet.y + c.down + 0.5f) << c.name;
        // And the figure fills its box: no half of it is missing.
        EXPECT_LE(b.top, feet.y - c.up + 1.5f) << c.name;
        EXPECT_LE(b.left, feet.x + c.left + 1.5f) << c.name;
        EXPECT_GE(b.right, feet.x + c.right - 1.5f) << c.name;
    }
}

// Where the boots end and where the shadow is centred, at scale 4.
struct Stance {
    float boot_bottom;
    float shadow_centre;
};

Stance stance_of(const Canvas& c, float ground) {
    Stance s{-1, -1};
    for (size_t r = 0; r < c.height; ++r) {
        for (size_t x = 0; x < c.width; ++x) {
            if (c.pixels[r * c.width + x] == 0x16181d) s.boot_bottom = float(r + 1) / c.scale;
        }
    }
    // The row 1.2 below the ground holds only the shadow.
    const size_t r = size_t((ground + 1.2f) * c.scale);
    size_t first = c.width, last = 0;
    for (size_t x = 0; x < c.width; ++x) {
        if (c.pixels[r * c.width + x] != BG) {
            first = std::min(first, x);
            last = std::max(last, x);
        }
    }
    if (first <= last) s.shadow_centre = (float(first) + float(last) + 1.0f) / 2.0f / c.scale;
    return s;
}

TEST(KeeperPainter, FeetStandOnTheWalkLineOrTheGallery) {
    struct Case {
        float x;
        bool on_gallery;
        float ground;
    };
    const Case cases[] = {
        {20, false, 392},   // left of the line's first point
        {144, false, 357},  // halfway up the steps
        {600, false, 322},  // beyond the line's last point
        {300, true, 128},
        {20, true, 128},
    };
    for (const Case& c : cases) {
        World w = keeper_at(c.x);
        w.keeper.on_gallery = c.on_gallery;
        w.keeper.dx = 1.5f;
        const Stance s = stance_of(painted(w, 4), c.ground);
        EXPECT_NEAR(s.boot_bottom, c.ground, 0.5f) << c.x << " gallery " << c.on_gallery;
        EXPECT_NEAR(s.shadow_centre, c.x + 1.5f, 0.3f) << c.x << " gallery " << c.on_gallery;
    }
}

TEST(KeeperPainter, ShadowNarrowsAndFadesWithTheHopAndGoesWithADive) {
    struct Case {
        float bob;
        float dy;
        float half_width;  // 0: no shadow
        float alpha;
    };
    const Case cases[] = {
        {0, 0, 7.5f, 0.2f},
        {-4, 0, 6.25f, 0.15f},
        {-8, 0, 5.0f, 0.1f},
        {-12, 0, 5.0f, 0.1f},
        {0, -3, 0, 0},     // diving: no shadow even where the ground is
        {-4, -0.5f, 0, 0},
    };
    for (const Case& c : cases) {
        World w = keeper_at(300);
        w.keeper.bob = c.bob;
        w.keeper.dy = c.dy;
        const Canvas canvas = painted(w, 4);
        // The shadow's middle row, at the ground 322 + 0.8, below the figure.
        const size_t r = size_t(322.8f * 4);
        size_t first = canvas.width, last = 0;
        for (size_t x = 0; x < canvas.width; ++x) {
            if (canvas.pixels[r * canvas.width + x] != BG) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
        }
        if (c.half_width == 0) {
            EXPECT_GT(first, last) << "bob " << c.bob << " dy " << c.dy;
            continue;
        }
        ASSERT_LE(first, last) << "bob " << c.bob;
        EXPECT_NEAR(float(last + 1 - first) / 4.0f, 2.0f * c.half_width, 0.6f) << "bob " << c.bob;
        const Colour centre = canvas.pixels[r * canvas.width + 1200];
        EXPECT_EQ(centre, mix_colour(BG, 0, uint32_t(256.0f * c.alpha))) << "bob " << c.bob;
    }
}

TEST(KeeperPainter, ShiverShakesTheWholeFigureEveryTwoTicks) {
    for (uint32_t tick = 0; tick < 8; ++tick) {
        World shaking = keeper_at(300);
        shaking.tick = tick;
        shaking.keeper.shiver = true;
        World moved = keeper_at(300);
        moved.tick = tick;
        moved.keeper.dx = (tick % 4) < 2 ? 0.6f : -0.6f;
        const Canvas a = painted(shaking);
        EXPECT_EQ(a.pixels, painted(moved).pixels) << "tick " << tick;
        EXPECT_NE(a.pixels, painted(keeper_at(300)).pixels) << "tick " << tick;
    }
}

TEST(KeeperPainter, EyeIsClosedWhileTheBlinkCountIsBelowFour) {
    World w = keeper_at(300);
    w.keeper.blink_ticks = 0;
    const Canvas closed = painted(w, 4);
    w.keeper.blink_ticks = 60;
    const Canvas open = painted(w, 4);
    ASSERT_NE(closed.pixels, open.pixels);
    struct Case {
        uint32_t blink_ticks;
        bool closed;
    };
    const Case cases[] = {{1, true}, {3, true}, {4, false}, {5, false}, {179, false}};
    for (const Case& c : cases) {
        w.keeper.blink_ticks = c.blink_ticks;
        EXPECT_EQ(painted(w, 4).pixels, (c.closed ? closed : open).pixels) << c.blink_ticks;
    }
}

TEST(KeeperPainter, WetCoatIsDarkerWithItsOwnSleeve) {
    struct Case {
        uint32_t wet_ticks;
        Colour coat;
        Colour sleeve;
        Colour other_coat;
        Colour other_sleeve;
    };
    const Case cases[] = {
        {0, 0x22335c, 0x283a67, 0x182440, 0x213054},
        {1, 0x182440, 0x213054, 0x22335c, 0x283a67},
    };
    for (const Case& c : cases) {
        World w = keeper_at(300);
        w.keeper.wet_ticks = c.wet_ticks;
        w.keeper.hat_off = true;  // the cap's crown is the dry coat's navy, wet or not
        const Canvas canvas = painted(w, 4);
        EXPECT_TRUE(has_colour(canvas, c.coat)) << c.wet_ticks;
        EXPECT_TRUE(has_colour(canvas, c.sleeve)) << c.wet_ticks;
        EXPECT_FALSE(has_colour(canvas, c.other_sleeve)) << c.wet_ticks;
        if (c.wet_ticks != 0) {
            EXPECT_FALSE(has_colour(canvas, c.other_coat));  // dry, the far arm has the wet coat's colour
        }
    }
}

size_t count_colour(const Canvas& c, Colour colour) {
    return size_t(std::count(c.pixels.begin(), c.pixels.end(), colour));
}

TEST(KeeperPainter, NearLimbsAreInFrontOfTheFarOnesAndTheBody) {
    // Standing, the legs overlap all but a unit: the near one covers the
    // far one. The hanging near arm lies on the coat; the far one hangs
    // hidden behind it.
    World w = keeper_at(300);
    w.keeper.hat_off = true;
    const Canvas c = painted(w, 4);
    EXPECT_GT(count_colour(c, 0x434956), 2 * count_colour(c, 0x30353f));
    EXPECT_GT(count_colour(c, 0x283a67), 0u);
    EXPECT_EQ(count_colour(c, 0x182440), 0u);
}

TEST(KeeperPainter, OnlyDripsAndMovingPropsChangeWithTheTick) {
    struct Case {
        const char* name;
        void (*edit)(World&);
        bool changes;
    };
    const Case cases[] = {
        {"dry, empty-handed", [](World&) {}, false},
        {"wet: drips fall", [](World& w) { w.keeper.wet_ticks = 20; }, true},
        {"splatted, cap off", [](World& w) {
             w.keeper.splat_ticks = 20;
             w.keeper.hat_off = true;
         }, false},
        {"crate", [](World& w) { w.keeper.held_prop = "crate"; }, false},
        {"umbrella", [](World& w) { w.keeper.held_prop = "umbrella"; }, false},
        {"cup: steam rises", [](World& w) { w.keeper.held_prop = "cup"; }, true},
        {"boot: drips", [](World& w) { w.keeper.held_prop = "boot"; }, true},
        {"flag: cloth waves", [](World& w) { w.keeper.held_prop = "flag"; }, true},
    };
    for (const Case& c : cases) {
        World a = keeper_at(300);
        c.edit(a);
        a.tick = 4;
        World b = a;
        b.tick = 5;
        EXPECT_EQ(painted(a).pixels != painted(b).pixels, c.changes) << c.name;
    }
}

TEST(KeeperPainter, EveryPropWordPaintsAProp) {
    for (bool facing_right : {true, false}) {
        World w = keeper_at(300);
        w.keeper.facing_right = facing_right;
        pose_arm_forward(w.keeper);
        const Canvas empty_handed = painted(w);
        for (int i = 0; i < 33; ++i) {
            const std::optional<HeldProp> prop = held_prop_of(PROP_WORDS[i]);
            ASSERT_TRUE(prop.has_value()) << PROP_WORDS[i];
            EXPECT_EQ(int(*prop), i) << PROP_WORDS[i];
            w.keeper.held_prop = PROP_WORDS[i];
            EXPECT_NE(painted(w).pixels, empty_handed.pixels) << PROP_WORDS[i] << " facing right " << facing_right;
        }
    }
}

TEST(KeeperPainter, AnyOtherWordPaintsNoProp) {
    World w = keeper_at(300);
    pose_arm_forward(w.keeper);
    const Canvas empty_handed = painted(w);
    const std::string words[] = {
        "Crate", "CAN", "Umbrella", "crates", "crat", "", "squeezeboxes", "umbrella ", " can",
        std::string("lantern\0", 8), "hat", "bigfish2", "flower", "ballo",
    };
    for (const std::string& word : words) {
        EXPECT_FALSE(held_prop_of(word).has_value()) << "'" << word << "'";
        w.keeper.held_prop = word;
        EXPECT_EQ(painted(w).pixels, empty_handed.pixels) << "'" << word << "'";
    }
}

TEST(KeeperPainter, CanvasSettingsAreAsTheyWereAfterEveryCall) {
    const Settings before[] = {
        {false, false, MaskMode::Keep, 480.0f},
        {true, true, MaskMode::Add, 300.0f},
        {false, true, MaskMode::Erase, 479.5f},
    };
    for (const Settings& s : before) {
        for (int i = -1; i < 33; ++i) {
            World w = keeper_at(300);
            w.time_of_day = TimeOfDay::Night;  // the lantern glows
            w.keeper.wet_ticks = 3;
            if (i >= 0) w.keeper.held_prop = PROP_WORDS[i];
            Canvas c = blank(1);
            c.tint.raw = s.raw;
            c.mask_test = s.mask_test;
            c.mask_mode = s.mask_mode;
            c.clip_bottom = s.clip_bottom;
            draw_keeper(w, c);
            EXPECT_EQ(settings_of(c), s) << (i >= 0 ? PROP_WORDS[i] : "no prop") << " raw " << s.raw;
        }
    }
}

TEST(KeeperPainter, LanternFlameIsUntintedAndGlowsOnlyAfterDark) {
    World w = keeper_at(300);
    pose_arm_forward(w.keeper);
    w.keeper.held_prop = "lantern";
    Canvas dim = blank(4);
    dim.tint.r = dim.tint.g = dim.tint.b = 0.5f;
    draw_keeper(w, dim);
    EXPECT_TRUE(has_colour(dim, 0xffe27a));   // the flame, raw
    EXPECT_TRUE(has_colour(dim, 0x11192e));   // the dry coat, halved
    EXPECT_FALSE(has_colour(dim, 0x22335c));  // ... and never unshaded

    struct Case {
        const char* prop;
        TimeOfDay other;
        bool differs;
    };
    const Case cases[] = {
        {"lantern", TimeOfDay::Night, true},
        {"lantern", TimeOfDay::Dawn, true},
        {"lantern", TimeOfDay::Day, false},
        {"", TimeOfDay::Night, false},
    };
    for (const Case& c : cases) {
        w.keeper.held_prop = c.prop;
        w.time_of_day = TimeOfDay::Day;
        const Canvas day = painted(w);
        w.time_of_day = c.other;
        EXPECT_EQ(painted(w).pixels != day.pixels, c.differs) << c.prop << " " << int(c.other);
    }
}

TEST(KeeperPainter, ToolsFollowTheArmWordNotThePose) {
    struct Case {
        const char* prop;
        ArmPosition a;
        ArmPosition b;
        bool differs;
    };
    const Case cases[] = {
        {"hammer", ArmPosition::up, ArmPosition::down, true},
        {"hammer", ArmPosition::forward, ArmPosition::down, false},
        {"axe", ArmPosition::up, ArmPosition::down, true},
        {"axe", ArmPosition::cheer, ArmPosition::down, false},
        {"can", ArmPosition::forward, ArmPosition::down, true},
        {"can", ArmPosition::up, ArmPosition::down, false},
        {"umbrella", ArmPosition::up, ArmPosition::forward, false},
    };
    for (const Case& c : cases) {
        World w = keeper_at(300);
        pose_arm_forward(w.keeper);  // the same joints either way
        w.keeper.held_prop = c.prop;
        w.keeper.arm = c.a;
        const Canvas first = painted(w);
        w.keeper.arm = c.b;
        EXPECT_EQ(painted(w).pixels != first.pixels, c.differs) << c.prop;
    }
}

TEST(KeeperPainter, FishingLineReachesTheWaterOnlyFromTheJetty) {
    struct Case {
        float x;
        bool on_gallery;
        bool float_shown;
    };
    const Case cases[] = {{100, false, true}, {123, false, true}, {124, false, false}, {100, true, false}};
    for (const Case& c : cases) {
        World w = keeper_at(c.x);
        w.keeper.on_gallery = c.on_gallery;
        pose_arm_forward(w.keeper);
        w.keeper.held_prop = "rod";
        const Canvas canvas = painted(w, 4);
        // The red float bobs at the water line 432, within 0.8 + 1.3.
        bool red_at_water = false;
        for (size_t r = size_t(429.5f * 4); r < size_t(434.5f * 4); ++r) {
            for (size_t x = 0; x < canvas.width; ++x) red_at_water |= canvas.pixels[r * canvas.width + x] == 0xc8362c;
        }
        EXPECT_EQ(red_at_water, c.float_shown) << c.x << " gallery " << c.on_gallery;
        EXPECT_EQ(has_colour(canvas, 0xc8362c), c.float_shown) << c.x << " gallery " << c.on_gallery;
    }
}

TEST(KeeperPainter, HeightOfALegThatIsNotANumberDropsOut) {
    World rest = keeper_at(300);
    World broken = rest;
    broken.keeper.pose_angles.near_hip = std::numeric_limits<float>::quiet_NaN();
    const Canvas a = painted(rest);
    const Canvas b = painted(broken);
    // Above the hips (14.1 up) the two are the same figure.
    const size_t hip_row = size_t((322.0f - 16.0f) * a.scale);
    EXPECT_TRUE(std::equal(a.pixels.begin(), a.pixels.begin() + long(hip_row * a.width), b.pixels.begin()));
    EXPECT_NE(a.pixels, b.pixels);
}

// Pixels of a canvas mirrored about x = axis; within a pixel means each
// differing pixel has a matching one beside it (and, with rows 1, above or
// below it too).
bool mirror_images(const Canvas& a, const Canvas& b, float axis, long rows = 0) {
    const long cols = long(axis * a.scale * 2);
    auto close = [](Colour p, Colour q) {
        for (int sh : {0, 8, 16}) {
            if (std::abs(int((p >> sh) & 255) - int((q >> sh) & 255)) > 24) return false;
        }
        return true;
    };
    for (size_t r = 0; r < a.height; ++r) {
        for (long x = 0; x < long(a.width); ++x) {
            const long mx = cols - 1 - x;
            if (mx < 1 || mx + 1 >= long(b.width)) continue;
            const Colour p = a.pixels[r * a.width + size_t(x)];
            bool ok = false;
            for (long dr = -rows; dr <= rows && !ok; ++dr) {
                const long mr = long(r) + dr;
                if (mr < 0 || mr >= long(b.height)) continue;
                for (long d : {0L, -1L, 1L}) ok |= close(p, b.pixels[size_t(mr) * b.width + size_t(mx + d)]);
            }
            if (!ok) return false;
        }
    }
    return true;
}

TEST(KeeperPainter, FacingLeftMirrorsTheFigureAboutHisFeet) {
    struct Case {
        const char* name;
        void (*edit)(World&);
        bool mirrored;
    };
    const Case cases[] = {
        {"rest", [](World&) {}, true},
        {"arm up, wet, splatted", [](World& w) {
             pose_arm_up(w.keeper);
             w.keeper.wet_ticks = 4;
             w.keeper.splat_ticks = 4;
         }, true},
        {"lying", [](World& w) { pose_lying(w.keeper); }, true},
        {"umbrella", [](World& w) { w.keeper.held_prop = "umbrella"; }, true},
        {"rod", [](World& w) { w.keeper.held_prop = "rod"; }, true},
        // The yellow bloom stays on the left whichever way he faces.
        {"flowers", [](World& w) { w.keeper.held_prop = "flowers"; }, false},
    };
    for (const Case& c : cases) {
        World w = keeper_at(300);
        pose_arm_forward(w.keeper);
        c.edit(w);
        const Canvas right = painted(w);
        w.keeper.facing_right = false;
        const Canvas left = painted(w);
        EXPECT_EQ(mirror_images(right, left, 300), c.mirrored) << c.name;
    }
}

TEST(KeeperProps, OnlyTheOffsetsThatFollowTheFacingAreMirrored) {
    // Each prop alone at the hand (100, 100), facing right and left: a prop
    // drawn wholly about its own centre line is mirrored about the hand; one
    // with no facing terms at all does not move; the rest keep some part
    // (the cup's steam, a fish's eye, the kite's colours and wind, the
    // ball's shine) where it was.
    enum class Facing { Mirrored, Upright, Mixed };
    struct Case {
        const char* word;
        Facing facing;
    };
    const Case cases[] = {
        {"crate", Facing::Mirrored},      {"can", Facing::Mirrored},        {"cup", Facing::Mixed},
        {"lantern", Facing::Upright},     {"bottle", Facing::Mirrored},     {"letter", Facing::Mirrored},
        {"book", Facing::Mirrored},       {"fish", Facing::Mixed},          {"bucket", Facing::Upright},
        {"logs", Facing::Mirrored},       {"parcel", Facing::Mirrored},     {"rag", Facing::Mirrored},
        {"pen", Facing::Mirrored},        {"rod", Facing::Mirrored},        {"axe", Facing::Mirrored},
        {"scope", Facing::Mirrored},      {"brush", Facing::Mirrored},      {"sandwich", Facing::Mirrored},
        {"umbrella", Facing::Mirrored},   {"kite", Facing::Mixed},          {"squeezebox", Facing::Mirrored},
        {"broom", Facing::Mirrored},      {"net", Facing::Mirrored},        {"hammer", Facing::Mirrored},
        {"flag", Facing::Mirrored},       {"boot", Facing::Mirrored},       {"spade", Facing::Mirrored},
        {"carrot", Facing::Upright},      {"bigfish", Facing::Mixed},       {"flowers", Facing::Upright},
        {"balloon", Facing::Upright},     {"ball", Facing::Mixed},          {"sock", Facing::Mirrored},
    };
    for (const Case& c : cases) {
        const std::optional<HeldProp> prop = held_prop_of(c.word);
        ASSERT_TRUE(prop.has_value()) << c.word;
        PropScene scene;
        scene.hand_x = scene.head_x = 100;
        scene.hand_y = scene.head_y = 100;
        scene.tick = 16;  // the steam well risen and the cloth and broom under way
        scene.sway = 0.3f;
        scene.arm_forward = true;  // the can pours
        scene.night_glow = true;
        Canvas right = Canvas::create(800, 600);
        right.scale = 4;
        std::fill(right.pixels.begin(), right.pixels.end(), BG);
        Canvas left = right;
        scene.m = 1;
        draw_held_prop(right, *prop, scene);
        scene.m = -1;
        draw_held_prop(left, *prop, scene);
        ASSERT_FALSE(painted_box(right).empty()) << c.word;
        EXPECT_EQ(right.pixels == left.pixels, c.facing == Facing::Upright) << c.word;
        // An upright prop may be its own mirror image (the lantern, the
        // bucket). A ring or disc of an odd number of points is not quite
        // its own mirror image, so where it meets another shape a pixel may
        // move by one row.
        if (c.facing != Facing::Upright) {
            EXPECT_EQ(mirror_images(right, left, 100, 1), c.facing == Facing::Mirrored) << c.word;
        }
    }
}

TEST(KeeperProps, MonthsIntoARunTheySwayAsOnTheFirstDay) {
    // At a tick of months later at which a prop's motion, worked out from
    // the exact tick, stands where it stands at tick 1000, the keeper with
    // it is painted as at tick 1000 and goes on as he does then.
    struct Case {
        const char* word;
        double rate;  // radians a tick
    };
    const Case cases[] = {
        {"rod", double(0.2f)},   {"squeezebox", double(0.3f)}, {"broom", double(0.25f)},
        {"flag", double(0.4f)},  {"balloon", double(0.1f)},
    };
    for (const Case& c : cases) {
        auto keeper = [&c](uint32_t tick) {
            World w = keeper_at(300);
            w.keeper.held_prop = c.word;
            w.tick = tick;
            return painted(w, 4);
        };
        far_tick::expect_moves_as_on_the_first_day(keeper, c.rate, c.word);
    }
}

TEST(KeeperLimb, BootPointsForwardAtTheFoot) {
    struct Case {
        float mirror;
        float t1, t2;
        Box expected;  // in the frame at (100, 100), hip at 12.4
    };
    const Case cases[] = {
        // Straight down: thigh radius 2.3 behind, boot 3 + 1.75 ahead, the
        // shin's round end 2.1 below the foot.
        {1, 0, 0, {97.7f, 104.75f, 85.3f, 102.1f}},
        {-1, 0, 0, {95.25f, 102.3f, 85.3f, 102.1f}},
        // Thigh forward level, shin down: the knee 6.2 ahead at hip height,
        // the foot 6.2 below it.
        {1, 1.5707964f, 0, {97.7f, 110.95f, 85.3f, 95.9f}},
    };
    for (const Case& c : cases) {
        Canvas canvas = blank(4);
        const Frame f{100, 100, c.mirror, 1, 0};
        draw_limb(12.4f, f, canvas, c.t1, c.t2, 0x434956, 0);
        const Box b = painted_box(canvas);
        EXPECT_NEAR(b.left, c.expected.left, 0.3f) << c.mirror << " " << c.t1;
        EXPECT_NEAR(b.right, c.expected.right, 0.3f) << c.mirror << " " << c.t1;
        EXPECT_NEAR(b.top, c.expected.top, 0.3f) << c.mirror << " " << c.t1;
        EXPECT_NEAR(b.bottom, c.expected.bottom, 0.3f) << c.mirror << " " << c.t1;
        EXPECT_TRUE(has_colour(canvas, 0x16181d));
    }
}

TEST(ArcPoints, HalfEllipseFromTheRightRimOverTheTop) {
    struct Case {
        int32_t first, last;
        size_t count;
        Point first_point, last_point;
    };
    const Case cases[] = {
        {0, 12, 13, {63, 25}, {37, 25}},          // rim at cy + 5, 26 wide
        {6, 6, 1, {50, 18}, {50, 18}},            // the top at cy - 2
        {-1, 0, 2, {62.5570f, 26.8117f}, {63, 25}},  // one step below the rim
        {3, 2, 0, {}, {}},
    };
    for (const Case& c : cases) {
        const std::vector<Point> pts = arc_points(50, 20, c.first, c.last);
        ASSERT_EQ(pts.size(), c.count) << c.first << ".." << c.last;
        if (c.count == 0) continue;
        EXPECT_NEAR(pts.front().x, c.first_point.x, 1e-3f);
        EXPECT_NEAR(pts.front().y, c.first_point.y, 1e-3f);
        EXPECT_NEAR(pts.back().x, c.last_point.x, 1e-3f);
        EXPECT_NEAR(pts.back().y, c.last_point.y, 1e-3f);
    }
    // Every point of the half ellipse lies on it.
    for (const Point& p : arc_points(50, 20, 0, 12)) {
        const float u = (p.x - 50) / 13, v = (p.y - 25) / 7;
        EXPECT_NEAR(u * u + v * v, 1.0f, 1e-4f);
        EXPECT_LE(p.y, 25.0001f);
    }
}

}  // namespace
