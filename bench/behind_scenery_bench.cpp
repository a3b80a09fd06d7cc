// Fills that pass behind the scenery, over the real scenery mask of a
// noon frame, at the sizes of a large and a 4K screen: the noon sun's
// glow, a disc half behind the lighthouse, and the clouds of a breezy
// sky on their own.
#include <benchmark/benchmark.h>

#include <cmath>

#include "gfx/engine/shapes.h"
#include "gfx/picture/frame.h"
#include "gfx/picture/layers.h"
#include "world/world.h"

namespace {

World noon(Weather weather) {
    World world;
    world.minute = 720;
    world.tick = 1000;
    world.time_of_day = TimeOfDay::Day;
    world.weather = weather;
    world.rng.x = 0x9E3779B97F4A7C15ULL;  // clouds spread over the sky
    set_weather(world, weather);
    return world;
}

// The canvas after the scenery of a calm noon, set up as the sky stage
// is entered.
Canvas sky_canvas(benchmark::State& state) {
    Canvas canvas = Canvas::create(size_t(state.range(0)), size_t(state.range(1)));
    begin_frame(noon(Weather::Calm), canvas);
    canvas.mask_test = true;
    canvas.tint.raw = true;
    canvas.clip_bottom = 200.0f;
    return canvas;
}

// The glow of the sun at minute 720, where draw_sun puts it.
void BM_NoonSunGlow(benchmark::State& state) {
    Canvas canvas = sky_canvas(state);
    const float f = (720.0f - 360.0f) / 780.0f;
    const float x = 566.0f - 486.0f * f;
    const float y = 210.0f - 160.0f * std::sin(3.1415927f * f);
    for (auto _ : state) {
        fill_glow(canvas, x, y, 70.0f, 0xFFF6C8, 0.4f);
        benchmark::DoNotOptimize(canvas.pixels.data());
    }
}
BENCHMARK(BM_NoonSunGlow)->Args({1440, 1080})->Args({2880, 2160})->Unit(benchmark::kMicrosecond);

// A disc across the top of the lighthouse and the open sky beside it,
// down to the horizon: open, covered and mixed mask blocks.
void BM_MaskedDisc(benchmark::State& state) {
    Canvas canvas = sky_canvas(state);
    canvas.clip_bottom = 480.0f;
    for (auto _ : state) {
        fill_ellipse(canvas, 456.0f, 150.0f, 60.0f, 60.0f, 0xE0E8F0, 0.6f);
        benchmark::DoNotOptimize(canvas.pixels.data());
    }
}
BENCHMARK(BM_MaskedDisc)->Args({1440, 1080})->Args({2880, 2160})->Unit(benchmark::kMicrosecond);

// The clouds of a breezy noon without the sun: the sky stage at a minute
// with neither sun nor moon nor stars.
void BM_BreezyClouds(benchmark::State& state) {
    Canvas canvas = Canvas::create(size_t(state.range(0)), size_t(state.range(1)));
    World world = noon(Weather::Breezy);
    const FrameSetup s = begin_frame(world, canvas);
    world.minute = 345;
    for (auto _ : state) {
        canvas.mask_test = true;
        canvas.tint.raw = true;
        canvas.clip_bottom = 200.0f;
        draw_sky_layers(world, canvas, s.palette);
        benchmark::DoNotOptimize(canvas.pixels.data());
    }
}
BENCHMARK(BM_BreezyClouds)->Args({1440, 1080})->Args({2880, 2160})->Unit(benchmark::kMicrosecond);

}  // namespace
