#pragma once
// The tick as a float, for the motions of the world and the picture that
// follow the tick and repeat.
//
// A float holds every tick only up to 2^24, and a rate times a large float
// tick rounds coarser still, so a motion taken from float(tick) would move
// in ever larger jumps over weeks of running and then stand still. The
// first 2^20 ticks (14.5 hours) keep the plain float tick, so that a run
// starts as it always has; later ticks are reduced by whole periods of the
// motion before they become a float, so that every motion keeps the fine
// steps of its first hour for the counter's whole range. The remainder is
// taken in double, exact to far below a float step, so a motion never
// jumps where its period wraps; at 2^20 it moves by no more than the
// rounding of the plain product there.
#include <cmath>
#include <cstdint>

inline constexpr uint32_t PLAIN_TICKS = 1u << 20;
inline constexpr double TURN = 6.283185307179586;  // 2 pi, as exactly as a double holds it

// The tick for a motion that repeats every `period` ticks (any positive
// length, not only a whole number).
inline float tick_time(uint32_t tick, double period) {
    if (tick < PLAIN_TICKS) return float(tick);
    return float(std::fmod(double(tick), period));
}

// rate x tick, for a sine or cosine that turns `rate` radians a tick
// (rate > 0).
inline float tick_angle(uint32_t tick, float rate) { return rate * tick_time(tick, TURN / double(rate)); }
