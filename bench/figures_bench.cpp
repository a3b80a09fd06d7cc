// Cost of the small figures on full-size canvases: the close steamship, the
// saucer with its beam at full strength, and a dozen figures of a busy
// frame. Argument: the canvas width (1440 x 1080 is scale 2.25, 2880 x 2160
// scale 4.5).
#include <benchmark/benchmark.h>

#include <cstddef>

#include "gfx/engine/canvas.h"
#include "gfx/picture/figures.h"

namespace {

Canvas bench_canvas(benchmark::State& state) {
    const size_t w = size_t(state.range(0));
    Canvas c = Canvas::create(w, w * 3 / 4);
    // A tinted frame, as the scene paints its creatures.
    c.tint.r = 0.9f;
    c.tint.g = 0.8f;
    c.tint.b = 0.75f;
    c.tint.haze_colour = 0x506070;
    c.tint.haze_amount = 0.15f;
    return c;
}

void BM_ShipClose(benchmark::State& state) {
    Canvas c = bench_canvas(state);
    uint32_t tick = 0;
    for (auto _ : state) {
        draw_ship(c, 320, 286, 3, 1, true, tick++);
        benchmark::DoNotOptimize(c.pixels.data());
    }
}
BENCHMARK(BM_ShipClose)->Arg(1440)->Arg(2880)->Unit(benchmark::kMicrosecond);

void BM_SaucerWithBeam(benchmark::State& state) {
    Canvas c = bench_canvas(state);
    for (auto _ : state) {
        draw_ufo(c, 300, 150, 120, 1.0f);
        benchmark::DoNotOptimize(c.pixels.data());
    }
}
BENCHMARK(BM_SaucerWithBeam)->Arg(1440)->Arg(2880)->Unit(benchmark::kMicrosecond);

// Twelve figures as a busy frame might hold them.
void BM_DozenFigures(benchmark::State& state) {
    Canvas c = bench_canvas(state);
    uint32_t tick = 0;
    for (auto _ : state) {
        const float w = float(tick % 20) * 0.1f - 1.0f;
        draw_cat(c, 200, 322, true, 2, tick);
        draw_cat(c, 240, 322, false, 1, tick);
        draw_crab(c, 60, 392, tick);
        draw_fish(c, 400, 300, 410, 310, 1.7f, 0xb4c0c8);
        draw_bird(c, 300, 80, w, 4, WHITE);
        draw_bird(c, 340, 95, -w, 4, WHITE);
        draw_bird(c, 380, 70, w, 5.5f, WHITE);
        draw_seal(c, 104, 392, 2, tick, false);
        draw_penguin(c, 500, 322, float(tick) * 0.3f, -1);
        draw_kite(c, 150, 200, float(tick) * 0.05f);
        draw_cap(c, Frame{260, 300, 1, 1, 0}, 0, 0.8f);
        draw_ship(c, 520, 200.6f, 1, -1, false, tick);
        ++tick;
        benchmark::DoNotOptimize(c.pixels.data());
    }
}
BENCHMARK(BM_DozenFigures)->Arg(1440)->Arg(2880)->Unit(benchmark::kMicrosecond);

}  // namespace
