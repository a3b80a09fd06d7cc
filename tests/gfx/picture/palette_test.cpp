/*
 * Pins down the numbers behind a frame's colours and lights. A minute and a weather go into
 * compute_palette, the resulting Palette and the same weather go into frame_tint, and the palette,
 * canvas size, weather and two light flags go into scenery_key_for. Expected values are written
 * out or recomputed step by step, truncations included, so a change of rounding shows up as a
 * failure. The tests share only the comparison helper and can run in any order.
 */
#include "gfx/picture/palette.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Colours must match bit for bit, while the lights and the night level are floats and get a small
// tolerance. EXPECT rather than ASSERT lets one call report each field that differs; the caller
// names the minute through SCOPED_TRACE.
void expect_palette_eq(const Palette& a, const Palette& b) {
    EXPECT_EQ(a.cloud_light, b.cloud_light);
    EXPECT_EQ(a.cloud_shade, b.cloud_shade);
    EXPECT_EQ(a.sky_top, b.sky_top);
    EXPECT_EQ(a.sky_mid, b.sky_mid);
    EXPECT_EQ(a.sky_horizon, b.sky_horizon);
    EXPECT_EQ(a.sea_top, b.sea_top);
    EXPECT_EQ(a.sea_mid, b.sea_mid);
    EXPECT_EQ(a.sea_deep, b.sea_deep);
    EXPECT_NEAR(a.light_r, b.light_r, 1e-6);
    EXPECT_NEAR(a.light_g, b.light_g, 1e-6);
    EXPECT_NEAR(a.light_b, b.light_b, 1e-6);
    EXPECT_NEAR(a.night_level, b.night_level, 1e-6);
}

TEST(Palette, KeyframeMinutesGiveTheirRows) {
    const Palette night{0x2C3654, 0x161C34, 0x04060E, 0x0A1430, 0x182A52, 0x14284C, 0x0A1836, 0x050A1C,
                        0.36f, 0.44f, 0.62f, 1.0f};
    const Palette day{0xFFFFFF, 0xC2D0E0, 0x3A8AD0, 0x72B6E8, 0xC4E4F6, 0x5AA6D8, 0x1E66A4, 0x0C2C5A,
                      1, 1, 1, 0};
    struct Case {
        float minute;
        Palette expected;
    };
    // The minutes 100 and 720 sit inside stretches whose two ends are equal (0 to 270 and 470 to
    // 1040), so mixing there must give the row back without a rounding error.
    const Case cases[] = {
        {0, night},
        {270, night},
        {330, {0xE8A8A0, 0x705C84, 0x1C2858, 0x5A4F88, 0xE08868, 0x58608E, 0x26386A, 0x0E1A3C, 0.66f, 0.62f, 0.74f, 0.45f}},
        {385, {0xFFE4C4, 0xDC9484, 0x3C6CAC, 0x9CB4D4, 0xFAC878, 0x86A8CC, 0x2E64A0, 0x123A6C, 1, 0.88f, 0.76f, 0}},
        {470, day},
        {720, day},
        {1040, day},
        {1120, {0xFFC890, 0xB05C70, 0x304A88, 0xC47478, 0xFAB458, 0xB88470, 0x36508A, 0x0E1A3C, 1, 0.8f, 0.64f, 0}},
        {1180, {0x846284, 0x322A4C, 0x0E1634, 0x3C3468, 0xA85460, 0x44426E, 0x1A244E, 0x070C20, 0.56f, 0.52f, 0.68f, 0.55f}},
        {1235, night},
        {1440, night},
        {100, night},
        // Clamped to the day's ends; not a number is the first row.
        {-5, night},
        {1500, night},
        {std::numeric_limits<float>::quiet_NaN(), night},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("minute " + std::to_string(c.minute));
        // Calm and breezy weather leave the keyframe colours alone, so one expected row serves
        // both. Rain and storm change it, as the tests below work out.
        expect_palette_eq(compute_palette(c.minute, Weather::Calm), c.expected);
        expect_palette_eq(compute_palette(c.minute, Weather::Breezy), c.expected);
    }
}

TEST(Palette, HalfWayBetweenNightAndDawn) {
    // 300 is midway between the rows at 270 and 330, so the weight is 256 * 0.5 = 128. The lights
    // mix as plain floats: red is (0.36 + 0.66) / 2 = 0.51 and the night level (1 + 0.45) / 2 =
    // 0.725.
    const Palette p = compute_palette(300, Weather::Calm);
    // mix_colour(0x04060E, 0x1C2858, 128) channel by channel.
    EXPECT_EQ(p.sky_top, 0x101733u);
    EXPECT_EQ(p.cloud_light, mix_colour(0x2C3654, 0xE8A8A0, 128));
    EXPECT_NEAR(p.light_r, 0.51f, 1e-6);
    EXPECT_NEAR(p.light_g, 0.53f, 1e-6);
    EXPECT_NEAR(p.night_level, 0.725f, 1e-6);
    // A quarter of the way: weight 64.
    EXPECT_EQ(compute_palette(285, Weather::Calm).sky_top, mix_colour(0x04060E, 0x1C2858, 64));
}

TEST(Palette, RainAtNoon) {
    const Palette p = compute_palette(720, Weather::Rain);
    // L = 1 and lum = 1, so W is the grey colour itself.
    EXPECT_EQ(p.cloud_light, mix_colour(0xFFFFFF, 0x8C949E, 179));
    // Each channel is truncated after scaling: 140 * 0.72 = 100.8 gives 0x64, 148 * 0.72 = 106.56
    // gives 0x6A, 158 * 0.72 = 113.76 gives 0x71.
    EXPECT_EQ(p.cloud_shade, 0x646A71u);  // 0.72 W
    // sky_horizon: mix of 0xC4E4F6 and W with weight trunc(256 * 0.74) = 189.
    EXPECT_EQ(p.sky_horizon, 0x9AA8B5u);
    // sea_deep: mix of 0x0C2C5A and 0.34 W = 0x2F3235 with weight 161.
    EXPECT_EQ(p.sea_deep, mix_colour(0x0C2C5A, 0x2F3235, 161));
    // The three lights start equal at 1, so a pull towards their mean could not show here; 0.84 is
    // what rain leaves of full light.
    EXPECT_NEAR(p.light_r, 0.84f, 1e-6);
    EXPECT_NEAR(p.light_g, 0.84f, 1e-6);
    EXPECT_NEAR(p.light_b, 0.84f, 1e-6);
    EXPECT_EQ(p.night_level, 0.0f);
    const Tint t = frame_tint(p, Weather::Rain);
    EXPECT_EQ(t.haze_colour, 0x9AA8B5u);
    EXPECT_FLOAT_EQ(t.haze_amount, 0.12f);
    EXPECT_FALSE(t.raw);
    EXPECT_FLOAT_EQ(t.r, p.light_r);
}

TEST(Palette, StormAtNightDrawsLightsToTheirMean) {
    const Palette p = compute_palette(0, Weather::Storm);
    // L = 1.42 / 3; each light moves 0.6 * 0.86 of the way to it, then * 0.66.
    const float L = (0.36f + 0.44f + 0.62f) / 3.0f;
    // Red starts below the mean of 0.473 and is pulled up to about 0.418, blue starts above it and
    // is pulled down to about 0.544; only then does the factor 0.66 apply. A night row is used
    // because its lights differ, unlike those of the day.
    EXPECT_NEAR(p.light_r, ((L - 0.36f) * 0.516f + 0.36f) * 0.66f, 1e-6);
    EXPECT_NEAR(p.light_b, ((L - 0.62f) * 0.516f + 0.62f) * 0.66f, 1e-6);
    EXPECT_EQ(p.night_level, 1.0f);
    // W per channel: (trunc(G * light) + trunc(G * lum)) >> 1 with G = 0x4A505A.
    const float lum = 0.88f * L + 0.12f;
    // The two products are truncated before they are added. For red that is 26 + 39 = 65, halved
    // to 32; adding first would give 66.3 and then 33. The light used is the row's own 0.36, not
    // the value the storm has already dimmed.
    const uint32_t wr = (uint32_t(74 * 0.36f) + uint32_t(74 * lum)) >> 1;
    const uint32_t wg = (uint32_t(80 * 0.44f) + uint32_t(80 * lum)) >> 1;
    const uint32_t wb = (uint32_t(90 * 0.62f) + uint32_t(90 * lum)) >> 1;
    EXPECT_EQ(p.cloud_shade, (uint32_t(wr * 0.72f) << 16) | (uint32_t(wg * 0.72f) << 8) | uint32_t(wb * 0.72f));
}

TEST(Palette, HazeByWeather) {
    const Palette p = compute_palette(720, Weather::Fog);
    const Tint fog = frame_tint(p, Weather::Fog);
    const Colour mid = p.sky_mid, hor = p.sky_horizon;
    // Two channels can add up to 510, which needs nine bits, so each is taken out of its word
    // before the sum. Halving comes before the shift back into place, which keeps a carry out of
    // the next channel.
    const Colour mean = ((((mid >> 16) & 0xFF) + ((hor >> 16) & 0xFF)) >> 1 << 16) |
                        ((((mid >> 8) & 0xFF) + ((hor >> 8) & 0xFF)) >> 1 << 8) | (((mid & 0xFF) + (hor & 0xFF)) >> 1);
    EXPECT_EQ(fog.haze_colour, mean);
    EXPECT_FLOAT_EQ(fog.haze_amount, 0.44f);
    const Palette s = compute_palette(720, Weather::Storm);
    EXPECT_EQ(frame_tint(s, Weather::Storm).haze_colour, s.sky_horizon);
    EXPECT_FLOAT_EQ(frame_tint(s, Weather::Storm).haze_amount, 0.18f);
    // Without haze the colour must be 0 as well as the amount, so the tint of a clear noon is one
    // fixed value.
    for (Weather w : {Weather::Calm, Weather::Breezy}) {
        const Tint t = frame_tint(compute_palette(720, w), w);
        EXPECT_EQ(t.haze_amount, 0.0f);
        EXPECT_EQ(t.haze_colour, 0u);
        EXPECT_EQ(t.r, 1.0f);
    }
}

TEST(SceneryInputs, LampAndWindows) {
    struct Case {
        TimeOfDay t;
        Weather w;
        bool in_cottage;
        bool lamp, window;
    };
    // By day the lamp depends on the weather alone, being lit in fog and storm. The window also
    // needs the keeper in the cottage: in rain it is lit with him there and dark without, while
    // the lamp stays off. At dawn, dusk and night both are lit even in fair weather with the
    // cottage empty.
    const Case cases[] = {
        {TimeOfDay::Day, Weather::Calm, true, false, false},
        {TimeOfDay::Day, Weather::Breezy, false, false, false},
        {TimeOfDay::Day, Weather::Rain, false, false, false},
        {TimeOfDay::Day, Weather::Rain, true, false, true},
        {TimeOfDay::Day, Weather::Fog, false, true, false},
        {TimeOfDay::Day, Weather::Fog, true, true, true},
        {TimeOfDay::Day, Weather::Storm, false, true, false},
        {TimeOfDay::Dawn, Weather::Calm, false, true, true},
        {TimeOfDay::Dusk, Weather::Breezy, false, true, true},
        {TimeOfDay::Night, Weather::Calm, false, true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lamp_lit(c.t, c.w), c.lamp) << int(c.t) << " " << int(c.w);
        EXPECT_EQ(window_lit(c.t, c.w, c.in_cottage), c.window) << int(c.t) << " " << int(c.w) << " " << c.in_cottage;
    }
}

TEST(SceneryKey, ChangesWithEachInputAndNothingElse) {
    const Palette base = compute_palette(720, Weather::Calm);
    const uint64_t k0 = scenery_key_for(1280, 960, base, Weather::Calm, false, false);
    // The lowest bit is forced to 1, so a key is never 0. The price is that two hashes differing
    // only in that bit give the same key.
    EXPECT_EQ(k0 & 1, 1u);
    // The key over the words by hand: FNV-1a offset basis and prime.
    {
        // The order is part of the key: width, height, the three sky and three sea colours, then
        // the lights as whole steps of 1/255. The last three words stand for weather, lamp and
        // window, which are all 0 here. Each step takes in a whole 64-bit word rather than a byte.
        const uint64_t words[14] = {1280, 960, 0x3A8AD0, 0x72B6E8, 0xC4E4F6, 0x5AA6D8, 0x1E66A4,
                                    0x0C2C5A, 255, 255, 255, 0, 0, 0};
        uint64_t h = 0xCBF29CE484222325ull;
        for (uint64_t v : words) h = (h ^ v) * 0x100000001B3ull;
        EXPECT_EQ(k0, h | 1);
    }
    struct Change {
        const char* what;
        size_t w, h;
        Palette p;
        Weather weather;
        bool lamp, window;
    };
    // Edits a copy, so base stays as it was for the rows that follow and for the comparisons with
    // k0.
    auto with = [&](auto edit) {
        Palette p = base;
        edit(p);
        return p;
    };
    // Each row differs from the inputs of k0 in one thing only, so a failure names the input the
    // key ignores. The lights go to 0.99 because 0.99 * 255 = 252.45 truncates to 252, a step
    // clearly apart from 255.
    const Change keyed[] = {
        {"width", 1281, 960, base, Weather::Calm, false, false},
        {"height", 1280, 961, base, Weather::Calm, false, false},
        {"sky_top", 1280, 960, with([](Palette& p) { p.sky_top ^= 1; }), Weather::Calm, false, false},
        {"sky_mid", 1280, 960, with([](Palette& p) { p.sky_mid ^= 1; }), Weather::Calm, false, false},
        {"sky_horizon", 1280, 960, with([](Palette& p) { p.sky_horizon ^= 1; }), Weather::Calm, false, false},
        {"sea_top", 1280, 960, with([](Palette& p) { p.sea_top ^= 1; }), Weather::Calm, false, false},
        {"sea_mid", 1280, 960, with([](Palette& p) { p.sea_mid ^= 1; }), Weather::Calm, false, false},
        {"sea_deep", 1280, 960, with([](Palette& p) { p.sea_deep ^= 1; }), Weather::Calm, false, false},
        {"light_r", 1280, 960, with([](Palette& p) { p.light_r = 0.99f; }), Weather::Calm, false, false},
        {"light_g", 1280, 960, with([](Palette& p) { p.light_g = 0.99f; }), Weather::Calm, false, false},
        {"light_b", 1280, 960, with([](Palette& p) { p.light_b = 0.99f; }), Weather::Calm, false, false},
        {"weather", 1280, 960, base, Weather::Breezy, false, false},
        {"lamp", 1280, 960, base, Weather::Calm, true, false},
        {"window", 1280, 960, base, Weather::Calm, false, true},
    };
    for (const Change& c : keyed) {
        EXPECT_NE(scenery_key_for(c.w, c.h, c.p, c.weather, c.lamp, c.window), k0) << c.what;
    }
    // These three fields stay out of the key: a palette that differs only in them must map to the
    // same key.
    const Change unkeyed[] = {
        {"cloud_light", 1280, 960, with([](Palette& p) { p.cloud_light ^= 0xFF; }), Weather::Calm, false, false},
        {"cloud_shade", 1280, 960, with([](Palette& p) { p.cloud_shade ^= 0xFF; }), Weather::Calm, false, false},
        {"night_level", 1280, 960, with([](Palette& p) { p.night_level = 0.5f; }), Weather::Calm, false, false},
    };
    for (const Change& c : unkeyed) {
        EXPECT_EQ(scenery_key_for(c.w, c.h, c.p, c.weather, c.lamp, c.window), k0) << c.what;
    }
    // Lights count only in steps of 1/255: 127.5 and 127.755 are both 127.
    Palette half = base;
    half.light_g = 0.5f;
    Palette more = base;
    more.light_g = 0.501f;
    EXPECT_EQ(scenery_key_for(64, 48, half, Weather::Calm, false, false),
              scenery_key_for(64, 48, more, Weather::Calm, false, false));
    // Negative lights count as 0, not as a wrapped value.
    Palette neg = base;
    // Converting a negative float straight to an unsigned integer is undefined in C++, so -0.5 *
    // 255 = -127.5 has to be clamped before it is converted.
    neg.light_r = -0.5f;
    Palette zero = base;
    zero.light_r = 0.0f;
    EXPECT_EQ(scenery_key_for(64, 48, neg, Weather::Calm, false, false),
              scenery_key_for(64, 48, zero, Weather::Calm, false, false));
}

}  // namespace
