#include <gtest/gtest.h>

#include <string>

#include "gfx/picture/palette.h"
#include "gfx/picture/scenery.h"
#include "world/rng.h"
#include "world/world.h"

#include "gfx/picture/scenery_fixture.h"

namespace {

uint32_t red(Colour c) { return (c >> 16) & 0xFF; }
uint32_t green(Colour c) { return (c >> 8) & 0xFF; }

// Probe pixels at scale 1, worked out by hand:
// - window pane (249, 292): the lit pane 0xFFD766 under the window glow
//   (255, 288, 34, alpha 0.3). The centre (249.5, 292.5) lies at d^2 50.5,
//   f = 1 - 50.5 / 1156 = 0.95631, weight 0.3 f^2 = 0.2744, so the blend
//   weight is trunc(70.24) = 70: mix(0xFFD766, 0xFFCF60, 70) = 0xFFD464. The
//   ground glow (255, 318, 22) does not reach it. Untouched by tint.
// - lantern pane (443, 100): pane 0, lit 0xFFE27A, under the lamp glow of
//   the same colour, which leaves it exactly 0xFFE27A.
// - tower door (450, 305): 0x1E4A6E, tinted.
// - sky right of the lamp (487, 108): inside the lamp glow's radius.
constexpr Colour LIT_WINDOW_PROBE = 0xFFD464;
constexpr Colour LIT_LANTERN_PROBE = 0xFFE27A;

struct LightCase {
    float minute;
    TimeOfDay tod;
    Weather weather;
    KeeperPlace place;
    bool window_lit;
    bool lamp_lit;
};

// clang-format off
constexpr LightCase LIGHT_CASES[] = {
    {720.0f,  TimeOfDay::Day,   Weather::Calm,   KeeperPlace::Outside, false, false},
    {720.0f,  TimeOfDay::Day,   Weather::Calm,   KeeperPlace::cottage, false, false},
    {720.0f,  TimeOfDay::Day,   Weather::Rain,   KeeperPlace::cottage, true,  false},
    {720.0f,  TimeOfDay::Day,   Weather::Rain,   KeeperPlace::Outside, false, false},
    {720.0f,  TimeOfDay::Day,   Weather::Fog,    KeeperPlace::tower,   false, true },
    {720.0f,  TimeOfDay::Day,   Weather::Fog,    KeeperPlace::cottage, true,  true },
    {720.0f,  TimeOfDay::Day,   Weather::Storm,  KeeperPlace::Outside, false, true },
    {360.0f,  TimeOfDay::Dawn,  Weather::Calm,   KeeperPlace::Outside, true,  true },
    {1140.0f, TimeOfDay::Dusk,  Weather::Breezy, KeeperPlace::tower,   true,  true },
    {60.0f,   TimeOfDay::Night, Weather::Calm,   KeeperPlace::Outside, true,  true },
    {60.0f,   TimeOfDay::Night, Weather::Storm,  KeeperPlace::cottage, true,  true },
};
// clang-format on

std::string label(const LightCase& c) {
    return std::to_string(int(c.minute)) + " " + std::string(word_of(c.weather)) + " place " +
           std::to_string(int(c.place));
}

TEST(DrawBuildings, WindowAndLanternFollowTheirLightRules) {
    for (const LightCase& c : LIGHT_CASES) {
        const PaintedScenery s = paint_scenery(640, 480, c.minute, c.tod, c.weather, c.place);
        SCOPED_TRACE(label(c));
        EXPECT_EQ(s.pixel_at(249, 292), c.window_lit ? LIT_WINDOW_PROBE : s.tinted(0x35587C));
        EXPECT_EQ(s.pixel_at(443, 100), c.lamp_lit ? LIT_LANTERN_PROBE : s.tinted(0x7AB0D8));
        // The window frame beside the pane is tinted; when lit, the glow
        // (weight trunc(256 * 0.3 f^2) = 56 at d^2 162.5) lies over it.
        const Colour frame = s.tinted(0xECE8DC);
        EXPECT_EQ(s.pixel_at(242, 290), c.window_lit ? mix_colour(frame, 0xFFCF60, 56) : frame);
        EXPECT_EQ(s.pixel_at(450, 305), s.tinted(0x1E4A6E));

        // The glows show only when lit, and never leave coverage in the mask
        // over the open sky and sea around them.
        const ColourStop sky[3] = {{0.0f, s.palette.sky_top}, {0.55f, s.palette.sky_mid}, {1.0f, s.palette.sky_horizon}};
        const bool sky_untouched = s.pixel_at(487, 108) == gradient_colour(sky, 108.5f / 200.0f);
        EXPECT_EQ(sky_untouched, !c.lamp_lit);
        EXPECT_EQ(s.mask_at(487, 108), 0);
        const ColourStop sea[3] = {{0.0f, s.palette.sea_top}, {0.3f, s.palette.sea_mid}, {1.0f, s.palette.sea_deep}};
        const bool sea_untouched = s.pixel_at(282, 285) == gradient_colour(sea, 85.5f / 280.0f);
        EXPECT_EQ(sea_untouched, !c.window_lit);
        EXPECT_EQ(s.mask_at(282, 285), 0);
    }
}

TEST(DrawBuildings, TowerDoorTakesTheWeathersTint) {
    // Noon rain: the light multipliers become 0.84 and the haze is the
    // greyed horizon 0x9AA8B5 at trunc(0.12 * 256) = 30. The door's
    // channels 30, 74, 110 become 25, 62, 92, then mixed 30/256 toward the
    // haze: 40, 74, 102.
    const PaintedScenery s = paint_scenery(640, 480, 720.0f, TimeOfDay::Day, Weather::Rain, KeeperPlace::Outside);
    EXPECT_EQ(s.pixel_at(450, 305), 0x284A66u);
}

TEST(DrawBuildings, LitPanesKeepTheirColoursUnderAnyTint) {
    // Night calm and night storm differ in tint and haze; the lit panes and
    // their glows are painted raw, so they match, while the wall differs.
    const PaintedScenery calm = paint_scenery(1280, 960, 60.0f, TimeOfDay::Night, Weather::Calm, KeeperPlace::cottage);
    const PaintedScenery storm = paint_scenery(1280, 960, 60.0f, TimeOfDay::Night, Weather::Storm, KeeperPlace::cottage);
    // The mullions and the lantern bar cross the panes and are tinted.
    auto on_bar = [](float v, float lo, float hi) { return v > lo - 0.5f && v < hi + 0.5f; };
    for (float x = 244.5f; x < 266.0f; x += 0.5f) {
        for (float y = 279.5f; y < 297.0f; y += 0.5f) {
            if (on_bar(x, 254.1f, 255.9f) || on_bar(y, 287.1f, 288.9f)) continue;
            EXPECT_EQ(calm.pixel_at(x, y), storm.pixel_at(x, y)) << x << "," << y;
        }
    }
    for (int k = 0; k < 4; ++k) {
        const float x = 441.4f + 7.8f * float(k) + 3.0f;
        for (float y = 94.5f; y < 126.0f; y += 0.5f) {
            if (on_bar(y, 109.0f, 110.0f)) continue;
            EXPECT_EQ(calm.pixel_at(x, y), storm.pixel_at(x, y)) << k << "," << y;
        }
    }
    EXPECT_NE(calm.pixel_at(190, 300), storm.pixel_at(190, 300));
}

TEST(DrawBuildings, WallStonesStopShortOfTheCorner) {
    // Scale 4: column 1087 covers x 271.75..272, beyond the stones' clip at
    // 271.6 but inside the wall, so it shows the mortar in every course.
    const PaintedScenery s = paint_scenery(2560, 1920, 720.0f, TimeOfDay::Day, Weather::Calm, KeeperPlace::Outside);
    const Canvas& c = s.canvas;
    bool stone_beside = false;
    for (size_t row = size_t(270 * c.scale); row < size_t(310 * c.scale); ++row) {
        ASSERT_EQ(c.pixels[row * c.width + 1087], 0x9A968Cu) << "row " << row;
        stone_beside = stone_beside || c.pixels[row * c.width + 1084] != 0x9A968Cu;
    }
    EXPECT_TRUE(stone_beside);
}

TEST(DrawBuildings, TowerPixelsFollowTheTowerRuleAtTheirCentres) {
    // The tower's shader works four pixels at a time over the inside of each
    // row; every pixel must still be what the rule gives at its centre.
    const PaintedScenery s = paint_scenery(2880, 2160, 1140.0f, TimeOfDay::Dusk, Weather::Fog, KeeperPlace::tower);
    const Canvas& c = s.canvas;
    struct Band {
        float y0, y1;  // clear of the two windows and the door
    };
    for (Band band : {Band{160, 200}, Band{225, 280}}) {
        for (size_t row = size_t(band.y0 * c.scale); row < size_t(band.y1 * c.scale); ++row) {
            for (size_t col = size_t(438 * c.scale); col < size_t(474 * c.scale); ++col) {
                const float x = (float(col) + 0.5f) / c.scale;
                const float y = (float(row) + 0.5f) / c.scale;
                ASSERT_EQ(c.pixels[row * c.width + col], s.tinted(plain::tower(x, y))) << "at " << x << "," << y;
            }
        }
    }
}

TEST(DrawBuildings, RoofPixelsFollowTheTileRuleAtTheirCentres) {
    // Window unlit, so no glow reaches up here. The inside of the roof,
    // below the rod on its ridge and above the eave,
    // kept 3 units clear of its two sloping edges and their strokes.
    const PaintedScenery s = paint_scenery(1023, 767, 720.0f, TimeOfDay::Day, Weather::Rain, KeeperPlace::Outside);
    const Canvas& c = s.canvas;
    for (size_t row = size_t(232 * c.scale); row < size_t(265 * c.scale); ++row) {
        const float y = (float(row) + 0.5f) / c.scale;
        const float half = (y - 225.0f) * (58.0f / 42.0f);
        for (size_t col = size_t((226.0f - half + 3.0f) * c.scale); col < size_t((226.0f + half - 3.0f) * c.scale); ++col) {
            const float x = (float(col) + 0.5f) / c.scale;
            ASSERT_EQ(c.pixels[row * c.width + col], s.tinted(plain::roof(x, y))) << "at " << x << "," << y;
        }
    }
}

TEST(TowerColour, RedBandsAndWhitePaint) {
    struct Case {
        float y;
        bool red;
    };
    const Case cases[] = {
        {150.0f, false}, {164.9f, false}, {165.0f, true},  {191.9f, true},  {192.0f, false},
        {237.9f, false}, {238.0f, true},  {264.9f, true},  {265.0f, false}, {300.0f, false},
    };
    for (const Case& c : cases) {
        const Colour col = tower_colour(456.0f, c.y);
        if (c.red) {
            EXPECT_GT(red(col), 150u) << c.y;
            EXPECT_LT(green(col), 60u) << c.y;
        } else {
            EXPECT_GT(green(col), 200u) << c.y;
        }
    }
}

TEST(TowerColour, RightSideTurnsAwayFromTheLight) {
    // At the axis a = 0.3 / 1.3 and S = 1 - 0.36 a^1.4 = 0.9538; with the
    // texture factor in [0.985, 1.015) the white's green lies in 229..236.
    const Colour axis = tower_colour(456.0f, 300.0f);
    EXPECT_GE(green(axis), 229u);
    EXPECT_LE(green(axis), 236u);
    // At the right rim u = 1, a = 1 and S = 0.64: green 153..158.
    const Colour rim = tower_colour(486.0f, 300.0f);
    EXPECT_GE(green(rim), 153u);
    EXPECT_LE(green(rim), 158u);
    // At the left rim u = -1, b = 1 and S = 0.9: still brighter than the right.
    EXPECT_GT(green(tower_colour(426.0f, 300.0f)), green(rim) + 50u);
}

TEST(RoofTileColour, ShadowsTheCourseTopAndTheTileGap) {
    // Course 2 starts at y 235.4; its tiles are shifted by 7.2, so tile 31
    // spans x 216 to 223.2.
    const float s = 0.9f + 0.04f * float(hash_bits(lattice_code(31, 2)) % 5);
    auto expected = [](float f) {
        return (Colour(uint32_t(192.0f * f)) << 16) | (Colour(uint32_t(60.0f * f)) << 8) | Colour(uint32_t(48.0f * f));
    };
    struct Case {
        const char* where;
        float x, y, f;
    };
    const Case cases[] = {
        {"tile body", 219.6f, 238.0f, s},
        {"under the course above", 219.6f, 235.6f, 0.76f * s},
        {"gap at the tile's left", 216.3f, 238.0f, 0.76f * s},
    };
    for (const Case& c : cases) EXPECT_EQ(roof_tile_colour(c.x, c.y), expected(c.f)) << c.where;
}

}  // namespace
