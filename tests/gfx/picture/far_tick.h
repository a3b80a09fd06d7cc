#pragma once
// Ticks of months into a run at which a motion stands where it stands on
// the first day, and how far apart two paintings lie, for the tests that
// a long run moves every figure as finely as its first hour does.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "gfx/engine/canvas.h"

namespace far_tick {

inline constexpr double TURN = 6.283185307179586;

// The tick in [from, from + 2^20) at which a motion of `rate` radians a
// tick, worked out from the exact tick, comes closest to where it is at
// tick `near`: within about a millionth of a turn.
inline uint32_t in_step_with(uint32_t near, uint32_t from, double rate) {
    uint32_t best = from;
    double closest = 1.0;
    for (uint32_t k = 0; k < (1u << 20); ++k) {
        const double turns = (double(from + k) - double(near)) * rate / TURN;
        const double off = std::fabs(turns - std::nearbyint(turns));
        if (off < closest) {
            closest = off;
            best = from + k;
        }
    }
    return best;
}

// Part of the picture, in picture units.
struct Area {
    float x0 = 0, y0 = 0, x1 = 640, y1 = 480;
};

// The largest difference of one colour channel between two paintings of
// one size, over an area of them.
inline int largest_difference(const Canvas& a, const Canvas& b, Area area = {}) {
    const size_t c0 = size_t(std::max(0.0f, area.x0 * a.scale)), r0 = size_t(std::max(0.0f, area.y0 * a.scale));
    const size_t c1 = std::min(a.width, size_t(area.x1 * a.scale)), r1 = std::min(a.height, size_t(area.y1 * a.scale));
    int most = 0;
    for (size_t r = r0; r < r1; ++r) {
        for (size_t c = c0; c < c1; ++c) {
            const Colour p = a.pixels[r * a.width + c], q = b.pixels[r * b.width + c];
            for (int shift : {0, 8, 16}) {
                const int d = int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF);
                most = std::max(most, std::abs(d));
            }
        }
    }
    return most;
}

// The ticks of months into a run that the tests look at.
inline constexpr uint32_t MONTHS_ON[] = {60000000u, 300000000u};

// That a motion of `rate` radians a tick, as painted(tick) paints it, moves
// over ten ticks from `near`, and months on, from the tick in step with
// `near`, paints for `ticks` ticks as it does from `near`, within two steps
// of a channel over the area.
template <class Paint>
void expect_moves_as_on_the_first_day(Paint&& painted, double rate, const std::string& what, Area area = {},
                                      uint32_t near = 1000, uint32_t ticks = 4) {
    ASSERT_GT(largest_difference(painted(near), painted(near + 10), area), 8) << what;
    for (const uint32_t from : MONTHS_ON) {
        const uint32_t later = in_step_with(near, from, rate);
        for (uint32_t k = 0; k < ticks; ++k) {
            EXPECT_LE(largest_difference(painted(near + k), painted(later + k), area), 2)
                << what << " at tick " << later + k;
        }
    }
}

}  // namespace far_tick
