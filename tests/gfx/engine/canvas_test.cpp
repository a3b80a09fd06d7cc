/*
 * Checks how a canvas is sized for its target and how colours are mixed, tinted and blended into
 * it, mostly through tables of inputs with exact expected results. mix_colour is held to literal
 * values first and then serves as the reference for the run, block and single-pixel mixers, so its
 * table has to stay independent of them. Tests share no state, since each builds its own canvases
 * and pixel buffers. The block and single-pixel mixers are exercised only in builds with SSE2.
 */
#include "gfx/engine/canvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// The scale is the smaller of w / 640 and h / 480 but at least 0.05, and the canvas is 640 x 480
// times that. For 1920 x 1080 the ratios are 3 and 2.25, so 2.25 wins and the width becomes 1440.
// For 16 x 16 the floor gives 32 x 24, which is then cut to the target.
TEST(CanvasFit, ScaleAndSizeForTargets) {
    struct Case {
        size_t w, h;
        float scale;
        size_t cw, ch;
    };
    const Case cases[] = {
        {1280, 960, 2.0f, 1280, 960},
        {1920, 1080, 2.25f, 1440, 1080},
        {1366, 768, 1.6f, 1024, 768},
        {320, 240, 0.5f, 320, 240},
        {1000, 600, 1.25f, 800, 600},
        // Below 32 x 24 the picture is clipped to the target.
        {16, 16, 0.05f, 16, 16},
        {0, 480, 0.05f, 0, 24},
    };
    for (const Case& c : cases) {
        const Canvas canvas = Canvas::create(c.w, c.h);
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        EXPECT_FLOAT_EQ(canvas.scale, c.scale);
        EXPECT_EQ(canvas.width, c.cw);
        EXPECT_EQ(canvas.height, c.ch);
        EXPECT_EQ(canvas.pixels.size(), c.cw * c.ch);
        EXPECT_EQ(canvas.mask.size(), c.cw * c.ch);
        // Both row buffers hold two entries more than the width, so even the canvas of width 0 has
        // two.
        EXPECT_EQ(canvas.cover.size(), c.cw + 2);
        EXPECT_EQ(canvas.area.size(), c.cw + 2);
        EXPECT_TRUE(canvas.scenery_cache.empty());
        EXPECT_EQ(canvas.scenery_key, 0u);
        EXPECT_EQ(canvas.clip_bottom, 480.0f);
        EXPECT_FALSE(canvas.mask_test);
        EXPECT_EQ(canvas.mask_mode, MaskMode::Keep);
    }
}

// Refusal has to arrive as an empty result: an exception escaping try_create would fail the test
// as well.
TEST(CanvasFit, SizeThatCannotBeHeldIsRefused) {
    // The fitted size of the largest target overflows every byte count.
    const size_t huge = std::numeric_limits<size_t>::max();
    EXPECT_FALSE(Canvas::try_create(huge, huge).has_value());
}

// Each channel is (a * (256 - w) + b * w) >> 8, rounded down, so w runs from 0 to 256 and both
// ends are exact. For 0x10 toward 0x30 at 64: (16 * 192 + 48 * 64) >> 8 = 24, which is 0x18.
TEST(MixColour, ChannelsBlendWithoutCarry) {
    struct Case {
        Colour a, b;
        uint32_t w;
        Colour expected;
    };
    const Case cases[] = {
        {0xFFFFFF, 0x000000, 128, 0x7F7F7F},
        {0x102030, 0x305070, 64, 0x182C40},
        {0x123456, 0xABCDEF, 0, 0x123456},
        {0x123456, 0xABCDEF, 256, 0xABCDEF},
        // The fraction of red must not spill into green: 255 * 255 >> 8.
        {0xFF00FF, 0x000000, 1, 0xFE00FE},
        {0x00FF00, 0x000000, 1, 0x00FE00},
        // A top byte is never carried into the result.
        {0xFF123456, 0xFFABCDEF, 256, 0xABCDEF},
        {0xFF123456, 0x000000, 0, 0x123456},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mix_colour(c.a, c.b, c.w), c.expected) << std::hex << c.a << " " << c.b << " w " << c.w;
    }
}

TEST(MixColour, RunsGiveThePixelByPixelMix) {
    // Runs of every length around the four-pixel step, every weight, and
    // inputs with all channels and the top byte set.
    uint32_t seed = 99;
    // A fixed seed and unsigned wraparound give the same sequence on every run, so a failure can
    // be repeated. The seed is captured by reference and moves on across all weights and counts;
    // adding a call shifts every later input.
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed;
    };
    for (uint32_t w = 0; w <= 256; ++w) {
        // Lengths 0, 1 and 3 stay below one step of four, 4 fills it exactly, and 7, 9 and 33
        // leave pixels over after whole steps.
        for (size_t count : {size_t(0), size_t(1), size_t(3), size_t(4), size_t(7), size_t(9), size_t(33)}) {
            std::vector<Colour> px(count), colours(count);
            for (size_t k = 0; k < count; ++k) {
                px[k] = next();
                colours[k] = next();
            }
            const Colour paint = next();
            // Both overloads, one paint for all and one colour per pixel, start from copies, as px
            // must keep the old values for the reference.
            std::vector<Colour> one = px, many = px;
            mix_run(one.data(), count, paint, w);
            mix_run(many.data(), colours.data(), count, w);
            for (size_t k = 0; k < count; ++k) {
                ASSERT_EQ(one[k], mix_colour(px[k], paint, w)) << "w " << w << " count " << count << " at " << k;
                ASSERT_EQ(many[k], mix_colour(px[k], colours[k], w)) << "w " << w << " count " << count << " at " << k;
            }
        }
#if defined(__SSE2__)
        // One block ending at the run's end: the pixels before the run
        // come back as they were.
        for (size_t count = 1; count <= 4; ++count) {
            std::vector<Colour> px(6);
            for (Colour& p : px) p = next();
            const Colour paint = next();
            std::vector<Colour> got = px;
            // The run always ends at index 4. With count 1 it starts there and its block of four
            // covers 1 to 4, so 1 to 3 must keep even their top bytes; index 5 lies past the end.
            // A block reaching back needs those pixels to exist, hence the buffer of six.
            mix_run_back(got.data() + 5 - count, count, MixLanes(paint, w));
            for (size_t k = 0; k < 6; ++k) {
                const bool mixed = k >= 5 - count && k < 5;
                ASSERT_EQ(got[k], mixed ? mix_colour(px[k], paint, w) : px[k]) << "w " << w << " count " << count
                                                                              << " at " << k;
            }
        }
        // One pixel, the weight given as a number to truncate.
        for (float frac : {0.0f, 0.25f, 0.5f, 0.999f}) {
            // At w = 256 the largest weight passed is 256.999, which must still act as 256;
            // rounding to nearest would break the 0.5 and 0.999 cases.
            const Colour old = next();
            const Colour paint = next();
            ASSERT_EQ(mix_one(old, colour_lanes(paint), float(w) + frac), mix_colour(old, paint, w))
                << "w " << w << " + " << frac;
        }
#endif
    }
}

// Multipliers come first, each channel held to 0..255: 0x80 times 2 is 256 and gives 0xFF, while a
// negative or NaN multiplier gives 0. The haze is mixed in afterwards, and a NaN or negative
// amount adds none.
TEST(ShadeColour, TintAndHaze) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        Tint tint;
        Colour in;
        Colour expected;
    };
    const Case cases[] = {
        {{0.5f, 1.0f, 2.0f, 0, 0.0f, false}, 0x808080, 0x4080FF},
        {{1.0f, 1.0f, 1.0f, 0, 0.0f, false}, 0x123456, 0x123456},
        // raw ignores multipliers and haze alike.
        {{0.5f, 0.5f, 0.5f, 0xFFFFFF, 1.0f, true}, 0xFF123456, 0xFF123456},
        {{-1.0f, nan, 1.0f, 0, 0.0f, false}, 0xFFFFFF, 0x0000FF},
        // Haze of 0.5 is the weight 128; above 1 it is all haze.
        {{1.0f, 1.0f, 1.0f, 0xFFFFFF, 0.5f, false}, 0x000000, 0x7F7F7F},
        {{1.0f, 1.0f, 1.0f, 0xFF102030, 2.0f, false}, 0xFFFFFF, 0x102030},
        {{1.0f, 1.0f, 1.0f, 0xFFFFFF, nan, false}, 0x202020, 0x202020},
        {{1.0f, 1.0f, 1.0f, 0xFFFFFF, -0.5f, false}, 0x202020, 0x202020},
    };
    Canvas canvas = Canvas::create(32, 24);
    for (const Case& c : cases) {
        canvas.tint = c.tint;
        EXPECT_EQ(shade_colour(canvas, c.in), c.expected) << std::hex << c.in;
    }
}

// Coverage below 0.004 changes nothing and above 0.996 stores the colour whole; between them it
// becomes a weight out of 256. The mask follows the coverage itself, so 0.998 stores the full
// colour yet adds only 254, from 0.998 * 255 = 254.49. Add stops at 255, as with 100 plus a
// coverage of 2.
TEST(BlendPixel, CoverageAndMaskModes) {
    struct Case {
        MaskMode mode;
        bool mask_test;
        uint8_t mask_before;
        Colour before, colour;
        float coverage;
        Colour expected;
        uint8_t mask_after;
    };
    const Case cases[] = {
        {MaskMode::Keep, false, 0, 0x000000, 0xFFFFFF, 0.5f, 0x7F7F7F, 0},
        {MaskMode::Keep, false, 0, 0x000000, 0xFFFFFF, 0.003f, 0x000000, 0},
        {MaskMode::Add, false, 0, 0x000000, 0xFFFFFF, 0.003f, 0x000000, 0},
        // Full coverage stores the colour as given, top byte included.
        {MaskMode::Keep, false, 0, 0x000000, 0xAB123456, 1.0f, 0xAB123456, 0},
        {MaskMode::Keep, false, 0, 0x112233, 0x445566, 0.997f, 0x445566, 0},
        {MaskMode::Add, false, 0, 0x000000, 0xFFFFFF, 0.5f, 0x7F7F7F, 127},
        {MaskMode::Add, false, 0, 0x000000, 0xFFFFFF, 0.998f, 0xFFFFFF, 254},
        {MaskMode::Add, false, 0, 0x000000, 0xFFFFFF, 1.0f, 0xFFFFFF, 255},
        {MaskMode::Add, false, 100, 0x000000, 0xFFFFFF, 2.0f, 0xFFFFFF, 255},
        {MaskMode::Erase, false, 255, 0x000000, 0xFFFFFF, 0.5f, 0x7F7F7F, 127},
        {MaskMode::Erase, false, 255, 0x000000, 0xFFFFFF, 1.0f, 0xFFFFFF, 0},
        // Behind full scenery nothing is painted and the mask stays.
        {MaskMode::Add, true, 255, 0x000000, 0xFFFFFF, 1.0f, 0x000000, 255},
        // Behind half scenery: 1 * 127 / 255 gives the weight 127.
        {MaskMode::Keep, true, 128, 0x000000, 0xFFFFFF, 1.0f, 0x7E7E7E, 128},
        // Not a number paints nothing.
        {MaskMode::Add, false, 0, 0x000000, 0xFFFFFF, std::numeric_limits<float>::quiet_NaN(), 0x000000, 0},
    };
    for (const Case& c : cases) {
        // A new canvas for each case, because blending changes pixels and mask, and the neighbour
        // checks count on untouched pixels being 0.
        Canvas canvas = Canvas::create(32, 24);
        canvas.mask_mode = c.mode;
        canvas.mask_test = c.mask_test;
        // Row 5, column 7 lies inside the 32 x 24 picture, so the pixels at i - 1 and i + 1 exist.
        const size_t i = 5 * canvas.width + 7;
        canvas.mask[i] = c.mask_before;
        canvas.pixels[i] = c.before;
        blend_pixel(canvas, i, c.colour, c.coverage);
        SCOPED_TRACE("coverage " + std::to_string(c.coverage) + " mode " + std::to_string(int(c.mode)));
        EXPECT_EQ(canvas.pixels[i], c.expected) << std::hex << canvas.pixels[i];
        // Cast to int so that a failure prints numbers, not characters.
        EXPECT_EQ(int(canvas.mask[i]), int(c.mask_after));
        // Neighbours are untouched.
        EXPECT_EQ(canvas.pixels[i + 1], 0u);
        EXPECT_EQ(canvas.pixels[i - 1], 0u);
    }
}

}  // namespace
