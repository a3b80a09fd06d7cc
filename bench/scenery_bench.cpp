#include <benchmark/benchmark.h>

#include "gfx/picture/palette.h"
#include "gfx/picture/scenery.h"
#include "world/world.h"

namespace {

// A scenery repaint at night in a storm: lamp and window lit, the heaviest
// tint and haze, the island and tower shaders over their whole area.
void BM_draw_scenery(benchmark::State& state) {
    Canvas canvas = Canvas::create(size_t(state.range(0)), size_t(state.range(1)));
    World world;
    world.minute = 60.0f;
    world.time_of_day = TimeOfDay::Night;
    world.weather = Weather::Storm;
    world.keeper.place = KeeperPlace::cottage;
    const Palette palette = compute_palette(world.minute, world.weather);
    const Tint tint = frame_tint(palette, world.weather);
    for (auto _ : state) {
        draw_scenery(world, canvas, palette, tint);
        benchmark::DoNotOptimize(canvas.pixels.data());
        benchmark::ClobberMemory();
    }
}

}  // namespace

BENCHMARK(BM_draw_scenery)->Args({1440, 1080})->Args({2880, 2160})->Unit(benchmark::kMillisecond);
