// The sky stage at night with the aurora on, against one copy of the
// canvas in the same run: the copy is the unit the frame budget is
// counted in.
#include <benchmark/benchmark.h>

#include <vector>

#include "gfx/picture/frame.h"
#include "gfx/picture/layers.h"
#include "world/world.h"

namespace {

World aurora_night() {
    World world;
    world.minute = 0;
    world.tick = 5000;
    world.time_of_day = TimeOfDay::Night;
    world.weather = Weather::Calm;
    set_weather(world, Weather::Calm);
    world.aurora_age = 600;
    return world;
}

// Stars, aurora, moon and the calm weather's clouds over the cached
// scenery; the pixels are not restored between runs, which costs the
// stage nothing extra.
// The sky stage alone, entered with the settings the frame gives it.
void time_sky_stage(benchmark::State& state, const World& world, Canvas& canvas, const Palette& palette) {
    for (auto _ : state) {
        canvas.mask_test = true;
        canvas.tint.raw = true;
        canvas.clip_bottom = 200.0f;
        draw_sky_layers(world, canvas, palette);
        benchmark::DoNotOptimize(canvas.pixels.data());
    }
    state.counters["pixels"] = benchmark::Counter(double(canvas.pixels.size()) * double(state.iterations()),
                                                  benchmark::Counter::kIsRate);
}

void BM_SkyStageWithAurora(benchmark::State& state) {
    Canvas canvas = Canvas::create(size_t(state.range(0)), size_t(state.range(1)));
    const World world = aurora_night();
    const FrameSetup s = begin_frame(world, canvas);
    time_sky_stage(state, world, canvas, s.palette);
}
BENCHMARK(BM_SkyStageWithAurora)->Args({1440, 1080})->Args({2880, 2160})->Unit(benchmark::kMillisecond);

// The aurora alone: no stars, sun, moon or clouds.
void BM_SkyAuroraAlone(benchmark::State& state) {
    Canvas canvas = Canvas::create(size_t(state.range(0)), size_t(state.range(1)));
    World world = aurora_night();
    world.minute = 345;  // neither sun nor moon
    world.clouds.clear();
    FrameSetup s = begin_frame(world, canvas);
    s.palette.night_level = 0.0f;  // no stars
    time_sky_stage(state, world, canvas, s.palette);
}
BENCHMARK(BM_SkyAuroraAlone)->Args({1440, 1080})->Args({2880, 2160})->Unit(benchmark::kMillisecond);

// One copy of the canvas pixels into a list of the same size.
void BM_SkyCanvasCopy(benchmark::State& state) {
    Canvas canvas = Canvas::create(size_t(state.range(0)), size_t(state.range(1)));
    std::vector<Colour> copy(canvas.pixels.size());
    for (auto _ : state) {
        copy = canvas.pixels;
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.counters["pixels"] = benchmark::Counter(double(canvas.pixels.size()) * double(state.iterations()),
                                                  benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SkyCanvasCopy)->Args({1440, 1080})->Args({2880, 2160})->Unit(benchmark::kMillisecond);

}  // namespace
