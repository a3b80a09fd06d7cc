// Speed of the PNG encoder and its checksums, in bytes of image data a
// second.
#include <benchmark/benchmark.h>

#include <vector>

#include "gfx/engine/png.h"

namespace {

void BM_EncodePng(benchmark::State& state) {
    const size_t w = size_t(state.range(0)), h = size_t(state.range(1));
    std::vector<Colour> px(w * h);
    // The product is cut to 24 bits, so neighbouring pixels differ widely instead of forming flat
    // runs that would compress quickly: pixel 0 is 0 and pixel 1 is 0x3779B1.
    for (size_t i = 0; i < px.size(); ++i) px[i] = Colour(i * 2654435761u) & 0xFFFFFF;
    for (auto _ : state) {
        std::vector<uint8_t> file = encode_png(w, h, px);
        benchmark::DoNotOptimize(file.data());
    }
    // PNG puts one filter byte before each row of three-byte pixels, hence 3 * w + 1. At 1280 by
    // 960 that is 3841 * 960 = 3687360 bytes an encode, counted before compression.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t((3 * w + 1) * h));
}
BENCHMARK(BM_EncodePng)->Args({1280, 960})->Args({2880, 2160});

void BM_Crc32(benchmark::State& state) {
    std::vector<uint8_t> data(4 << 20);
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 131);
    for (auto _ : state) benchmark::DoNotOptimize(crc32(data));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}
BENCHMARK(BM_Crc32);

void BM_Adler32(benchmark::State& state) {
    std::vector<uint8_t> data(4 << 20);
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 131);
    for (auto _ : state) benchmark::DoNotOptimize(adler32(data));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}
BENCHMARK(BM_Adler32);

}  // namespace
