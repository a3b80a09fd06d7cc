// Cost of painting the keeper holding the umbrella (his largest everyday
// prop), wet so that the drips are painted too, at the window sizes of a
// full-HD and a 4K screen.
#include <benchmark/benchmark.h>

#include "gfx/picture/keeper.h"
#include "world/world.h"

namespace {

void keeper_with_umbrella(benchmark::State& state) {
    Canvas canvas = Canvas::create(size_t(state.range(0)), size_t(state.range(1)));
    World w;
    w.keeper.visible = true;
    w.keeper.place = KeeperPlace::Outside;
    w.keeper.x = 300;
    w.keeper.arm = ArmPosition::forward;
    w.keeper.pose_angles.near_shoulder = 1.35f;
    w.keeper.pose_angles.near_elbow = 0.25f;
    w.keeper.wet_ticks = 100;
    w.keeper.held_prop = "umbrella";
    for (auto _ : state) {
        draw_keeper(w, canvas);
        benchmark::DoNotOptimize(canvas.pixels.data());
        w.tick += 1;
    }
    state.counters["scale"] = canvas.scale;
}

BENCHMARK(keeper_with_umbrella)->Args({1440, 1080})->Args({2880, 2160})->Unit(benchmark::kMicrosecond);

}  // namespace
