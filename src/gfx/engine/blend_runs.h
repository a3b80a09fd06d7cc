#pragma once
// Runs of neighbouring pixels of one row blended several at a time, each
// with exactly the effect of blend_pixel on every pixel of the run in
// turn, for mask_mode Keep. Behind the scenery the mask is looked at
// sixteen bytes at a time: over open sky and sea (all 0) the mask factor
// is exactly 1 and the run is blended as if there were no mask, under
// solid scenery (all 255) nothing can be painted and the pixels are not
// touched, and only a mixed block takes the factor pixel by pixel.
//
// The lane code sits in the small functions at the top, over the shared
// lane types; the run logic below works on whole pixels.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "gfx/engine/canvas.h"
#include "gfx/engine/lanes.h"

namespace blend_runs {

// blend_pixel's mask factor at mask value 0, as it computes it, is 1:
// over an all-0 block the masked and the unmasked rule are one rule.
static_assert((255.0f - 0.0f) * 0.003921569f == 1.0f);

// The pixels' colour rule of blend_pixel with coverage a already tested
// against the mask: nothing below 0.004 (or for not a number), the colour
// stored above 0.996, else mix_colour with trunc(256 a).
inline void blend_one(Colour& px, Colour colour, float a) {
    if (!(a >= 0.004f)) return;
    px = a > 0.996f ? colour : mix_colour(px, colour, uint32_t(256.0f * a));
}

// blend_pixel's mask factor of one mask value.
inline float mask_factor(uint8_t m) { return (255.0f - float(m)) * 0.003921569f; }

enum class MaskBlock : uint8_t { open, covered, mixed };
inline constexpr size_t MASK_BLOCK = 16;  // pixels whose mask is tested at once

// How the scenery mask covers n <= 16 pixels: all 0, all 255 or neither.
inline MaskBlock mask_block(const uint8_t* m, size_t n) {
#if defined(__SSE2__)
    if (n == 16) {
        using namespace lanes;
        // Loaded for each test, and still read once: held in one value
        // across both, the callers' loops came out a few instructions longer.
        if (bits(load_bytes(m) == splat_bytes(0)) == 0xFFFF) return MaskBlock::open;
        if (bits(load_bytes(m) == splat_bytes(0xFF)) == 0xFFFF) return MaskBlock::covered;
        return MaskBlock::mixed;
    }
#endif
    uint8_t any = 0;
    uint8_t all = 0xFF;
    for (size_t k = 0; k < n; ++k) {
        any |= m[k];
        all &= m[k];
    }
    return any == 0 ? MaskBlock::open : (all == 0xFF ? MaskBlock::covered : MaskBlock::mixed);
}

#if defined(__SSE2__)
// The mask factors of four pixels, each as mask_factor computes it.
inline lanes::F4 mask_factor4(const uint8_t* m) {
    using namespace lanes;
    return (splat(255.0f) - to_f32(load_widened(m))) * splat(0.003921569f);
}

// The paint of blend4.
struct Paint4 {
    lanes::I4 word;      // the colour in every pixel
    lanes::I4 channels;  // its channels in sixteen-bit lanes
    explicit Paint4(Colour c) : word(lanes::splat(int32_t(c))), channels(lanes::channel_lanes(word)) {}
};

// blend_one of the four pixels at px with coverages a, one weight per
// pixel, the three outcomes chosen per pixel.
inline void blend4(Colour* px, lanes::F4 a, const Paint4& paint) {
    using namespace lanes;
    const M4 on = a >= splat(0.004f);
    if (bits(on) == 0) return;
    const M4 full = a > splat(0.996f);
    const M4 mixing = but_not(on, full);
    // 1..254 where mixing, 0 elsewhere (where the conversion may overflow).
    const I4 w = keep(mixing, to_i32(a * splat(256.0f)));
    const I4 old = load(px);
    store(px, select(full, paint.word, select(mixing, mix_colours(old, paint.channels, w), old)));
}
#endif

// blend_pixel with mask_test as given (mask non-null) or off (null) for
// n pixels with coverages a.
inline void blend_coverages(Colour* px, const uint8_t* mask, const float* a, size_t n, Colour colour) {
    size_t k = 0;
#if defined(__SSE2__)
    if (n >= 4) {
        const Paint4 paint(colour);
        for (; k + 4 <= n; k += 4) {
            lanes::F4 v = lanes::load(a + k);
            if (mask) v = v * mask_factor4(mask + k);
            blend4(px + k, v, paint);
        }
    }
#endif
    for (; k < n; ++k) blend_one(px[k], colour, mask ? a[k] * mask_factor(mask[k]) : a[k]);
}

// The same with one coverage a for all n pixels.
inline void blend_coverage(Colour* px, const uint8_t* mask, float a, size_t n, Colour colour) {
    size_t k = 0;
#if defined(__SSE2__)
    if (n >= 4) {
        const Paint4 paint(colour);
        const lanes::F4 v = lanes::splat(a);
        for (; k + 4 <= n; k += 4) {
            // An if rather than ?: on lane values, with which the
            // compiler unrolls this loop whole, constants set up afresh
            // in every copy.
            lanes::F4 c = v;
            if (mask) c = c * mask_factor4(mask + k);
            blend4(px + k, c, paint);
        }
    }
#endif
    for (; k < n; ++k) blend_one(px[k], colour, mask ? a * mask_factor(mask[k]) : a);
}

// blend_one of count pixels at one coverage a, without a mask.
inline void blend_solid(Colour* px, size_t count, Colour colour, float a) {
    if (!(a >= 0.004f)) return;
    if (a > 0.996f) {
        std::fill(px, px + count, colour);
    } else {
        mix_run(px, count, colour, uint32_t(256.0f * a));
    }
}

// blend_pixel (canvas, i + k, colour, coverage k) for the count pixels
// from i, mask_mode Keep, the mask tested as the canvas says. coverages
// (from, n, out) writes the coverages of the run's pixels from .. from +
// n - 1 (n <= 16) to out; it is not asked for pixels under solid
// scenery, which nothing reaches.
template <class Coverages>
void blend_run_by_pixel(Canvas& canvas, size_t i, size_t count, Colour colour, Coverages&& coverages) {
    Colour* px = canvas.pixels.data() + i;
    const uint8_t* mask = canvas.mask.data() + i;
    const bool tested = canvas.mask_test;
    alignas(16) float a[MASK_BLOCK];
    for (size_t k = 0; k < count; k += MASK_BLOCK) {
        const size_t n = std::min(MASK_BLOCK, count - k);
        const MaskBlock b = tested ? mask_block(mask + k, n) : MaskBlock::open;
        if (b == MaskBlock::covered) continue;
        coverages(k, n, a);
        blend_coverages(px + k, b == MaskBlock::mixed ? mask + k : nullptr, a, n, colour);
    }
}

// blend_pixel (canvas, i + k, colour, a) for the count pixels from i, with
// mask_test on and mask_mode Keep.
void blend_masked_run(Canvas& canvas, size_t i, size_t count, Colour colour, float a);

// blend_pixel (canvas, i + k, colours[k], a) for the count pixels from i,
// with mask_test on and mask_mode Keep.
void blend_masked_colours(Canvas& canvas, size_t i, const Colour* colours, size_t count, float a);

// Each of the count pixels p from px becomes mix_colour(p, paint, w), w in
// 0..256, whatever the mask: width pixels at a time (16, 8 or 4 where the
// processor has them, as lane_width() reports; 1 for one by one), with
// the same result for every count of lanes.
void mix_all_toward(Colour* px, size_t count, Colour paint, uint32_t w, int width = lanes::lane_width());

}  // namespace blend_runs
