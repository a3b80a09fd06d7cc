// Small shapes are most of what a frame paints, so their per-call cost
// matters as much as the fill rate of large ones.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "gfx/engine/raster.h"
#include "gfx/engine/shapes.h"

namespace {

void BM_StrokeLineShort(benchmark::State& state) {
    Canvas c = Canvas::create(1440, 1080);
    for (auto _ : state) {
        stroke_line(c, 200, 150, 203, 158, 0.4f, 0x202020, 1.0f);
        benchmark::DoNotOptimize(c.pixels.data());
    }
    state.counters["calls"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StrokeLineShort);

// Deterministic pseudo-random values for the shape list.
struct Lcg {
    uint32_t s = 12345u;
    float unit() {
        s = s * 1664525u + 1013904223u;
        return float(s >> 8) * (1.0f / 16777216.0f);
    }
};

struct Shape {
    std::vector<Point> points;
    Colour colour;
    float alpha;
};

void add_polygon(std::vector<Shape>& out, Lcg& rng, size_t sides, float r_lo, float r_hi, bool jagged) {
    const float cx = rng.unit() * 640.0f;
    const float cy = rng.unit() * 480.0f;
    const float r = r_lo + (r_hi - r_lo) * rng.unit();
    Shape s;
    for (size_t i = 0; i < sides; ++i) {
        const float a = float(i) / float(sides) * 6.2831855f;
        const float k = jagged ? (i % 2 == 0 ? 1.0f : 0.55f + 0.3f * rng.unit()) : 1.0f;
        s.points.push_back({cx + std::cos(a) * r * k, cy + std::sin(a) * r * k});
    }
    s.colour = 0x101010u + (uint32_t(rng.unit() * 0xE0) << 16) + (uint32_t(rng.unit() * 0xE0) << 8);
    const float pick = rng.unit();
    s.alpha = pick < 0.125f ? 0.5f : (pick < 0.25f ? 0.3f : 1.0f);
    out.push_back(std::move(s));
}

// A frame-like mix: many tiny polygons, some jagged middling ones, a few
// large ones and six sea bands, a quarter of them blended.
std::vector<Shape> frame_mix() {
    Lcg rng;
    std::vector<Shape> shapes;
    for (int i = 0; i < 600; ++i) add_polygon(shapes, rng, 10, 0.5f, 3.0f, false);
    for (int i = 0; i < 120; ++i) add_polygon(shapes, rng, 24, 4.0f, 20.0f, true);
    for (int i = 0; i < 12; ++i) add_polygon(shapes, rng, 72, 40.0f, 90.0f, false);
    for (int i = 0; i < 6; ++i) {
        const float y = 300.0f + 25.0f * float(i);
        Shape s;
        s.points = {{0, y}, {640, y + 3}, {640, y + 15}, {0, y + 12}};
        s.colour = 0x2a5a80u + uint32_t(i) * 0x040404u;
        s.alpha = i % 4 == 0 ? 0.5f : 1.0f;
        shapes.push_back(std::move(s));
    }
    return shapes;
}

void BM_FrameMix(benchmark::State& state) {
    Canvas c = Canvas::create(size_t(state.range(0)), size_t(state.range(1)));
    const std::vector<Shape> shapes = frame_mix();
    for (auto _ : state) {
        for (const Shape& s : shapes) fill_polygon(c, s.points, s.colour, s.alpha);
        benchmark::DoNotOptimize(c.pixels.data());
    }
}
BENCHMARK(BM_FrameMix)->Args({1440, 1080})->Args({2880, 2160})->Unit(benchmark::kMicrosecond);

}  // namespace
