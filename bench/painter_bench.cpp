// Speed of the primitives every frame is built from, in painted pixels a
// second (the area of the shape on screen).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "gfx/engine/raster.h"
#include "gfx/engine/shapes.h"

namespace {

Canvas bench_canvas() { return Canvas::create(1440, 1080); }  // scale 2.25

// Call it after the timed loop, once the iteration count is final: the total is area times
// iterations, and kIsRate divides it by the elapsed time.
void set_pixels(benchmark::State& state, double pixels_per_call) {
    state.counters["pixels"] =
        benchmark::Counter(pixels_per_call * double(state.iterations()), benchmark::Counter::kIsRate);
}

// A 12-sided polygon of radius r logical units.
std::vector<Point> polygon(float cx, float cy, float r) {
    std::vector<Point> pts;
    for (int i = 0; i < 12; ++i) {
        const float a = float(i) / 12.0f * 6.2831855f;
        // The squeeze keeps the largest polygon on the canvas: radius 250 around y 240 spans 40 to
        // 440 of the 480 units, where a round one would start at -10.
        pts.push_back({cx + std::cos(a) * r, cy + std::sin(a) * r * 0.8f});
    }
    return pts;
}

// Twelve triangles of r * r * sin(30°) / 2 each, then two factors of scale to turn square units
// into pixels. Radius 250 gives 150000 square units, about 759375 pixels at scale 2.25.
double polygon_area_px(const Canvas& c, float r) {
    // 12-gon area with the y squeeze, in pixels.
    return 0.5 * 12 * std::sin(6.283185307 / 12) * r * r * 0.8 * c.scale * c.scale;
}

// A 12-gon of the given radius; behind: with the mask test over a mask of
// every value.
void fill_polygon_bench(benchmark::State& state, float radius, float alpha, bool behind) {
    Canvas c = bench_canvas();
    if (behind) {
        c.mask_test = true;
        // 7 shares no factor with 256, so any 256 neighbouring bytes hold each value once.
        for (size_t i = 0; i < c.mask.size(); ++i) c.mask[i] = uint8_t(i * 7);
    }
    // Built before the loop, so that the sines and the allocation are not timed.
    const std::vector<Point> pts = polygon(320, 240, radius);
    for (auto _ : state) {
        fill_polygon(c, pts, 0x336699, alpha);
        benchmark::DoNotOptimize(c.pixels.data());
    }
    set_pixels(state, polygon_area_px(c, radius));
}

void BM_FillPolygonSmall(benchmark::State& state) { fill_polygon_bench(state, 3, 0.8f, false); }
void BM_FillPolygonLarge(benchmark::State& state) { fill_polygon_bench(state, 250, 1.0f, false); }
void BM_FillPolygonLargeBlended(benchmark::State& state) { fill_polygon_bench(state, 250, 0.5f, false); }
void BM_FillPolygonBehindScenery(benchmark::State& state) { fill_polygon_bench(state, 250, 1.0f, true); }
BENCHMARK(BM_FillPolygonSmall);
BENCHMARK(BM_FillPolygonLarge);
BENCHMARK(BM_FillPolygonLargeBlended);
BENCHMARK(BM_FillPolygonBehindScenery);

void BM_FillEllipse(benchmark::State& state) {
    Canvas c = bench_canvas();
    const float r = float(state.range(0));
    for (auto _ : state) {
        fill_ellipse(c, 320, 240, r, r * 0.7f, 0xC0A080, 0.9f);
        benchmark::DoNotOptimize(c.pixels.data());
    }
    // The full ellipse counts because even radius 200 stays on the canvas: x 120 to 520, y 100 to
    // 380.
    set_pixels(state, 3.14159265 * r * r * 0.7 * c.scale * c.scale);
}
BENCHMARK(BM_FillEllipse)->Arg(2)->Arg(20)->Arg(200);

void BM_StrokeLine(benchmark::State& state) {
    Canvas c = bench_canvas();
    for (auto _ : state) {
        stroke_line(c, 100, 100, 500, 300, 1.5f, 0x202020, 1.0f);
        benchmark::DoNotOptimize(c.pixels.data());
    }
    // The area counts 1.5 as half the width: a band 3 wide and about 447.2 long, plus two round
    // ends that make one disc, about 1349 square units.
    const double len = std::sqrt(400.0 * 400.0 + 200.0 * 200.0);
    set_pixels(state, (len * 3.0 + 3.14159265 * 1.5 * 1.5) * c.scale * c.scale);
}
BENCHMARK(BM_StrokeLine);

void BM_FillGlow(benchmark::State& state) {
    Canvas c = bench_canvas();
    const float r = float(state.range(0));
    for (auto _ : state) {
        fill_glow(c, 320, 150, r, 0xFFF0C0, 0.6f);
        benchmark::DoNotOptimize(c.pixels.data());
    }
    // Counts the whole disc, however faint its rim.
    set_pixels(state, 3.14159265 * r * r * c.scale * c.scale);
}
BENCHMARK(BM_FillGlow)->Arg(10)->Arg(60);

void BM_FillGradientRows(benchmark::State& state) {
    Canvas c = bench_canvas();
    const ColourStop stops[3] = {{0, 0x3A8AD0}, {0.55f, 0x72B6E8}, {1, 0xC4E4F6}};
    for (auto _ : state) {
        fill_gradient_rows(c, 0, 480, stops, 3);
        benchmark::DoNotOptimize(c.pixels.data());
    }
    // Rows 0 to 480 span the full height, so every pixel counts, 1555200 a call.
    set_pixels(state, double(c.pixels.size()));
}
BENCHMARK(BM_FillGradientRows);

}  // namespace
