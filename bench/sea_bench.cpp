// The sea stage on its own over the cached scenery: a clear night with
// every visitor out, the dashes, the moon's glitter and the beam.
#include <benchmark/benchmark.h>

#include "gfx/picture/frame.h"
#include "gfx/picture/layers.h"
#include "world/world.h"

namespace {

// Nothing steps this world, so the minute and the time of day are both set by hand and have to
// agree.
World busy_night() {
    World w;
    w.minute = 0;
    w.tick = 1000;
    w.time_of_day = TimeOfDay::Night;
    w.weather = Weather::Calm;
    w.beam_angle = 0.5f;
    w.iceberg = Iceberg{true, 560};
    w.serpent = Serpent{true, 480};
    w.ship = Ship{true, 300};
    w.whales = Whales{true, 250, 25};
    w.dolphins = Dolphins{true, 60};
    w.ship_close = ShipClose{30, 0, 1};
    w.ripples = {Puff{20, 430, 3}, Puff{300, 440, 10}};
    w.bottle = Bottle{330, 410, 5, 0};
    w.stone = Stone{true, 8};
    w.fish_jump = FishJump{true, 10, 12};
    return w;
}

void BM_SeaStageBusyNight(benchmark::State& state) {
    Canvas canvas = Canvas::create(size_t(state.range(0)), size_t(state.range(1)));
    const World world = busy_night();
    // Called once, outside the timing, so the scenery is not part of the result; later passes draw
    // over what earlier ones left in the pixels.
    const FrameSetup s = begin_frame(world, canvas);
    for (auto _ : state) {
        // Set again on each pass, so that the stage is entered with the same settings whatever the
        // last pass left on the canvas.
        canvas.mask_test = true;
        canvas.tint.raw = false;
        canvas.clip_bottom = 480.0f;
        draw_sea_layers(world, canvas, s.palette);
        benchmark::DoNotOptimize(canvas.pixels.data());
    }
    // Counts the whole canvas, touched or not: 1440 by 1080 gives 1555200 a pass.
    state.counters["pixels"] = benchmark::Counter(double(canvas.pixels.size()) * double(state.iterations()),
                                                  benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SeaStageBusyNight)->Args({1440, 1080})->Args({2880, 2160})->Unit(benchmark::kMillisecond);

}  // namespace
