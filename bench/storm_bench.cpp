// Whole frames with every layer busy, each measured against one copy of
// its own canvas in the same run: a day frame, a storm frame with rain on a
// lightning tick, and a night frame with the aurora. The counter "copies"
// is the frame's time in canvas copies. The lamp's flash, when the beam
// turns toward the viewer, is measured on its own storm frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "gfx/picture/frame.h"
#include "world/world.h"

namespace {

enum class Kind { day, storm, storm_lamp_flash, night };

// Visitors on land, sea and sky at once, in the weather of the frame.
World busy_world(Kind kind) {
    World w;
    w.rng.x = 0x9E3779B97F4A7C15ULL;
    w.tick = 4321;
    w.keeper.visible = true;
    w.keeper.place = KeeperPlace::Outside;
    w.keeper.x = 300;
    w.keeper.held_prop = "fish";
    w.keeper.thought = "boat";
    w.keeper.thought_ticks = 100;
    w.washing_out = true;
    w.music = true;
    for (int i = 0; i < 8; ++i) {
        const float f = float(i);
        w.smoke.push_back({240 + 2 * f, 200 - 10 * f, uint32_t(12 * i)});
        w.notes.push_back({300 + f, 300 - 6 * f, uint32_t(6 * i)});
        w.particles.push_back({60 + 3 * f, 420 - f, 0.5f, -1, uint32_t(3 * i)});
        w.splats.push_back({180 + 40 * f, 322, uint32_t(100 * i)});
        w.gulls.push_back(Gull{false, 0, 0, 0.8f * f, 40 + 4 * f, 300, 100});
        w.ripples.push_back({400 + 10 * f, 440, uint32_t(4 * i)});
    }
    w.penguins = {100, 300, 500, 740};
    w.butterfly = {true, 300};
    w.cat.state = 2;
    w.cat.x = 250;
    w.crab = {420, 420, 1};
    w.hat = {360, 280, 2, 1, 0.7f, 0, 0};
    w.boat = {-12, 1};
    w.seal = {80, 30, 1, 0};
    w.albatross = {520, 60, 2, 1};
    w.gull_bomb.state = 1;
    w.gull_bomb.gull_x = 300;
    w.gull_bomb.gull_y = 90;
    w.gull_bomb.bomb_x = 305;
    w.gull_bomb.bomb_y = 150;
    w.gull_thief.stolen = std::optional<std::string>("sandwich");
    w.gull_thief.x = 350;
    w.gull_thief.y = 200;
    w.fish_toss = {true, 100, 380, 8, 60, 430};
    w.periscope = {true, 50};
    w.ufo = {true, 120};
    w.whales = {true, 400, 60};
    w.ship = {true, 200};
    w.ship_close = {300, 100, 1};
    w.dolphins = {true, 250};
    w.fish_jump = {true, 450, 10};
    w.bottle = {200, 440, 50, 0};
    switch (kind) {
    case Kind::day:
        w.minute = 720;
        w.time_of_day = TimeOfDay::Day;
        set_weather(w, Weather::Breezy);
        break;
    case Kind::storm:
    case Kind::storm_lamp_flash:
        w.minute = 720;
        w.time_of_day = TimeOfDay::Day;
        set_weather(w, Weather::Storm);
        w.flash_ticks = 2;  // the bolt shows on this tick
        // Turned toward the viewer the lamp flashes as well, on about a
        // quarter of the ticks: the dearest storm frame there is.
        w.beam_angle = kind == Kind::storm ? 0.3f : 1.5f;
        w.wave = {true, 20};
        break;
    case Kind::night:
        w.minute = 60;
        w.time_of_day = TimeOfDay::Night;
        set_weather(w, Weather::Calm);
        w.aurora_age = 600;
        w.beam_angle = 0.3f;
        w.shooting_star = {true, 300, 60, 10};
        break;
    }
    return w;
}

// The time of one copy of the canvas's pixels, as begin_frame restores
// the scenery from its cache: the best of a few rounds.
double copy_seconds(Canvas& canvas) {
    double best = 1e30;
    for (int round = 0; round < 5; ++round) {
        const auto start = std::chrono::steady_clock::now();
        constexpr int COPIES = 8;
        for (int i = 0; i < COPIES; ++i) {
            canvas.pixels = canvas.scenery_cache;
            benchmark::DoNotOptimize(canvas.pixels.data());
            benchmark::ClobberMemory();
        }
        const std::chrono::duration<double> d = std::chrono::steady_clock::now() - start;
        best = std::min(best, d.count() / COPIES);
    }
    return best;
}

void frame_against_copy(benchmark::State& state, Kind kind) {
    Canvas canvas = Canvas::create(size_t(state.range(0)), size_t(state.range(1)));
    const World world = busy_world(kind);
    draw_frame(world, canvas);  // paints and caches the scenery
    const double copy = copy_seconds(canvas);
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        draw_frame(world, canvas);
        benchmark::DoNotOptimize(canvas.pixels.data());
        benchmark::ClobberMemory();
        const std::chrono::duration<double> d = std::chrono::steady_clock::now() - start;
        total += d.count();
    }
    state.counters["copy_ms"] = copy * 1e3;
    state.counters["copies"] = total / double(state.iterations()) / copy;
}

void BM_DayFrame(benchmark::State& state) { frame_against_copy(state, Kind::day); }
void BM_StormFrameLightning(benchmark::State& state) { frame_against_copy(state, Kind::storm); }
void BM_StormFrameLightningLampFlash(benchmark::State& state) { frame_against_copy(state, Kind::storm_lamp_flash); }
void BM_NightFrameAurora(benchmark::State& state) { frame_against_copy(state, Kind::night); }

}  // namespace

BENCHMARK(BM_DayFrame)->Args({1440, 1080})->Args({2880, 2160})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StormFrameLightning)->Args({1440, 1080})->Args({2880, 2160})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StormFrameLightningLampFlash)->Args({1440, 1080})->Args({2880, 2160})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NightFrameAurora)->Args({1440, 1080})->Args({2880, 2160})->Unit(benchmark::kMillisecond);
