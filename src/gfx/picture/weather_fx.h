#pragma once
// The parts of the foreground sea and weather that are plain geometry, so
// that they can be checked without reading pixels.
#include <cstdint>

// Rain streak i at a tick, for the weather's rain strength k (0.4 in rain,
// 0.9 in storm) and the wind's sign: from (x, y) to (x + dx, y + 7).
struct RainStreak {
    float x = 0.0f;
    float y = 0.0f;
    float dx = 0.0f;
};
RainStreak rain_streak(uint32_t i, uint32_t tick, float k, float wind);

// The x at which the lightning bolt starts; it holds for 50 ticks. The
// painter passes tick + flash_ticks, which one whole flash shares.
float lightning_x(uint32_t tick);
