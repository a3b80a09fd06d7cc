#pragma once
// The aurora: three wavy curtains across the sky, each filled through the
// rasteriser with an alpha of its own at every covered pixel. The pixel
// walk hands the alphas to a sink, so that the painter blends them and a
// test can read them off exactly.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gfx/engine/canvas.h"
#include "gfx/engine/lanes.h"
#include "gfx/engine/raster.h"
#include "world/tick_time.h"

struct AuroraCurtain {
    float base;  // mean height of the top edge
    Colour colour;
};
inline constexpr std::array<AuroraCurtain, 3> AURORA_CURTAINS = {{{38.0f, 0x58F0A0}, {60.0f, 0x48D8C8}, {82.0f, 0xA070E8}}};

// The terms of one frame: the fade of the aurora's age and the tick's
// phases.
struct AuroraClock {
    float strength = 0.0f;
    float t1 = 0.0f, t2 = 0.0f, t3 = 0.0f, t5 = 0.0f;
};

inline AuroraClock aurora_clock(uint32_t aurora_age, uint32_t tick) {
    const uint32_t left = aurora_age > 1100 ? 0 : 1100 - aurora_age;
    const float e = float(std::min(aurora_age, left)) / 140.0f;
    return {std::fmin(e, 1.0f) * 0.34f, tick_angle(tick, 0.013f), tick_angle(tick, 0.008f), tick_angle(tick, 0.03f),
            tick_angle(tick, 0.05f)};
}

inline float aurora_top(float x, float base, const AuroraClock& k, float curtain) {
    return base + 20.0f * std::sin(0.011f * x + k.t2 + 2.1f * curtain) + 8.0f * std::sin(0.03f * x - k.t1);
}

inline float aurora_shimmer(float x, const AuroraClock& k, float curtain) {
    return 0.55f + 0.45f * std::cos(0.07f * x - k.t3) * std::sin(0.21f * x + k.t5 + curtain);
}

namespace aurora_detail {

// The alphas of a run of pixels of one row, lane by lane with the same
// operations in the same order as AuroraPainter::alpha_at; each returns
// how many it did.
#if defined(__SSE2__)
inline size_t alphas_by_4(float y, float v, float strength, const float* top, const float* shimmer, float* out,
                          size_t n) {
    using namespace lanes;
    const F4 qy = splat(y), qv = splat(v), qs = splat(strength), zero = splat(0.0f), one = splat(1.0f);
    const F4 height = splat(70.0f), six_times = splat(6.0f);
    size_t k = 0;
    for (; k + 4 <= n; k += 4) {
        const F4 q = (qy - load(top + k)) / height;
        const F4 d = select(q < zero, zero, select(q > one, one, q));
        const F4 six = six_times * d;
        const F4 rise = select(six < one, six, one);
        store(out + k, qv * rise * (one - d) * qs * load(shimmer + k));
    }
    return k;
}
#else
inline size_t alphas_by_4(float, float, float, const float*, const float*, float*, size_t) { return 0; }
#endif

#ifdef TIDEWICK_WIDE_LANES
// The same eight and sixteen at a time, where the processor has the lanes.
EIGHT_LANES inline size_t alphas_by_8(float y, float v, float strength, const float* top, const float* shimmer,
                                      float* out, size_t n) {
    using namespace lanes;
    const F8 qy = splat8(y), qv = splat8(v), qs = splat8(strength), zero = zero8(), one = splat8(1.0f);
    const F8 height = splat8(70.0f), six_times = splat8(6.0f);
    size_t k = 0;
    for (; k + 8 <= n; k += 8) {
        const F8 q = (qy - load8(top + k)) / height;
        const F8 d = select(q < zero, zero, select(q > one, one, q));
        const F8 six = six_times * d;
        const F8 rise = select(six < one, six, one);
        store(out + k, qv * rise * (one - d) * qs * load8(shimmer + k));
    }
    return k;
}

SIXTEEN_LANES inline size_t alphas_by_16(float y, float v, float strength, const float* top, const float* shimmer,
                                         float* out, size_t n) {
    using namespace lanes;
    const F16 qy = splat16(y), qv = splat16(v), qs = splat16(strength), zero = splat16(0.0f), one = splat16(1.0f);
    const F16 height = splat16(70.0f), six_times = splat16(6.0f);
    size_t k = 0;
    for (; k + 16 <= n; k += 16) {
        const F16 q = (qy - load16(top + k)) / height;
        const F16 d = select(q < zero, zero, select(q > one, one, q));
        const F16 six = six_times * d;
        const F16 rise = select(six < one, six, one);
        store(out + k, qv * rise * (one - d) * qs * load16(shimmer + k));
    }
    return k;
}
#endif

// How many pixels the aurora works out and blends at once: the most the
// processor has lanes for, 4 at least. Every count gives the same values;
// the tests set it lower to check the narrower paths too.
inline int lane_count = std::max(4, std::min(16, lanes::lane_width()));

// The alphas of the first pixels of a run of n, as many as the lanes
// take; returns how many.
inline size_t alphas_in_lanes(float y, float v, float strength, const float* top, const float* shimmer, float* out,
                              size_t n) {
#ifdef TIDEWICK_WIDE_LANES
    size_t k = 0;
    if (lane_count >= 16) k = alphas_by_16(y, v, strength, top, shimmer, out, n);
    if (lane_count >= 8) return k + alphas_by_8(y, v, strength, top + k, shimmer + k, out + k, n - k);
#endif
    return alphas_by_4(y, v, strength, top, shimmer, out, n);
}

}  // namespace aurora_detail

// One curtain as the rasteriser's per-pixel function. Its top edge and
// shimmer depend on the column alone and come from tables made once per
// column, the pixel centre's y once per row; the alpha is then the rule
// at the pixel centre, multiplied in the rule's own order. The sink takes
// pixel(index, alpha) and block(index, alphas, count) for a run of
// neighbouring pixels.
template <class Sink>
struct AuroraPainter {
    // Pixels per block: long enough that the lane loops, not the calls
    // between them, take the time, and small enough for the stack.
    static constexpr size_t BLOCK = 256;

    float scale;
    const float* top;      // top edge at each column's centre
    const float* shimmer;  // shimmer at each column's centre
    float strength;
    Sink& sink;
    size_t row = SIZE_MAX;
    float y = 0.0f;

    void start_row(size_t r) {
        if (r != row) {
            row = r;
            y = (float(r) + 0.5f) / scale;
        }
    }
    float alpha_at(size_t column, float coverage) const {
        const float q = (y - top[column]) / 70.0f;
        const float d = q < 0.0f ? 0.0f : (q > 1.0f ? 1.0f : q);
        const float six = 6.0f * d;
        const float rise = six < 1.0f ? six : 1.0f;
        const float v = coverage < 1.0f ? coverage : 1.0f;
        return v * rise * (1.0f - d) * strength * shimmer[column];
    }
    void operator()(size_t index, size_t column, size_t r, float coverage) {
        start_row(r);
        sink.pixel(index, alpha_at(column, coverage));
    }
    // The alphas of a block first, several lanes at a time, then the
    // sink's work on them.
    void run(size_t index, size_t column, size_t r, size_t count, float coverage) {
        start_row(r);
        float alpha[BLOCK];
        const float v = coverage < 1.0f ? coverage : 1.0f;
        for (size_t done = 0; done < count; done += BLOCK) {
            const size_t n = std::min(BLOCK, count - done);
            size_t k =
                aurora_detail::alphas_in_lanes(y, v, strength, top + column + done, shimmer + column + done, alpha, n);
            for (; k < n; ++k) alpha[k] = alpha_at(column + done + k, coverage);
            sink.block(index + done, alpha, n);
        }
    }
};

// Walks the three curtains in order; make_sink(c) gives the sink of
// curtain c. `columns` is scratch for the column tables.
template <class MakeSink>
void walk_aurora(Canvas& canvas, const AuroraClock& clock, std::vector<float>& columns, MakeSink&& make_sink) {
    const size_t width = canvas.width;
    columns.resize(2 * width);
    float* top = columns.data();
    float* shimmer = columns.data() + width;
    for (size_t c = 0; c < AURORA_CURTAINS.size(); ++c) {
        const float base = AURORA_CURTAINS[c].base;
        const float fc = float(c);
        std::array<Point, 66> outline;
        for (size_t j = 0; j <= 32; ++j) {
            const float x = 20.0f * float(j);
            const float y = aurora_top(x, base, clock, fc);
            outline[j] = Point{x, y};
            outline[65 - j] = Point{x, y + 70.0f};
        }
        for (size_t col = 0; col < width; ++col) {
            const float x = (float(col) + 0.5f) / canvas.scale;
            top[col] = aurora_top(x, base, clock, fc);
            shimmer[col] = aurora_shimmer(x, clock, fc);
        }
        auto sink = make_sink(c);
        AuroraPainter<decltype(sink)> painter{canvas.scale, top, shimmer, clock.strength, sink};
        rasterise_polygon(canvas, outline, painter);
    }
}
