/*
 * Blends one paint, or one colour per pixel, into a run of neighbouring pixels, with results that
 * don't depend on how many are worked at once. The two masked functions cut the run into blocks of
 * at most MASK_BLOCK pixels, let mask_block class each one, and pick the cheapest blend that fits.
 * They only read the mask and mark no tiles, so marking the painted area is left to the caller, as
 * is keeping the run inside the picture. mix_all_toward takes no notice of the mask and hands the
 * run from the widest loop down to single pixels.
 */
#include "gfx/engine/blend_runs.h"

namespace blend_runs {

namespace {

#ifdef TIDEWICK_WIDE_LANES
#if defined(__GNUC__) && !defined(__clang__)
// The compiler's own sixteen-lane headers draw a false warning of an
// unset value.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
// The whole blocks of sixteen, or eight, pixels; returns how many pixels
// they took. The paint and weight lanes are the same on every block.
SIXTEEN_LANES size_t mix_toward16(Colour* px, size_t count, Colour paint, uint32_t w) {
    using namespace lanes;
    const I16 paint_lanes = channel_lanes(splat16(int32_t(paint)));
    const I16 weights = splat16(int32_t(w));
    size_t i = 0;
    for (; i + 16 <= count; i += 16) store(px + i, mix_colours(load16(px + i), paint_lanes, weights));
    return i;
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

EIGHT_LANES size_t mix_toward8(Colour* px, size_t count, Colour paint, uint32_t w) {
    using namespace lanes;
    const I8 paint_lanes = channel_lanes(splat8(int32_t(paint)));
    const I8 weights = splat8(int32_t(w));
    size_t i = 0;
    for (; i + 8 <= count; i += 8) store(px + i, mix_colours(load8(px + i), paint_lanes, weights));
    return i;
}
#endif

}  // namespace

void mix_all_toward(Colour* px, size_t count, Colour paint, uint32_t w, int width) {
    size_t i = 0;
#if defined(__SSE2__)
    if (width >= 4) {
#ifdef TIDEWICK_WIDE_LANES
        // A width above what the processor has would run instructions it lacks; smaller widths
        // give the same pixels.
        if (width >= 16) {
            i = mix_toward16(px, count, paint, w);
        } else if (width >= 8) {
            i = mix_toward8(px, count, paint, w);
        }
#endif
        const lanes::I4 paint_lanes = lanes::channel_lanes(lanes::splat(int32_t(paint)));
        const lanes::I4 weights = lanes::splat(int32_t(w));
        // Carries on from the i left by the wide loop: 39 pixels at width 16 go as 32, then 4
        // here, then 3 one by one.
        for (; i + 4 <= count; i += 4) store(px + i, lanes::mix_colours(lanes::load(px + i), paint_lanes, weights));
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
            // The block that ends the run is classed again by the outer loop, which resumes at
            // end; n no longer describes the run by then.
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
    // Leaving here for negative or not-a-number coverage also keeps the conversion to w below
    // defined.
    if (!(a >= 0.004f)) return;
    Colour* px = canvas.pixels.data() + i;
    const uint8_t* mask = canvas.mask.data() + i;
    const bool stored = a > 0.996f;
    // When mixing, w lies in 1..254; the 256 goes unused, since stored runs are copied.
    const uint32_t w = stored ? 256u : uint32_t(256.0f * a);
    for (size_t k = 0; k < count; k += MASK_BLOCK) {
        const size_t n = std::min(MASK_BLOCK, count - k);
        const MaskBlock b = mask_block(mask + k, n);
        if (b == MaskBlock::covered) continue;
        if (b == MaskBlock::mixed) {
            // Takes a rather than w, as each product is truncated by itself: a 0.5 at mask 128
            // gives about 0.249, so weight 63.
            for (size_t j = k; j < k + n; ++j) blend_one(px[j], colours[j], a * mask_factor(mask[j]));
        } else if (stored) {
            std::copy(colours + k, colours + k + n, px + k);
        } else {
            mix_run(px + k, colours + k, n, w);
        }
    }
}

}  // namespace blend_runs
