// A whole frame at the sizes of a large and a 4K screen, in pixels a
// second; the scenery comes from its cache after the first frame, as in
// a running window. Each cached frame also reports what it costs in
// copies of its own canvas ("copies"), timed in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "gfx/picture/frame.h"
#include "world/world.h"

namespace {

World day_world() {
    World world;
    world.minute = 720;
    world.time_of_day = TimeOfDay::Day;
    world.weather = Weather::Calm;
    set_weather(world, Weather::Calm);
    world.tick = 1000;
    return world;
}

// Clear midnight with the aurora at full strength: stars, the aurora, the
// dashes, the moon's glitter and the beam all show.
World night_aurora_world() {
    World world;
    world.minute = 0;
    world.time_of_day = TimeOfDay::Night;
    world.weather = Weather::Calm;
    set_weather(world, Weather::Calm);
    world.tick = 1000;
    world.aurora_age = 550;
    world.beam_angle = 0.5f;
    world.keeper.place = KeeperPlace::Outside;
    return world;
}

// The fastest of a few timed copies of the whole canvas, in seconds.
double canvas_copy_seconds(const Canvas& canvas) {
    std::vector<Colour> target(canvas.pixels.size());
    double best = 1e30;
    for (int rep = 0; rep < 30; ++rep) {
        const auto t0 = std::chrono::steady_clock::now();
        std::copy(canvas.scenery_cache.begin(), canvas.scenery_cache.end(), target.begin());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
        const auto t1 = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
    }
    return best;
}

// Frames of the world, moved on by step before each (by default it stands
// still).
template <class Step = void (*)(World&)>
void cached_frame_bench(benchmark::State& state, World world, Step step = [](World&) {}) {
    Canvas canvas = Canvas::create(size_t(state.range(0)), size_t(state.range(1)));
    draw_frame(world, canvas);
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        step(world);
        draw_frame(world, canvas);
        benchmark::DoNotOptimize(canvas.pixels.data());
    }
    const auto t1 = std::chrono::steady_clock::now();
    const double per_frame = std::chrono::duration<double>(t1 - t0).count() / double(state.iterations());
    state.counters["pixels"] = benchmark::Counter(double(canvas.pixels.size()) * double(state.iterations()),
                                                  benchmark::Counter::kIsRate);
    state.counters["copies"] = per_frame / canvas_copy_seconds(canvas);
}

void BM_DrawFrame(benchmark::State& state) { cached_frame_bench(state, day_world()); }
BENCHMARK(BM_DrawFrame)->Args({1440, 1080})->Args({2880, 2160})->Unit(benchmark::kMillisecond);

void BM_DrawFrameNightAurora(benchmark::State& state) { cached_frame_bench(state, night_aurora_world()); }
BENCHMARK(BM_DrawFrameNightAurora)->Args({1440, 1080})->Args({2880, 2160})->Unit(benchmark::kMillisecond);

// A night storm as a window shows it between the flashes: the rain falls
// and the beam turns from frame to frame.
void BM_NightStormFrame(benchmark::State& state) {
    World world;
    world.minute = 0;
    world.time_of_day = TimeOfDay::Night;
    set_weather(world, Weather::Storm);
    world.tick = 1000;
    world.beam_angle = 0.3f;
    cached_frame_bench(state, world, [](World& w) {
        ++w.tick;
        w.beam_angle += 0.05f;
    });
}
BENCHMARK(BM_NightStormFrame)->Args({1440, 1080})->Args({2880, 2160})->Unit(benchmark::kMillisecond);

// One copy of the canvas, the yardstick of the frames above.
void BM_CanvasCopy(benchmark::State& state) {
    Canvas canvas = Canvas::create(size_t(state.range(0)), size_t(state.range(1)));
    std::vector<Colour> target(canvas.pixels.size());
    for (auto _ : state) {
        std::copy(canvas.pixels.begin(), canvas.pixels.end(), target.begin());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.counters["pixels"] = benchmark::Counter(double(canvas.pixels.size()) * double(state.iterations()),
                                                  benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CanvasCopy)->Args({1440, 1080})->Args({2880, 2160})->Unit(benchmark::kMillisecond);

// The frame that misses the cache and paints the scenery.
void BM_DrawFrameSceneryMiss(benchmark::State& state) {
    Canvas canvas = Canvas::create(size_t(state.range(0)), size_t(state.range(1)));
    World world;
    world.minute = 720;
    for (auto _ : state) {
        canvas.scenery_key = 0;
        draw_frame(world, canvas);
        benchmark::DoNotOptimize(canvas.pixels.data());
    }
    state.counters["pixels"] = benchmark::Counter(double(canvas.pixels.size()) * double(state.iterations()),
                                                  benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DrawFrameSceneryMiss)->Args({1440, 1080})->Args({2880, 2160})->Unit(benchmark::kMillisecond);

}  // namespace
