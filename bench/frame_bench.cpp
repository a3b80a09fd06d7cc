// A whole frame at the sizes of a large and a 4K screen, in pixels a
// second; the scenery comes from its cache after the first frame, as in
// a running window.
#include <benchmark/benchmark.h>

#include "gfx/frame.h"
#include "world/world.h"

namespace {

void BM_DrawFrame(benchmark::State& state) {
    Canvas canvas = Canvas::create(size_t(state.range(0)), size_t(state.range(1)));
    World world;
    world.minute = 720;
    world.time_of_day = TimeOfDay::Day;
    draw_frame(world, canvas);
    for (auto _ : state) {
        draw_frame(world, canvas);
        benchmark::DoNotOptimize(canvas.pixels.data());
    }
    state.counters["pixels"] = benchmark::Counter(double(canvas.pixels.size()) * double(state.iterations()),
                                                  benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DrawFrame)->Args({1440, 1080})->Args({2880, 2160})->Unit(benchmark::kMillisecond);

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
