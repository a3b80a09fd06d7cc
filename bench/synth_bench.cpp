#include <benchmark/benchmark.h>

#include "audio/synth.h"

// The whole bank is made once before the first frame; it must stay a small
// part of one 50 ms step.
static void BM_BuildSoundBank(benchmark::State& state) {
    for (auto _ : state) {
        SoundBank bank = build_sound_bank();
        benchmark::DoNotOptimize(bank.entries.data());
    }
}
BENCHMARK(BM_BuildSoundBank)->Unit(benchmark::kMillisecond);

// The longest single sound, the one a start copies most of.
static void BM_SynthesizeTune(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<float> tune = synthesize(SoundKind::tune);
        benchmark::DoNotOptimize(tune.data());
    }
}
BENCHMARK(BM_SynthesizeTune)->Unit(benchmark::kMillisecond);
