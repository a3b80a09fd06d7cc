#include "gfx/engine/blend_runs.h"

namespace blend_runs {

namespace {

#ifdef TIDEWICK_WIDE_LANES
// The whole blocks of sixteen, or eight, pixels; returns how many pixels
// they took.
SIXTEEN_LANES size_t mix_toward16(Colour* px, size_t count, lanes::MixToward f) {
    using namespace lanes;
    const I16 keep = repeat16(f.keep);
    const I16 add = repeat16(f.add);
    size_t i = 0;
    for (; i + 16 <= count; i += 16) store(px + i, mix_channels(load16(px + i), keep, add));
    return i;
}

EIGHT_LANES size_t mix_toward8(Colour* px, size_t count, lanes::MixToward f) {
    using namespace lanes;
    const I8 keep = repeat8(f.keep);
    const I8 add = repeat8(f.add);
    size_t i = 0;
    for (; i + 8 <= count; i += 8) store(px + i, mix_channels(load8(px + i), keep, add));
    return i;
}
#endif

}  // namespace

void mix_all_toward(Colour* px, size_t count, Colour paint, uint32_t w, int width) {
    size_t i = 0;
#if defined(__SSE2__)
    if (width >= 4) {
        const lanes::MixToward f = lanes::mix_toward_factors(paint, w);
#ifdef TIDEWICK_WIDE_LANES
        if (width >= 16) {
            i = mix_toward16(px, count, f);
        } else if (width >= 8) {
            i = mix_toward8(px, count, f);
        }
#endif
        for (; i + 4 <= count; i += 4) store(px + i, lanes::mix_channels(lanes::load(px + i), f.keep, f.add));
    }
#endif
    for (; i < count; ++i) px[i] = mix_colour(px[i], paint, w);
}

void blend_masked_run(Canvas& canvas, size_t i, size_t count, Colour colour, float a) {
    // The mask factor is at most 1, so it can only lower the coverage.
    if (!(a >= 0.004f)) return;
    Colour* px = canvas.pixels.data() + i;
    const uint8_t* mask = canvas.mask.data() + i;
    size_t k = 0;
    while (k < count) {
        size_t n = std::min(MASK_BLOCK, count - k);
        const MaskBlock b = mask_block(mask + k, n);
        if (b == MaskBlock::covered) {
            k += n;
        } else if (b == MaskBlock::mixed) {
            blend_coverage(px + k, mask + k, a, n, colour);
            k += n;
        } else {
            // Open blocks one after the other make one unmasked run.
            size_t end = k + n;
            while (end < count) {
                n = std::min(MASK_BLOCK, count - end);
                if (mask_block(mask + end, n) != MaskBlock::open) break;
                end += n;
            }
            blend_solid(px + k, end - k, colour, a);
            k = end;
        }
    }
}

void blend_masked_colours(Canvas& canvas, size_t i, const Colour* colours, size_t count, float a) {
    if (!(a >= 0.004f)) return;
    Colour* px = canvas.pixels.data() + i;
    const uint8_t* mask = canvas.mask.data() + i;
    const bool stored = a > 0.996f;
    const uint32_t w = stored ? 256u : uint32_t(256.0f * a);
    for (size_t k = 0; k < count; k += MASK_BLOCK) {
        const size_t n = std::min(MASK_BLOCK, count - k);
        const MaskBlock b = mask_block(mask + k, n);
        if (b == MaskBlock::covered) continue;
        if (b == MaskBlock::mixed) {
            for (size_t j = k; j < k + n; ++j) blend_one(px[j], colours[j], a * mask_factor(mask[j]));
        } else if (stored) {
            std::copy(colours + k, colours + k + n, px + k);
        } else {
            mix_run(px + k, colours + k, n, w);
        }
    }
}

}  // namespace blend_runs
